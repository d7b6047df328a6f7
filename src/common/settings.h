#pragma once

#include <QDateTime>
#include <QLocale>
#include <QSettings>
#include <QString>
#include <QStringList>

#include <memory>

class Clock;

// The in-memory record of every persisted setting. Read once at start; while the program runs it is the only
// copy consulted; written back as a whole at the confirmed exit.
struct Settings
{
    QString Provider;
    QDateTime FirstStartDate;
    QString UserName;
    QString Password;
    QString Destination;
    QString ShowWizard;
    QString ShowBrowserWarning;
    QString AutomaticUpdates;
    QString UpdatesCheckInterval;
    QString UpdatesCheckAtTime;
    QString LastUpdate;
    QString UpdateFailed;
    QString EnableFarcallerOnStart;
    QString UpdateServerUserName;
    QString UpdateServerPassword;
    QString HttpAuthUserName;
    QString HttpAuthPassword;
    // 1 (the default): a failed retrieval or forwarding of an entry is told on the desktop.
    QString NotifyFailures;
};

// Every key, in the order in which they are read and written.
const QStringList& settingKeys();

// Keys whose values are passwords: sealed in the store, never logged.
bool isSecretSetting(const QString& key);

// The per-user store: an INI file, group "Configuration", mode 0600. Passwords are sealed with SecretBox.
// A damaged file gives what can still be read in it: a key missing from the group is looked for where a
// damaged group line ("[Configuration" without its bracket, bytes before it) leaves the keys below it, at the
// top of the file or under a group of another name, and a write moves it into the group. A file that is
// there but cannot be read gives every default and is never written: its values are kept whole.
class SettingsStore
{
public:
    explicit SettingsStore(QString iniPath = defaultPath(), QString keyFilePath = defaultKeyFilePath());
    ~SettingsStore();

    static QString defaultPath();
    static QString defaultKeyFilePath();

    QString ReadSetting(const QString& key, const QString& defaultValue) const;
    // Returns false when the value could not be stored (a password that could not be sealed is not
    // written at all, rather than written in clear; nothing is written into a file that could not be read).
    bool WriteSetting(const QString& key, const QString& value);
    // Writes pending changes to the file.
    bool sync();

    // The file is there but could not be read.
    bool isUnreadable();

    QString path() const { return m_path; }

private:
    QSettings& settings();
    // Where the key's value stands in the file; empty when it is not there.
    static QString storedName(const QSettings& settings, const QString& key);

    QString m_path;
    QString m_keyFilePath;
    std::unique_ptr<QSettings> m_settings;
    bool m_unreadable = false;
};

// The store of the user running the program.
SettingsStore& userSettingsStore();

QString ReadSetting(const QString& key, const QString& defaultValue);
bool WriteSetting(const QString& key, const QString& value);

// Fills `settings` from the store, key by key in table order with the defaults. The "current moment"
// defaults are taken once from `clock`. A FirstStartDate that does not read as a date is taken as that
// moment, as on a first run.
void LoadSettings(Settings& settings, const SettingsStore& store, const Clock& clock, const QLocale& locale);
void SaveSettings(const Settings& settings, SettingsStore& store, const QLocale& locale);

// The settings of the user running the program, read from the user's store in the system locale.
Settings LoadUserSettings(const Clock& clock);
