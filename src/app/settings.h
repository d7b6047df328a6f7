#pragma once

#include <QDateTime>
#include <QLocale>
#include <QSet>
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
};

// The program's one Settings record.
Settings& appSettings();

// Every key, in the order in which they are read and written.
const QStringList& settingKeys();

// Keys whose values are passwords: sealed in the store, never logged.
bool isSecretSetting(const QString& key);

// The per-user store: an INI file, group "Configuration", mode 0600. Passwords are sealed with SecretBox. A
// file that cannot be read or is damaged reads as empty, so every key gives its default.
class SettingsStore
{
public:
    explicit SettingsStore(QString iniPath = defaultPath(), QString keyFilePath = defaultKeyFilePath());
    ~SettingsStore();

    static QString defaultPath();
    static QString defaultKeyFilePath();

    QString ReadSetting(const QString& key, const QString& defaultValue) const;
    // Returns false when the value could not be stored (a password that could not be sealed is not
    // written at all, rather than written in clear).
    bool WriteSetting(const QString& key, const QString& value);
    // Writes pending changes to the file.
    bool sync();

    QString path() const { return m_path; }

private:
    QSettings& settings();

    QString m_path;
    QString m_keyFilePath;
    std::unique_ptr<QSettings> m_settings;
    // A damaged or unreadable file reads as empty; what this run wrote reads back.
    bool m_damaged = false;
    QSet<QString> m_written;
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

// The same on appSettings(), the user's store, the system clock and the system locale.
void LoadSettings();
void SaveSettings();
