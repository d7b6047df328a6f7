#include "app/date_text.h"
#include "app/install_paths.h"
#include "app/numeric_value.h"
#include "app/settings.h"
#include "support/fixed_clock.h"
#include "support/test_home.h"

#include <QFile>
#include <QSettings>
#include <QTest>

#include <sys/stat.h>

class TestSettings : public QObject
{
    Q_OBJECT

private:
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
    static int fileMode(const QString& path)
    {
        struct stat info
        {};
        return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
    }
    Settings load(const QString& iniPath, const QString& keyPath)
    {
        Settings settings;
        SettingsStore store(iniPath, keyPath);
        LoadSettings(settings, store, FixedClock(m_start), m_locale);
        return settings;
    }

private slots:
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
    }
    void cleanStore_givesDefaults()
    {
        QFETCH(QString, key);
        QFETCH(QString, expected);
        TestHome home;
        const Settings s = load(home.configDir() + "/Quillmote.ini", home.configDir() + "/secret.key");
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
        };
        QVERIFY(values.contains(key));
        QCOMPARE(values.value(key), expected);
    }

    void cleanStore_providerAndFirstStart()
    {
        TestHome home;
        const Settings s = load(home.configDir() + "/Quillmote.ini", home.configDir() + "/secret.key");
        QCOMPARE(s.Provider, home.installDir() + "/SMS Vodafone New Zealand Logon Script.txt");
        QCOMPARE(s.FirstStartDate, m_start);
        // The day before, at the same time of day, read back as a date.
        QCOMPARE(readDateText(s.LastUpdate, m_locale), m_start.addDays(-1));
        // Reading a clean store writes nothing.
        QVERIFY(!QFile::exists(home.configDir() + "/Quillmote.ini"));
    }

    void keyOrder_isTheTableOrder()
    {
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
                                      "HttpAuthPassword"};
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
        QCOMPARE(raw.value("FirstStartDate").toString(), "10/03/2026 14:05:09");
        QCOMPARE(fileMode(ini), 0600);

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
        const QString secret = QStringLiteral("pä55 wörd;=\"x\"");
        {
            SettingsStore store(ini, key);
            QVERIFY(store.WriteSetting(field, secret));
            QVERIFY(store.sync());
        }
        const QByteArray bytes = readFile(ini);
        QVERIFY(!bytes.contains(secret.toUtf8()));
        QVERIFY(!bytes.contains("55 w"));
        QSettings raw(ini, QSettings::IniFormat);
        QVERIFY(raw.value("Configuration/" + field).toString().startsWith("protected:"));
        QCOMPARE(fileMode(key), 0600);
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
        writeFile(ini, "[Configuration]\nPassword=legacy-clear\nUserName=bob\n");
        Settings s = load(ini, key);
        QCOMPARE(s.Password, "legacy-clear");
        QCOMPARE(s.UserName, "bob");
        {
            SettingsStore store(ini, key);
            SaveSettings(s, store, m_locale);
        }
        QVERIFY(!readFile(ini).contains("legacy-clear"));
        QCOMPARE(load(ini, key).Password, "legacy-clear");
    }

    void damagedFile_givesDefaults_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("userName");
        QTest::newRow("binary") << QByteArray("\xff\xfe\x00garbage[[[\n=\n=x\n[Conf", 25) << "";
        QTest::newRow("broken group line") << QByteArray("[Configuration\nUserName=eve\n\x80\x81=\xff\n") << "";
        // Readable keys beside a line of stray bytes are kept: nothing the user set is thrown away.
        QTest::newRow("stray bytes in a key")
            << QByteArray("[Configuration]\nUserName=eve\n\x80\x81=\xff\n") << "eve";
    }
    void damagedFile_givesDefaults()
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

    void firstStartDate_notADate_isTheStartMoment()
    {
        TestHome home;
        const QString ini = home.configDir() + "/Quillmote.ini";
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
        QSettings raw(ini, QSettings::IniFormat);
        QCOMPARE(raw.value("Configuration/FirstStartDate").toString(), "02/01/2024 09:30:00");
    }

    void writeSetting_atOnce_survivesWithoutSave()
    {
        TestHome home;
        const QString ini = home.configDir() + "/nested/deeper/Quillmote.ini";
        const QString key = home.configDir() + "/secret.key";
        {
            SettingsStore store(ini, key);
            QVERIFY(store.WriteSetting("Destination", "021 555"));
            QCOMPARE(store.ReadSetting("Destination", "x"), "021 555");
            QVERIFY(store.sync());
        }
        QCOMPARE(load(ini, key).Destination, "021 555");
        QCOMPARE(load(ini, key).UserName, QString());
    }
};

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
