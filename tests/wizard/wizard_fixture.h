#pragma once

// What the setup wizard's tests share: provider scripts and templates files written into the test's install
// folder, the settings file read back, and a stand-in for the update download dialog.

#include "common/install_paths.h"
#include "common/settings.h"
#include "updates/update_state.h"
#include "wizard/templates_file.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <functional>

namespace wizard_test {

inline bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// "SMS <name> Logon Script.txt" in the install folder; with a header and the start address unless
// `address` is null, then a script without its "[Provider]" line.
inline bool writeScript(const QString& name, const QString& address)
{
    const QByteArray text = address.isNull() ? QByteArray("no header\r\nVK_TAB\r\n")
                                             : "[Provider]\r\n" + address.toUtf8() + "\r\nVK_TAB\r\n";
    return writeBytes(installPath(QStringLiteral("SMS ") + name + QStringLiteral(" Logon Script.txt")), text);
}

// One template record: a display name, the page address, the web text, then the entry's fields 2 to 26 as a
// new entry has them (no times of day).
inline QByteArray templateRecord(const QString& name, const QString& address, const QString& webText)
{
    QStringList fields{name,
                       address,
                       webText,
                       QStringLiteral("Not Yet"),
                       QStringLiteral("Not Yet"),
                       QStringLiteral("New"),
                       QStringLiteral("7"),
                       QString()};
    while (fields.size() < kTemplateSubItemCount + 1)
        fields.append(QString());
    return fields.join(u'\t').toUtf8() + "\r\n";
}

// The templates file, one record per {name, address, web text}.
inline bool writeTemplates(const QList<QStringList>& records)
{
    QByteArray bytes;
    for (const QStringList& record : records)
        bytes += templateRecord(record.value(0), record.value(1), record.value(2));
    return writeBytes(templatesFilePath(), bytes);
}

// A setting as the settings file holds it now, or "<absent>".
inline QString storedSetting(const QString& key)
{
    SettingsStore store(SettingsStore::defaultPath(), SettingsStore::defaultKeyFilePath());
    return store.ReadSetting(key, QStringLiteral("<absent>"));
}

// The update download dialog as the wizard sees it: notes what it was asked and the scripts and backups the
// folder held at that moment, and does what the test gives it (a new script arriving, say).
class RecordingUpdates final : public UpdateDialogRunner
{
public:
    void runUpdateDialog(UpdateState& state) override
    {
        modes.append(state.mode);
        callers.append(state.caller);
        filesSeen.append(QDir(installFolder()).entryList(QDir::Files, QDir::Name));
        if (during)
            during();
    }
    bool updateOpen() const override { return false; }

    QList<UpdateMode> modes;
    QList<UpdateCaller> callers;
    QList<QStringList> filesSeen;
    std::function<void()> during;
};

} // namespace wizard_test
