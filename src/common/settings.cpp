/*
 * Maps the Settings record to and from a per-user INI file through one table of key names and
 * member pointers, and that table sets the order in which keys are listed, read and written.
 * SettingsStore makes its QSettings on first use and notes then whether an existing file can be
 * read; it refuses every write into one that cannot. Password keys are sealed on the way in and
 * opened on the way out. userSettingsStore keeps one shared store, and the free ReadSetting and
 * WriteSetting go through it, the write syncing at once. LoadSettings fills each field with
 * defaults taken from a single clock reading, and SaveSettings writes each field back and syncs
 * once at the end.
 */
#include "common/settings.h"

#include "common/clock.h"
#include "common/install_paths.h"
#include "common/secret_box.h"
#include "model/date_text.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Every write goes under this group; storedName looks elsewhere only when a key is missing from
// it.
const QString kGroup = QStringLiteral("Configuration");
const QString kDefaultProviderFile = QStringLiteral("SMS Vodafone New Zealand Logon Script.txt");

struct KeyField
{
    const char* key;
    QString Settings::*field; // null for FirstStartDate, which is held as a date
};

// FirstStartDate has no member pointer: it is read and written as date text in the caller's
// locale.
const KeyField kKeys[] = {
    {"Provider", &Settings::Provider},
    {"FirstStartDate", nullptr},
    {"UserName", &Settings::UserName},
    {"Password", &Settings::Password},
    {"Destination", &Settings::Destination},
    {"ShowWizard", &Settings::ShowWizard},
    {"ShowBrowserWarning", &Settings::ShowBrowserWarning},
    {"AutomaticUpdates", &Settings::AutomaticUpdates},
    {"UpdatesCheckInterval", &Settings::UpdatesCheckInterval},
    {"UpdatesCheckAtTime", &Settings::UpdatesCheckAtTime},
    {"LastUpdate", &Settings::LastUpdate},
    {"UpdateFailed", &Settings::UpdateFailed},
    {"EnableFarcallerOnStart", &Settings::EnableFarcallerOnStart},
    {"UpdateServerUserName", &Settings::UpdateServerUserName},
    {"UpdateServerPassword", &Settings::UpdateServerPassword},
    {"HttpAuthUserName", &Settings::HttpAuthUserName},
    {"HttpAuthPassword", &Settings::HttpAuthPassword},
    {"NotifyFailures", &Settings::NotifyFailures},
};

// Makes the settings file (mode 0600) before QSettings first writes it; QSettings keeps the mode of the file
// it replaces.
void createPrivateFile(const QString& path)
{
    ensureFolder(QFileInfo(path).absolutePath(), true);
    // No O_TRUNC, so an existing file keeps its bytes, and the mode applies only when the file is
    // created. A failed open is ignored: QSettings then makes the file, and sync narrows its mode
    // afterwards.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd >= 0)
        ::close(fd);
}

} // namespace

const QStringList& settingKeys()
{
    // Built once, on the first call, from the table order.
    static const QStringList keys = [] {
        QStringList list;
        for (const auto& k : kKeys)
            list << QString::fromLatin1(k.key);
        return list;
    }();
    return keys;
}

bool isSecretSetting(const QString& key)
{
    // Only these three keys count, compared case-sensitively.
    return key == u"Password" || key == u"UpdateServerPassword" || key == u"HttpAuthPassword";
}

SettingsStore::SettingsStore(QString iniPath, QString keyFilePath)
    : m_path(std::move(iniPath)), m_keyFilePath(std::move(keyFilePath))
{}

SettingsStore::~SettingsStore() = default;

QString SettingsStore::defaultPath()
{
    return configFolder() + QStringLiteral("/Quillmote.ini");
}

QString SettingsStore::defaultKeyFilePath()
{
    return configFolder() + QStringLiteral("/secret.key");
}

QSettings& SettingsStore::settings()
{
    // Readability is decided once, when the QSettings is first made. A file that does not exist
    // counts as readable (an empty store), and a file that exists but will not open read-only
    // marks the whole store unreadable.
    if (!m_settings) {
        m_settings = std::make_unique<QSettings>(m_path, QSettings::IniFormat);
        QFile file(m_path);
        m_unreadable = file.exists() && !file.open(QIODevice::ReadOnly);
    }
    return *m_settings;
}

bool SettingsStore::isUnreadable()
{
    settings();
    return m_unreadable;
}

QString SettingsStore::storedName(const QSettings& settings, const QString& key)
{
    const QString name = kGroup + u'/' + key;
    if (settings.contains(name))
        return name;
    // A damaged group line leaves the keys below it at the top of the file (bytes before the line) or in a
    // group of another name (a name cut short). The program writes no other group, so a key of its own found
    // there is the value the user had.
    if (settings.contains(key))
        return key;
    // The lookup order is the group, then the top level, then the other groups in the order
    // childGroups gives. For example, with "UserName" found only under "Configuratio", the name
    // "Configuratio/UserName" is returned.
    for (const QString& group : settings.childGroups()) {
        if (group != kGroup && settings.contains(group + u'/' + key))
            return group + u'/' + key;
    }
    return {};
}

QString SettingsStore::ReadSetting(const QString& key, const QString& defaultValue) const
{
    // Making the QSettings lazily and testing readability change members, so the const read needs
    // a mutable self.
    auto& self = const_cast<SettingsStore&>(*this);
    if (self.isUnreadable())
        return defaultValue;
    const QSettings& s = self.settings();
    const QString name = storedName(s, key);
    if (name.isEmpty())
        return defaultValue;
    const QString stored = s.value(name).toString();
    // Only sealed values are opened; a password stored in clear comes back as it is. A sealed
    // value that cannot be opened gives an empty string, not the default.
    if (isSecretSetting(key) && SecretBox::isProtected(stored))
        return SecretBox(m_keyFilePath).open(stored).value_or(QString());
    return stored;
}

bool SettingsStore::WriteSetting(const QString& key, const QString& value)
{
    // Whatever the file holds would be lost with the first write: the values it has are kept instead.
    if (isUnreadable())
        return false;
    QString stored = value;
    // An empty password is stored empty rather than sealed, so on reading it is not protected and
    // comes back as an empty string.
    if (isSecretSetting(key) && !value.isEmpty()) {
        const auto sealed = SecretBox(m_keyFilePath).protect(value);
        if (!sealed)
            return false;
        stored = *sealed;
    }
    if (!QFileInfo::exists(m_path))
        createPrivateFile(m_path);
    QSettings& s = settings();
    const QString name = kGroup + u'/' + key;
    // The stray name must be looked up before setValue: once the group holds the key, storedName
    // would return the group's name and the old copy would never be found.
    const QString strayName = storedName(s, key);
    s.setValue(name, stored);
    // The key stands in its group now; the copy a damaged group line left elsewhere goes.
    if (!strayName.isEmpty() && strayName != name)
        s.remove(strayName);
    return true;
}

bool SettingsStore::sync()
{
    // Without a QSettings, nothing was read or written, so there is nothing to flush.
    if (!m_settings)
        return true;
    if (m_unreadable)
        return false;
    if (!QFileInfo::exists(m_path))
        createPrivateFile(m_path);
    m_settings->sync();
    // This runs on every sync, so a file QSettings made itself, or one that already existed with a
    // wider mode, ends up at 0600.
    QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return m_settings->status() != QSettings::AccessError;
}

SettingsStore& userSettingsStore()
{
    // The store follows the configuration folder of the moment: fixed for a run of the program, but a test
    // points it somewhere new for each case.
    static std::unique_ptr<SettingsStore> store;
    const QString path = SettingsStore::defaultPath();
    // When the folder changes, a new store replaces the old one, with the key file path taken from
    // the new folder as well.
    if (!store || store->path() != path)
        store = std::make_unique<SettingsStore>(path, SettingsStore::defaultKeyFilePath());
    return *store;
}

QString ReadSetting(const QString& key, const QString& defaultValue)
{
    return userSettingsStore().ReadSetting(key, defaultValue);
}

bool WriteSetting(const QString& key, const QString& value)
{
    const bool ok = userSettingsStore().WriteSetting(key, value);
    // The sync runs even when the write failed, so earlier pending changes still reach the file;
    // the result is true only if both steps succeed.
    return userSettingsStore().sync() && ok;
}

void LoadSettings(Settings& settings, const SettingsStore& store, const Clock& clock, const QLocale& locale)
{
    // A single clock reading means every "now" default and the FirstStartDate fallback agree.
    const QDateTime start = clock.now();
    const QString nowText = generalDateText(start, locale);
    // With this default, on a first run the once-a-day update test finds today later than the last
    // update.
    const QString dayBeforeText = generalDateText(start.addDays(-1), locale);

    // For example, ShowWizard defaults to "0" and AutomaticUpdates to "1", while names, passwords
    // and Destination default to empty.
    const auto defaultFor = [&](const QString& key) -> QString {
        if (key == u"Provider")
            return installPath(kDefaultProviderFile);
        if (key == u"FirstStartDate" || key == u"UpdatesCheckAtTime")
            return nowText;
        if (key == u"LastUpdate")
            return dayBeforeText;
        if (key == u"ShowWizard" || key == u"ShowBrowserWarning")
            return QStringLiteral("0");
        if (key == u"AutomaticUpdates" || key == u"UpdatesCheckInterval" || key == u"UpdateFailed" ||
            key == u"EnableFarcallerOnStart" || key == u"NotifyFailures")
            return QStringLiteral("1");
        return QString();
    };

    for (const auto& k : kKeys) {
        const QString key = QString::fromLatin1(k.key);
        const QString text = store.ReadSetting(key, defaultFor(key));
        if (k.field) {
            settings.*(k.field) = text;
            continue;
        }
        // If the stored text does not read as a date, the moment is used with its milliseconds
        // dropped: a start at 10:15:30.250 gives 10:15:30.
        const auto date = readDateText(text, locale);
        settings.FirstStartDate =
            date ? *date
                 : QDateTime(start.date(),
                             QTime(start.time().hour(), start.time().minute(), start.time().second()));
    }
}

void SaveSettings(const Settings& settings, SettingsStore& store, const QLocale& locale)
{
    // WriteSetting's result is not checked here: a password that cannot be sealed is skipped, and
    // whatever the file held for it stays.
    for (const auto& k : kKeys) {
        const QString key = QString::fromLatin1(k.key);
        store.WriteSetting(key,
                           k.field ? settings.*(k.field) : generalDateText(settings.FirstStartDate, locale));
    }
    // A single sync for all the keys.
    store.sync();
}

Settings LoadUserSettings(const Clock& clock)
{
    Settings settings;
    LoadSettings(settings, userSettingsStore(), clock, QLocale::system());
    return settings;
}
