// The Provider menu of the main window, filled from the provider scripts in the install folder.

#include "common/install_paths.h"
#include "common/settings.h"
#include "support/test_home.h"
#include "support/test_program.h"
#include "ui/frm_list.h"
#include "ui/message_box.h"
#include "ui/provider_menu.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QTest>

namespace {

void writeScript(const QString& name)
{
    QFile file(installPath("SMS " + name + " Logon Script.txt"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[Provider]\r\nhttp://127.0.0.1:8743/logon\r\n");
}

void removeScript(const QString& name)
{
    QVERIFY(QFile::remove(installPath("SMS " + name + " Logon Script.txt")));
}

QStringList captions(const frmList& window)
{
    QStringList out;
    for (const QAction* entry : window.providers().entries())
        out << (entry->isVisible() ? entry->text() : "(hidden)");
    return out;
}

QList<bool> ticks(const frmList& window)
{
    QList<bool> out;
    for (const QAction* entry : window.providers().entries())
        out << entry->isChecked();
    return out;
}

} // namespace

class TestLoadProviders : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        MessageBox::reset();
        appSettings() = Settings{};
        appSettings().ShowWizard = "1";
    }

    void defaultProviderScript_oneEntryWithLeadingBlank_ticked()
    {
        TestHome home;
        writeScript("Vodafone New Zealand");
        appSettings().Provider = installPath("SMS Vodafone New Zealand Logon Script.txt");
        TestMainWindow window;
        QCOMPARE(captions(window), QStringList{" Vodafone New Zealand"});
        QCOMPARE(ticks(window), QList<bool>{true});
        const QList<QAction*> inMenu = window.findChild<QMenu*>("ddmProvider")->actions();
        QCOMPARE(inMenu, window.providers().entries());
        QCOMPARE(inMenu.first()->objectName(), "ddmSub");
    }

    void providerSettingInOtherLetterCase_nothingTicked()
    {
        TestHome home;
        writeScript("Vodafone New Zealand");
        appSettings().Provider = installPath("SMS VODAFONE New Zealand Logon Script.txt");
        TestMainWindow window;
        QCOMPARE(captions(window), QStringList{" Vodafone New Zealand"});
        QCOMPARE(ticks(window), QList<bool>{false});
    }

    void threeScriptsAfterFive_firstThreeRecaptioned_restKeepTheirCaptions()
    {
        TestHome home;
        for (const char* name : {"A One", "B Two", "C Three", "D Four", "E Five"})
            writeScript(name);
        appSettings().Provider = installPath("SMS B Two Logon Script.txt");
        TestMainWindow window;
        QCOMPARE(captions(window), (QStringList{" A One", " B Two", " C Three", " D Four", " E Five"}));
        QCOMPARE(ticks(window), (QList<bool>{false, true, false, false, false}));

        for (const char* name : {"A One", "B Two", "C Three", "D Four", "E Five"})
            removeScript(name);
        for (const char* name : {"F Six", "G Seven", "H Eight"})
            writeScript(name);
        appSettings().Provider = installPath("SMS G Seven Logon Script.txt");
        QVERIFY(window.providers().LoadProviders());
        QCOMPARE(captions(window), (QStringList{" F Six", " G Seven", " H Eight", " D Four", " E Five"}));
        QCOMPARE(ticks(window), (QList<bool>{false, true, false, false, false}));
    }

    void noScriptAtAll_menuLeftAsItWas_loadCarriesOn()
    {
        TestHome home;
        TestMainWindow window;
        QCOMPARE(captions(window), QStringList{"(hidden)"});
        QVERIFY(MessageBox::takeShown().isEmpty());

        writeScript("Only One");
        appSettings().Provider = installPath("SMS Only One Logon Script.txt");
        QVERIFY(window.providers().LoadProviders());
        removeScript("Only One");
        appSettings().Provider.clear();
        QVERIFY(!window.providers().LoadProviders());
        QCOMPARE(captions(window), QStringList{" Only One"});
        QCOMPARE(ticks(window), QList<bool>{true});
    }

    void shippedSimulatorScript_isListed()
    {
        TestHome home;
        QVERIFY(provideInstallFolder(qEnvironmentVariable("QUILLMOTE_BIN_DIR") + "/../share/quillmote"));
        TestMainWindow window;
        QVERIFY(captions(window).contains(" Local Simulator"));
    }
};

QTEST_MAIN(TestLoadProviders)
#include "tst_load_providers.moc"
