#pragma once

#include <QFile>
#include <QString>
#include <QStringList>

// Writes a provider script of these lines, CR LF after each, as "SMS <name> Logon Script.txt" in `folder`, and
// returns its path.
inline QString writeProviderScriptFile(const QString& folder, const QString& name, const QStringList& lines)
{
    const QString path = folder + QStringLiteral("/SMS ") + name + QStringLiteral(" Logon Script.txt");
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write((lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
    return path;
}
