#pragma once

#include <QString>
#include <QStringView>

// Removes leading and trailing blanks, then one pair of double quotes around the whole text.
QString TrimQuotes(const QString& text);

// A path as the file tests take it: TrimQuotes, then one trailing "/" dropped.
QString trimmedPath(const QString& path);

// True when the path (after trimmedPath) names a file that is not hidden and not a folder.
bool FileExists(const QString& path);

// The name of the user running the program; empty when the system does not know it.
QString GetLogonUserName();

// Case-sensitive match where "*" stands for any run of characters, the empty run included; every other
// character stands for itself.
bool wildcardMatch(QStringView pattern, QStringView text);
