// The settings file on any bytes: every key read as the start reads it, the first start's date through the
// date reader, and what was read written back and read again as it was, with no password left in clear.

#include "common/clock.h"
#include "common/secret_box.h"
#include "common/settings.h"
#include "fuzz_check.h"
#include "model/date_text.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

class FixedClock : public Clock
{
public:
    QDateTime now() const override { return QDateTime(QDate(2026, 3, 10), QTime(9, 30, 15, 250)); }
};

QStringList texts(const Settings& s)
{
    return {s.Provider,
            s.UserName,
            s.Password,
            s.Destination,
            s.ShowWizard,
            s.ShowBrowserWarning,
            s.AutomaticUpdates,
            s.UpdatesCheckInterval,
            s.UpdatesCheckAtTime,
            s.LastUpdate,
            s.UpdateFailed,
            s.EnableFarcallerOnStart,
            s.UpdateServerUserName,
            s.UpdateServerPassword,
            s.HttpAuthUserName,
            s.HttpAuthPassword};
}

// One folder and the same two files for the whole run. QSettings keeps what it read of a file while the
// file's size and time stamp stay the same, which two inputs written within the same millisecond may share:
// each input's file gets a time stamp of its own. The folder is in memory where there is such a place: every
// save ends with a sync to the disk, which would take most of each input's time.
const QString& folder()
{
    static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists()
                                 ? QStringLiteral("/dev/shm/quillmote-fuzz-XXXXXX")
                                 : QDir::tempPath() + QStringLiteral("/quillmote-fuzz-XXXXXX"));
    CHECK(dir.isValid());
    static const QString path = dir.path();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QLocale locales[] = {QLocale(QLocale::English, QLocale::UnitedStates),
                                      QLocale(QLocale::German, QLocale::Germany),
                                      QLocale(QLocale::Ewe, QLocale::Ghana)};
    static const FixedClock clock;
    static quint64 run = 0;
    const QLocale& locale = locales[size % 3];
    const QString keyFile = folder() + QStringLiteral("/secret.key");
    const QString path = folder() + QStringLiteral("/Quillmote.ini");
    const QString copyPath = folder() + QStringLiteral("/copy.ini");
    {
        QFile file(path);
        CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        CHECK(file.write(reinterpret_cast<const char*>(data), qint64(size)) == qint64(size));
        CHECK(file.setFileTime(QDateTime::fromMSecsSinceEpoch(qint64(++run) * 1000, Qt::UTC),
                               QFileDevice::FileModificationTime));
    }
    QFile::remove(copyPath);

    Settings loaded;
    {
        const SettingsStore store(path, keyFile);
        LoadSettings(loaded, store, clock, locale);
    }
    // The first start's date as the store finds it in the file, read in both orders; the start takes it
    // when it reads as a date, and the clock's moment to the second otherwise.
    {
        const SettingsStore store(path, keyFile);
        const QString text = store.ReadSetting(QStringLiteral("FirstStartDate"), QString());
        for (const int order : {int(DayFirst), int(MonthFirst)}) {
            if (const auto date = readDateText(text, locale, order))
                CHECK(date->isValid());
        }
        const auto date = readDateText(text, locale);
        CHECK(loaded.FirstStartDate == (date ? *date : QDateTime(QDate(2026, 3, 10), QTime(9, 30, 15))));
    }

    // Written back as a whole and read again, the values are the same; a password is sealed or empty.
    {
        SettingsStore copy(copyPath, keyFile);
        SaveSettings(loaded, copy, locale);
    }
    const QSettings written(copyPath, QSettings::IniFormat);
    for (const QString& key : settingKeys()) {
        const QString stored = written.value(QStringLiteral("Configuration/") + key).toString();
        if (isSecretSetting(key))
            CHECK(stored.isEmpty() || SecretBox::isProtected(stored));
    }
    Settings again;
    {
        const SettingsStore store(copyPath, keyFile);
        LoadSettings(again, store, clock, locale);
    }
    CHECK(again.FirstStartDate == loaded.FirstStartDate);
    CHECK(texts(again) == texts(loaded));
    return 0;
}
