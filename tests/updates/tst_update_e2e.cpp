// Updates in the whole program: the main window's Help, About, "Update Providers..." against the local
// update server, and the automatic update driven by the main window's own clock tick.

#include "core/automatic_update.h"
#include "model/date_text.h"
#include "support/fixed_clock.h"
#include "support/folder_files.h"
#include "support/test_home.h"
#include "support/test_program.h"
#include "support/update_server.h"
#include "ui/frm_about.h"
#include "ui/frm_http_upload_download.h"
#include "ui/frm_wizard.h"
#include "ui/message_box.h"
#include "ui/provider_menu.h"
#include "updates/provider_bundle.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <functional>

namespace {

const QString kOldScript = QStringLiteral("SMS Old Logon Script.txt");
const QByteArray kOldScriptText = "[Provider]\r\nhttps://old.example/\r\nVK_TAB\r\n";
const QByteArray kBundle = "SMS Alpha Logon Script.txt\r\n[Provider]\r\nhttps://alpha.example/\r\n"
                           "SMS Beta Logon Script.txt\r\n[Provider]\r\nhttps://beta.example/\r\n";
const QDateTime kNoon(QDate(2026, 12, 16), QTime(12, 0));

QStringList visibleProviders(frmList& window)
{
    QStringList names;
    for (const QAction* entry : window.providers().entries()) {
        if (entry->isVisible())
            names.append(entry->text());
    }
    return names;
}

// Sets an environment variable for the life of the object.
class ScopedVariable
{
public:
    ScopedVariable(const char* name, const QString& value) : m_name(name), m_old(qgetenv(name))
    {
        qputenv(name, value.toUtf8());
    }
    ~ScopedVariable()
    {
        if (m_old.isNull())
            qunsetenv(m_name);
        else
            qputenv(m_name, m_old);
    }

private:
    const char* m_name;
    QByteArray m_old;
};

// A person at the About dialog and the update dialog, worked from a timer while the menu command that opens
// the About dialog runs (both are modal): the About dialog's `button` starts the update, `answer` gets the
// update dialog once its attempt has ended, a later About dialog is closed (`aboutAgain` told first), and any
// other modal window goes to `other`.
struct AboutUser
{
    QString button;
    std::function<void(frmHttpUploadDownload*)> answer;
    std::function<void()> aboutAgain;
    std::function<void(QWidget*)> other;
    bool updateStarted = false;
    bool updateEnded = false;

    void run(frmList& window)
    {
        QTimer user;
        QObject::connect(&user, &QTimer::timeout, &user, [this] { act(); });
        user.start(20);
        window.menuItem(QStringLiteral("ddmAboutQuillmote"))->trigger();
    }

    void act()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* about = qobject_cast<frmAbout*>(modal)) {
            if (!updateStarted) {
                updateStarted = true;
                // Clicked from the event loop: the update dialog it opens runs its own, and this timer does
                // not fire again until its handler has returned.
                QTimer::singleShot(0, about->findChild<QPushButton*>(button), &QPushButton::click);
            } else {
                if (aboutAgain)
                    aboutAgain();
                about->accept();
            }
        } else if (auto* update = qobject_cast<frmHttpUploadDownload*>(modal)) {
            if (update->attemptEnd() == frmHttpUploadDownload::AttemptEnd::None || updateEnded)
                return;
            updateEnded = true;
            answer(update);
        } else if (modal && other) {
            other(modal);
        }
    }
};

} // namespace

class TestUpdateEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_home = std::make_unique<TestHome>();
        appSettings().ShowWizard = QStringLiteral("1");
        writeFileBytes(m_home->installDir() + u'/' + kOldScript, kOldScriptText);
        m_server = std::make_unique<UpdateServer>();
        const QString error = m_server->start();
        QVERIFY2(error.isEmpty(), qPrintable(error));
        writeFileBytes(m_server->folder() + QStringLiteral("/providers.txt"), kBundle);
        writeFileBytes(m_server->folder() + QStringLiteral("/QuillmoteTemplates.txt"), "Site\tx\r\n");
        m_address = std::make_unique<ScopedVariable>("QUILLMOTE_UPDATE_SERVER", m_server->base());
        m_trust = std::make_unique<ScopedVariable>("QUILLMOTE_UPDATE_CA_FILE", m_server->certificate());
        MessageBox::reset();
    }
    void cleanup()
    {
        m_trust.reset();
        m_address.reset();
        m_server.reset();
        m_home.reset();
        MessageBox::reset();
    }

    void updateFromAbout_data()
    {
        QTest::addColumn<QString>("serverLogin");
        QTest::addColumn<bool>("pressOk");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("Ok keeps the new scripts") << "" << true << true;
        QTest::newRow("Cancel after the download") << "" << false << false;
        QTest::newRow("the server refuses") << "alice secret" << false << false;
    }
    void updateFromAbout()
    {
        QFETCH(QString, serverLogin);
        QFETCH(bool, pressOk);
        QFETCH(bool, replaced);
        if (!serverLogin.isEmpty())
            QVERIFY(m_server->command(QStringLiteral("login ") + serverLogin));
        // The refusal is told in a box, answered here.
        MessageBox::setNextAnswer(MsgAnswer::Ok);
        TestMainWindow window;
        window.show();
        QCOMPARE(visibleProviders(window), QStringList{QStringLiteral(" Old")});

        AboutUser user;
        user.button = QStringLiteral("Command3");
        user.answer = [&](frmHttpUploadDownload* update) {
            QCOMPARE(update->Command8()->isEnabled(), serverLogin.isEmpty());
            (pressOk ? update->Command8() : update->Command7())->click();
        };
        user.run(window);
        QVERIFY(user.updateEnded);

        const QStringList scripts = QDir(m_home->installDir()).entryList({QStringLiteral("SMS*")}, QDir::Files);
        if (replaced) {
            QCOMPARE(scripts, (QStringList{QStringLiteral("SMS Alpha Logon Script.txt"),
                                           QStringLiteral("SMS Beta Logon Script.txt")}));
            QCOMPARE(fileBytes(m_home->installDir() + QStringLiteral("/SMS Beta Logon Script.txt")),
                     QByteArray("[Provider]\r\nhttps://beta.example/\r\n"));
            QCOMPARE(visibleProviders(window),
                     (QStringList{QStringLiteral(" Alpha"), QStringLiteral(" Beta")}));
            QCOMPARE(appSettings().UpdateFailed, QStringLiteral("0"));
        } else {
            QCOMPARE(scripts, QStringList{kOldScript});
            QCOMPARE(fileBytes(m_home->installDir() + u'/' + kOldScript), kOldScriptText);
            QCOMPARE(visibleProviders(window), QStringList{QStringLiteral(" Old")});
            QCOMPARE(appSettings().UpdateFailed, QStringLiteral("1"));
        }
        QCOMPARE(MessageBox::takeShown().size(), serverLogin.isEmpty() ? 0 : 1);
        // The main window's commands work again.
        QVERIFY(!window.service().runState().UpdateInProgress);
        QVERIFY(window.service().serviceTick().isActive());
    }

    // Ok after new templates: the setup wizard opens at its templates step with them, and its Finished
    // leaves the About dialog behind too.
    void updateTemplatesFromAbout_okOpensTheWizardAtItsTemplatesStep()
    {
        writeFileBytes(m_server->folder() + QStringLiteral("/QuillmoteTemplates.txt"),
                       "New site\thttps://new.example/\tNew text\tNot Yet\tNot Yet\tNew\t1" +
                           QByteArray(21, '\t') + "\r\n");
        TestMainWindow window;
        window.show();
        QTRY_VERIFY(window.service().serviceTick().isActive());

        bool wizardDone = false;
        bool aboutLeftOpen = false;
        QString wizardCaption;
        QStringList offered;
        AboutUser user;
        user.button = QStringLiteral("Command4");
        user.answer = [](frmHttpUploadDownload* update) {
            QVERIFY(update->Command8()->isEnabled());
            // From the event loop: the wizard that Ok opens runs its own.
            QTimer::singleShot(0, update->Command8(), &QPushButton::click);
        };
        user.aboutAgain = [&] { aboutLeftOpen = wizardDone; };
        user.other = [&](QWidget* modal) {
            auto* wizard = qobject_cast<frmWizard*>(modal);
            if (!wizard || wizardDone)
                return;
            wizardDone = true;
            wizardCaption = wizard->windowTitle();
            for (int row = 0; row < wizard->ListView1()->topLevelItemCount(); ++row)
                offered.append(wizard->ListView1()->topLevelItem(row)->text(0));
            wizard->ListView1()->topLevelItem(0)->setCheckState(0, Qt::Checked);
            wizard->Command2_Click();
            wizard->Command1_Click(); // "Finished"
        };
        user.run(window);
        QVERIFY(user.updateEnded);
        QVERIFY(wizardDone);
        QVERIFY(!aboutLeftOpen);
        QCOMPARE(wizardCaption, QStringLiteral("Setup Wizard Step 6 of 7"));
        QCOMPARE(offered, QStringList{QStringLiteral("New site")});
        QCOMPARE(window.entries().size(), 1);
        QCOMPARE(window.entries()[0][WebText], QStringLiteral("New text"));
        QCOMPARE(window.entries()[0][PageAddress], QStringLiteral("https://new.example/"));
        QVERIFY(QDir(m_home->installDir()).entryList({QStringLiteral("*.old")}, QDir::Files).isEmpty());
        QCOMPARE(appSettings().UpdateFailed, QStringLiteral("0"));
        QVERIFY(window.service().serviceTick().isActive());
    }

    void automaticUpdate_runsOnceADayByItself()
    {
        FixedClock clock(kNoon);
        TestMainWindow window;
        window.setClock(&clock);
        Settings& settings = appSettings();
        settings.AutomaticUpdates = QStringLiteral("1");
        settings.UpdatesCheckInterval = QStringLiteral("1");
        settings.FirstStartDate = kNoon.addDays(-30);
        settings.LastUpdate = generalDateText(kNoon.addDays(-1), window.service().locale());
        window.show();
        window.service().StopTextingService();
        m_server->takeRequests();

        // The window's own clock tick, made fast: the check comes on the 301st tick.
        window.clockTick().setInterval(1);
        const QString today = generalDateText(kNoon, window.service().locale());
        QTRY_COMPARE_WITH_TIMEOUT(settings.LastUpdate, today, 60000);
        QCOMPARE(settings.UpdateFailed, QStringLiteral("0"));
        QCOMPARE(m_server->takeRequests().size(), 2); // the bundle, then the templates
        QCOMPARE(visibleProviders(window), (QStringList{QStringLiteral(" Alpha"), QStringLiteral(" Beta")}));
        QCOMPARE(fileBytes(m_home->installDir() + QStringLiteral("/QuillmoteTemplates.txt")),
                 QByteArray("Site\tx\r\n"));
        QVERIFY(QDir(m_home->installDir()).entryList({QStringLiteral("*.old")}, QDir::Files).isEmpty());
        // The service the user had stopped runs again.
        QVERIFY(window.service().serviceTick().isActive());
        QCOMPARE(window.service().statusText().left(8), QStringLiteral("Status: "));

        // Further checks of the same day ask nothing of the server.
        int ticks = 0;
        connect(&window.clockTick(), &QTimer::timeout, this, [&ticks] { ++ticks; });
        QTRY_VERIFY_WITH_TIMEOUT(ticks > 2 * 301, 60000);
        QVERIFY(m_server->takeRequests().isEmpty());

        // The next day it updates again.
        clock.set(kNoon.addDays(1));
        QTRY_COMPARE_WITH_TIMEOUT(settings.LastUpdate,
                                  generalDateText(kNoon.addDays(1), window.service().locale()), 60000);
        QCOMPARE(m_server->takeRequests().size(), 2);
        window.clockTick().stop();
    }

private:
    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<UpdateServer> m_server;
    std::unique_ptr<ScopedVariable> m_address;
    std::unique_ptr<ScopedVariable> m_trust;
};

QTEST_MAIN(TestUpdateEndToEnd)
#include "tst_update_e2e.moc"
