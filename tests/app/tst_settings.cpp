/*
 * Tests the settings layer. LoadSettings fills a Settings value from a SettingsStore backed by an
 * INI file and a separate key file, using a fixed clock and a locale, and SaveSettings writes it
 * back. Most tests make a fresh TestHome, write or damage the INI by hand, and load. Some then
 * save through a new store, read the file raw with QSettings or reload it. The tests cover
 * defaults, key order, owner-only modes, sealing of the three password fields, recovery from
 * damaged or unreadable files, and the first-start date surviving later starts in many locales.
 */
#include "common/install_paths.h"
#include "common/numeric_value.h"
#include "common/settings.h"
#include "model/date_text.h"
#include "support/fixed_clock.h"
#include "support/test_home.h"

#include <QFile>
#include <QSettings>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

class TestSettings : public QObject
{
    Q_OBJECT

private:
    // The locale and the start moment feed every load, so date defaults come out as fixed texts
    // such as 10/03/2026 14:05:09.
    const QLocale m_locale{QLocale::English, QLocale::UnitedKingdom};
    const QDateTime m_start{QDate(2026, 3, 10), QTime(14, 5, 9)};

    static QByteArray readFile(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static void writeFile(const QString& path, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    // Returns the permission bits, including setuid, setgid and sticky, from stat, or -1 when the
    // file is missing, so a comparison with 0600 also fails for an absent file.
    static int fileMode(const QString& path)
    {
        struct stat info
        {};
        return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
    }
    // Each call builds a new store on the given paths, so it reads whatever is on disk at that
    // moment. The store goes out of scope when the call returns.
    Settings load(const QString& iniPath, const QString& keyPath)
    {
        Settings settings;
        SettingsStore store(iniPath, keyPath);
        LoadSettings(settings, store, FixedClock(m_start), m_locale);
        return settings;
    }

private slots:
    // Expected values on a store with no file: texts are empty and flags are 0 or 1.
    // UpdatesCheckAtTime is the fixed start itself, and LastUpdate is one day earlier.
    void cleanStore_givesDefaults_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        QTest::newRow("UserName") << "UserName"
                                  << "";
        QTest::newRow("Password") << "Password"
                                  << "";
        QTest::newRow("Destination") << "Destination"
                                     << "";
        QTest::newRow("ShowWizard") << "ShowWizard"
                                    << "0";
        QTest::newRow("ShowBrowserWarning") << "ShowBrowserWarning"
                                            << "0";
        QTest::newRow("AutomaticUpdates") << "AutomaticUpdates"
                                          << "1";
        QTest::newRow("UpdatesCheckInterval") << "UpdatesCheckInterval"
                                              << "1";
        QTest::newRow("UpdatesCheckAtTime") << "UpdatesCheckAtTime"
                                            << "10/03/2026 14:05:09";
        QTest::newRow("LastUpdate") << "LastUpdate"
                                    << "09/03/2026 14:05:09";
        QTest::newRow("UpdateFailed") << "UpdateFailed"
                                      << "1";
        QTest::newRow("EnableFarcallerOnStart") << "EnableFarcallerOnStart"
                                                << "1";
        QTest::newRow("UpdateServerUserName") << "UpdateServerUserName"
                                              << "";
        QTest::newRow("UpdateServerPassword") << "UpdateServerPassword"
                                              << "";
        QTest::newRow("HttpAuthUserName") << "HttpAuthUserName"
                                          << "";
        QTest::newRow("HttpAuthPassword") << "HttpAuthPassword"
                                          << "";
        QTest::newRow("NotifyFailures") << "NotifyFailures"
                                        << "1";
    }
    void cleanStore_givesDefaults()
    {
        QFETCH(QString, key);
        QFETCH(QString, expected);
        TestHome home;
        const Settings s = load(home.configDir() + "/Quillmote.ini", home.configDir() + "/secret.key");
        // Maps each row's name to the loaded field. A row naming a field that is absent here fails
        // at the contains check instead of comparing against an empty value.
        const QMap<QString, QString> values = {
            {"UserName", s.UserName},
            {"Password", s.Password},
            {"Destination", s.Destination},
            {"ShowWizard", s.ShowWizard},
            {"ShowBrowserWarning", s.ShowBrowserWarning},
            {"AutomaticUpdates", s.AutomaticUpdates},
            {"UpdatesCheckInterval", s.UpdatesCheckInterval},
            {"UpdatesCheckAtTime", s.UpdatesCheckAtTime},
            {"LastUpdate", s.LastUpdate},
            {"UpdateFailed", s.UpdateFailed},
            {"EnableFarcallerOnStart", s.EnableFarcallerOnStart},
            {"UpdateServerUserName", s.UpdateServerUserName},
            {"UpdateServerPassword", s.UpdateServerPassword},
            {"HttpAuthUserName", s.HttpAuthUserName},
            {"HttpAuthPassword", s.HttpAuthPassword},
            {"NotifyFailures", s.NotifyFailures},
        };
        QVERIFY(values.contains(key));
        QCOMPARE(values.value(key), expected);
    }

    void cleanStore_providerAndFirstStart()
    {
        TestHome home;
        const Settings s = load(home.configDir() + "/Quillmote.ini", home.configDir() + "/secret.key");
        // Provider defaults to a logon script inside the install folder, and FirstStartDate
        // defaults to the clock's moment.
        QCOMPARE(s.Provider, home.installDir() + "/SMS Vodafone New Zealand Logon Script.txt");
        QCOMPARE(s.FirstStartDate, m_start);
        // The day before, at the same time of day, read back as a date.
        QCOMPARE(readDateText(s.LastUpdate, m_locale), m_start.addDays(-1));
        // Reading a clean store writes nothing.
        QVERIFY(!QFile::exists(home.configDir() + "/Quillmote.ini"));
    }

    void keyOrder_isTheTableOrder()
    {
        // settingKeys must list the keys in exactly this order, Provider and FirstStartDate first.
        // The save test below walks this list to check that every key is written.
        const QStringList expected = {"Provider",
                                      "FirstStartDate",
                                      "UserName",
                                      "Password",
                                      "Destination",
                                      "ShowWizard",
                                      "ShowBrowserWarning",
                                      "AutomaticUpdates",
                                      "UpdatesCheckInterval",
                                      "UpdatesCheckAtTime",
                                      "LastUpdate",
                                      "UpdateFailed",
                                      "EnableFarcallerOnStart",
                                      "UpdateServerUserName",
                                      "UpdateServerPassword",
                                      "HttpAuthUserName",
                                      "HttpAuthPassword",
                                      "NotifyFailures"};
        QCOMPARE(settingKeys(), expected);
    }

    void saveSettings_writesEveryKey_privately()
    {
        TestHome home;
        const QString ini = home.configDir() + "/Quillmote.ini";
        const QString key = home.configDir() + "/secret.key";
        Settings s = load(ini, key);
        s.UserName = "alice";
        s.Destination = "+64 21 555 0100";
        {
            SettingsStore store(ini, key);
            SaveSettings(s, store, m_locale);
        }
        QSettings raw(ini, QSettings::IniFormat);
        raw.beginGroup("Configuration");
        for (const QString& k : settingKeys())
            QVERIFY2(raw.contains(k), qPrintable(k));
        // The first-start date is stored as this text for the fixed start and the en_GB locale.
        QCOMPARE(raw.value("FirstStartDate").toString(), "10/03/2026 14:05:09");
        // The INI file must be readable and writable by the owner only.
        QCOMPARE(fileMode(ini), 0600);

        // Reloading gives back the edited fields and the same first-start date, and LastUpdate
        // survives unchanged.
        const Settings again = load(ini, key);
        QCOMPARE(again.UserName, "alice");
        QCOMPARE(again.Destination, "+64 21 555 0100");
        QCOMPARE(again.FirstStartDate, m_start);
        QCOMPARE(again.LastUpdate, s.LastUpdate);
    }

    void showWizard_numericValue_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("wizardOpens");
        // The wizard opens only when numericValue of the stored text is zero, and letters count as
        // zero. The text itself is kept exactly as stored.
        QTest::newRow("1") << "1" << false;
        QTest::newRow("2") << "2" << false;
        QTest::newRow("letters") << "never" << true;
        QTest::newRow("0") << "0" << true;
    }
    void showWizard_numericValue()
    {
        QFETCH(QString, stored);
        QFETCH(bool, wizardOpens);
        TestHome home;
        const QString ini = home.configDir() + "/Quillmote.ini";
        writeFile(ini, "[Configuration]\nShowWizard=" + stored.toUtf8() + "\n");
        const Settings s = load(ini, home.configDir() + "/secret.key");
        QCOMPARE(s.ShowWizard, stored);
        QCOMPARE(numericValue(s.ShowWizard) == 0, wizardOpens);
    }

    void passwords_neverInClear_data()
    {
        QTest::addColumn<QString>("field");
        QTest::newRow("Password") << "Password";
        QTest::newRow("UpdateServerPassword") << "UpdateServerPassword";
        QTest::newRow("HttpAuthPassword") << "HttpAuthPassword";
    }
    void passwords_neverInClear()
    {
        QFETCH(QString, field);
        TestHome home;
        const QString ini = home.configDir() + "/Quillmote.ini";
        const QString key = home.configDir() + "/secret.key";
        // The secret mixes non-ASCII letters with characters that matter in INI syntax: semicolon,
        // equals and quotes.
        const QString secret = QStringLiteral("pä55 wörd;=\"x\"");
        {
            SettingsStore store(ini, key);
            QVERIFY(store.WriteSetting(field, secret));
            QVERIFY(store.sync());
        }
        const QByteArray bytes = readFile(ini);
        QVERIFY(!bytes.contains(secret.toUtf8()));
        // Also checks an ASCII-only fragment, which would appear even if the clear value were
        // stored with its non-ASCII letters escaped.
        QVERIFY(!bytes.contains("55 w"));
        QSettings raw(ini, QSettings::IniFormat);
        QVERIFY(raw.value("Configuration/" + field).toString().startsWith("protected:"));
        QCOMPARE(fileMode(key), 0600);
        // The key file is created on the first sealed write. It is owner-only and 32 bytes long.
        QCOMPARE(QFileInfo(key).size(), 32);

        QCOMPARE(SettingsStore(ini, key).ReadSetting(field, "default"), secret);
        // With the key gone the value can no longer be opened: it reads as empty, not as the sealed text.
        QVERIFY(QFile::remove(key));
        QCOMPARE(SettingsStore(ini, key).ReadSetting(field, "default"), QString());
    }

    void legacyClearPassword_readAndSealedOnSave()
    {
        TestHome home;
        const QString ini = home.configDir() + "/Quillmote.ini";
        const QString key = home.configDir() + "/secret.key";
        // A password written in clear, without the protected: prefix, is read as it stands.
        writeFile(ini, "[Configuration]\nPassword=legacy-clear\nUserName=bob\n");
        Settings s = load(ini, key);
        QCOMPARE(s.Password, "legacy-clear");
        QCOMPARE(s.UserName, "bob");
        {
            SettingsStore store(ini, key);
            SaveSettings(s, store, m_locale);
        }
        // Saving replaces it with a sealed form, and reloading still opens it to the same text.
        QVERIFY(!readFile(ini).contains("legacy-clear"));
        QCOMPARE(load(ini, key).Password, "legacy-clear");
    }

    void damagedFile_readsWhatCanBeRead_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("userName");
        // Explicit lengths keep embedded NUL bytes, which would otherwise end the literal early.
        QTest::newRow("binary") << QByteArray("\xff\xfe\x00garbage[[[\n=\n=x\n[Conf", 25) << "";
        QTest::newRow("group line without its bracket")
            << QByteArray("[Configuration\nUserName=eve\n\x80\x81=\xff\n") << "eve";
        QTest::newRow("bytes before the group line")
            << QByteArray("\x80\x81[Configuration]\nUserName=eve\n") << "eve";
        QTest::newRow("NUL bytes before the group line")
            << QByteArray("\0\x01[Configuration]\nUserName=eve\n", 32) << "eve";
        QTest::newRow("group name cut short") << QByteArray("[Configur\nUserName=eve\n") << "eve";
        // Readable keys beside a line of stray bytes are kept: nothing the user set is thrown away.
        QTest::newRow("stray bytes in a key")
            << QByteArray("[Configuration]\nUserName=eve\n\x80\x81=\xff\n") << "eve";
    }
    // Whatever the damage, the load must still give defaults for unset keys and the fixed start as
    // the first-start date, and the user name wherever its line is readable.
    void damagedFile_readsWhatCanBeRead()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, userName);
        TestHome home;
        const QString ini = home.configDir() + "/Quillmote.ini";
        const QString key = home.configDir() + "/secret.key";
        writeFile(ini, content);
        Settings s = load(ini, key);
        QCOMPARE(s.UserName, userName);
        QCOMPARE(s.ShowWizard, "0");
        QCOMPARE(s.FirstStartDate, m_start);
        // The next save leaves a file that reads back whole.
        s.UserName = "carol";
        {
            SettingsStore store(ini, key);
            SaveSettings(s, store, m_locale);
        }
        QCOMPARE(load(ini, key).UserName, "carol");
    }

    // A damaged group line costs nothing: the exit writes back what the user had, not the defaults, and leaves
    // a clean file with the password still sealed.
    void damagedGroupLine_exitKeepsTheUsersValues_data()
    {
        QTest::addColumn<QByteArray>("groupLine");
        QTest::newRow("bracket missing") << QByteArray("[Configuration\n");
        QTest::newRow("bytes before it") << QByteArray("\xef\xbb\xbf\x80[Configuration]\n");
        QTest::newRow("text before it") << QByteArray("x [Configuration]\n");
    }
    void damagedGroupLine_exitKeepsTheUsersValues()
    {
        QFETCH(QByteArray, groupLine);
        TestHome home;
        const QString ini = home.configDir() + "/Quillmote.ini";
        const QString key = home.configDir() + "/secret.key";
        // A really sealed password is produced with the same key through a separate INI file. The
        // damaged file below can then carry a value that opens.
        QByteArray sealed;
        {
            const QString other = home.configDir() + "/sealed.ini";
            SettingsStore store(other, key);
            QVERIFY(store.WriteSetting("Password", "s3cret pass"));
            QVERIFY(store.sync());
            sealed = QSettings(other, QSettings::IniFormat).value("Configuration/Password").toString().toUtf8();
            QVERIFY(sealed.startsWith("protected:"));
        }
        // The damaged group line is followed by valid keys, which the loader must still take as
        // the user's settings.
        writeFile(ini, groupLine +
                           "Provider=/opt/SMS My Provider Logon Script.txt\n"
                           "FirstStartDate=02/01/2024 09:30:00\n"
                           "UserName=eve\n"
                           "Password=" +
                           sealed +
                           "\n"
                           "Destination=021 555 0100\n"
                           "ShowWizard=1\n");
        const auto check = [&](const Settings& s) {
            QCOMPARE(s.Provider, "/opt/SMS My Provider Logon Script.txt");
            QCOMPARE(s.FirstStartDate, QDateTime(QDate(2024, 1, 2), QTime(9, 30)));
            QCOMPARE(s.UserName, "eve");
            QCOMPARE(s.Password, "s3cret pass");
            QCOMPARE(s.Destination, "021 555 0100");
            QCOMPARE(s.ShowWizard, "1");
        };
        const Settings s = load(ini, key);
        check(s);
        {
            SettingsStore store(ini, key);
            SaveSettings(s, store, m_locale);
        }
        check(load(ini, key));
        const QByteArray bytes = readFile(ini);
        QVERIFY(!bytes.contains("s3cret"));
        QSettings raw(ini, QSettings::IniFormat);
        // After the save, every key must sit under the Configuration group, so nothing from the
        // damaged line survives as a stray key or group.
        for (const QString& k : raw.allKeys())
            QVERIFY2(k.startsWith("Configuration/"), qPrintable(k));
        QCOMPARE(raw.value("Configuration/UserName").toString(), "eve");
        QVERIFY(raw.value("Configuration/Password").toString().startsWith("protected:"));
    }

    // A file that is there but cannot be read is left as it is: the defaults never replace it.
    void unreadableFile_neverWrittenOver()
    {
        // Root bypasses file permission checks, so the file could not be made unreadable.
        if (::geteuid() == 0)
            QSKIP("root reads every file");
        TestHome home;
        const QString ini = home.configDir() + "/Quillmote.ini";
        const QString key = home.configDir() + "/secret.key";
        const QByteArray content("[Configuration]\nUserName=eve\n");
        writeFile(ini, content);
        // Write-only permission leaves the file in place but makes opening it for reading fail.
        QVERIFY(QFile::setPermissions(ini, QFileDevice::WriteOwner));
        Settings s = load(ini, key);
        QCOMPARE(s.UserName, QString());
        {
            SettingsStore store(ini, key);
            SaveSettings(s, store, m_locale);
            // Neither the save nor a direct write may change the file, and WriteSetting must
            // report failure.
            QVERIFY(!store.WriteSetting("Destination", "021"));
        }
        QVERIFY(QFile::setPermissions(ini, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        // Read permission is restored only for the comparison. The bytes must match what was
        // written before the load.
        QCOMPARE(readFile(ini), content);
    }

    void firstStartDate_notADate_isTheStartMoment()
    {
        TestHome home;
        const QString ini = home.configDir() + "/Quillmote.ini";
        // A FirstStartDate text that does not parse is replaced by the clock's moment.
        writeFile(ini, "[Configuration]\nFirstStartDate=yesterday-ish\n");
        QCOMPARE(load(ini, home.configDir() + "/secret.key").FirstStartDate, m_start);
    }

    void firstStartDate_storedValueKept()
    {
        TestHome home;
        const QString ini = home.configDir() + "/Quillmote.ini";
        const QString key = home.configDir() + "/secret.key";
        writeFile(ini, "[Configuration]\nFirstStartDate=02/01/2024 09:30:00\n");
        Settings s = load(ini, key);
        QCOMPARE(s.FirstStartDate, QDateTime(QDate(2024, 1, 2), QTime(9, 30)));
        {
            SettingsStore store(ini, key);
            SaveSettings(s, store, m_locale);
        }
        // A stored date is written back as the same text it was read from.
        QSettings raw(ini, QSettings::IniFormat);
        QCOMPARE(raw.value("Configuration/FirstStartDate").toString(), "02/01/2024 09:30:00");
    }

    // Day zero of every cycle: the date of the first run survives every later start, whatever the locale (the
    // date texts themselves are checked in every locale Qt knows in tst_helpers).
    void firstStartDate_keptAcrossStarts_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::newRow("en_GB") << QLocale(QLocale::English, QLocale::UnitedKingdom);
        QTest::newRow("en_US") << QLocale(QLocale::English, QLocale::UnitedStates);
        QTest::newRow("ja_JP") << QLocale(QLocale::Japanese, QLocale::Japan);
        // Locales whose general form does not read back: a designator of two words and a trailing comma,
        // digits of other scripts (one of them outside the BMP), a designator before the time.
        QTest::newRow("sq_AL") << QLocale(QLocale::Albanian, QLocale::Albania);
        QTest::newRow("as_IN") << QLocale(QLocale::Assamese, QLocale::India);
        QTest::newRow("ff_Adlm_GN") << QLocale(QLocale::Fulah, QLocale::AdlamScript, QLocale::Guinea);
        QTest::newRow("ccp_BD") << QLocale(QLocale::Chakma, QLocale::Bangladesh);
        QTest::newRow("brx_IN") << QLocale(QLocale::Bodo, QLocale::India);
        QTest::newRow("ee_GH") << QLocale(QLocale::Ewe, QLocale::Ghana);
    }
    void firstStartDate_keptAcrossStarts()
    {
        QFETCH(QLocale, locale);
        TestHome home;
        const QString ini = home.configDir() + "/Quillmote.ini";
        const QString key = home.configDir() + "/secret.key";
        // A morning and an evening: in some locales only one of the two designators failed to read back.
        for (const QDateTime& first :
             {QDateTime(QDate(2024, 1, 2), QTime(9, 30, 5)), QDateTime(QDate(2024, 1, 2), QTime(21, 30, 5))}) {
            // Removing the INI first makes each pass a real first start, so the first-start date
            // comes from the clock set to first.
            QFile::remove(ini);
            Settings settings;
            {
                SettingsStore store(ini, key);
                LoadSettings(settings, store, FixedClock(first), locale);
                SaveSettings(settings, store, locale);
            }
            // Two later starts, one and two days after m_start, each load the stored date and save
            // it again. A date that drifts on each round trip is caught by the second start.
            for (int start = 1; start <= 2; ++start) {
                Settings later;
                SettingsStore store(ini, key);
                LoadSettings(later, store, FixedClock(m_start.addDays(start)), locale);
                QCOMPARE(later.FirstStartDate, first);
                SaveSettings(later, store, locale);
            }
        }
    }

    void writeSetting_atOnce_survivesWithoutSave()
    {
        TestHome home;
        // The INI lies in folders that do not exist yet, and WriteSetting must still succeed.
        const QString ini = home.configDir() + "/nested/deeper/Quillmote.ini";
        const QString key = home.configDir() + "/secret.key";
        {
            SettingsStore store(ini, key);
            QVERIFY(store.WriteSetting("Destination", "021 555"));
            // ReadSetting sees the new value at once, before sync.
            QCOMPARE(store.ReadSetting("Destination", "x"), "021 555");
            QVERIFY(store.sync());
        }
        // A fresh load sees the written key and defaults for everything else.
        QCOMPARE(load(ini, key).Destination, "021 555");
        QCOMPARE(load(ini, key).UserName, QString());
    }
};

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
