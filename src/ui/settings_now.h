#pragma once

#include <QList>
#include <QString>

#include <utility>

class QWidget;
struct LogonDetails;
struct Settings;

// A few choices reach the settings file as soon as the user makes them, so that they survive a program that
// ends without its exit (the wizard's Cancel, a crash): the others are written at the exit.

// Writes the values, in order, to the user's settings store at once. When the store refuses one, says so in
// a box ("Error: The <what> could not be saved to <file>") and returns false; the values stay in use for this
// run and are written again at the exit.
bool writeSettingsNow(QWidget* parent, const QList<std::pair<QString, QString>>& values, const QString& what);

// The logon details confirmed by the user: in use at once, and written to the store at once in the order
// UserName, Password, Destination, so that the account and the number always belong together.
void keepLogonDetails(QWidget* parent, Settings& settings, const LogonDetails& details);
