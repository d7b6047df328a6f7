// The setup wizard in the main window: opened at the first activation while ShowWizard asks for it, from the
// View menu, and after a template update's Ok; Finished back to the main window, Cancel ending the program
// without its exit.

#include "capture/modal_driver.h"
#include "model/selections_file.h"
#include "support/test_home.h"
#include "support/test_program.h"
#include "ui/frm_about.h"
#include "ui/frm_http_upload_download.h"
#include "ui/frm_wizard.h"
#include "ui/message_box.h"
#include "ui/tray_icon.h"
#include "wizard/wizard_fixture.h"

#include <QAction>
#include <QCheckBox>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

using namespace wizard_test;

namespace {

Entry entry(const QString& text)
{
    Entry e;
    e[WebText] = text;
    e[PageAddress] = QStringLiteral("http://example.test/") + text;
    e[Status] = QStringLiteral("New");
    e[RetrievalCycle] = QStringLiteral("1");
    return e;
}

// What a wizard showed when the test's hand reached it.
struct Seen
{
    int opened = 0;
    QString caption;
    bool tickRunning = true;
    QStringList templates;
};

// Closes the next wizard that opens with `leave` (its close box unless given), noting what it showed.
void answerWizard(
    QObject* context, Seen& seen, frmList& window,
    std::function<void(frmWizard*)> leave = [](frmWizard* wizard) { wizard->reject(); })
{
    whenModal<frmWizard>(context, [&seen, &window, leave](frmWizard* wizard) {
        ++seen.opened;
        seen.caption = wizard->windowTitle();
        seen.tickRunning = window.service().serviceTick().isActive();
        for (int row = 0; row < wizard->ListView1()->topLevelItemCount(); ++row)
            seen.templates.append(wizard->ListView1()->topLevelItem(row)->text(2));
        leave(wizard);
    });
}

// A main window that runs already (the wizard behind it), with one new site in the templates file; with
// `listUnwritable` its list's file is a folder, which can be neither read nor replaced.
struct RunningWindow
{
    explicit RunningWindow(bool listUnwritable = false) : prepared(prepare(listUnwritable))
    {
        MessageBox::takeShown();
        window.show();
        running = QTest::qWaitFor([this] { return window.service().serviceTick().isActive(); });
    }
    static bool prepare(bool listUnwritable)
    {
        appSettings().ShowWizard = QStringLiteral("1");
        if (listUnwritable) {
            MessageBox::setNextAnswer(MsgAnswer::Ok); // the list cannot be read
            if (!QDir().mkpath(selectionsFilePath()))
                return false;
        }
        return writeTemplates({{"New site", "https://new.example/", "New text"}});
    }

    TestHome home;
    bool prepared;
    TestMainWindow window;
    bool running = false;
};

} // namespace

class TestWizardMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        MessageBox::reset();
        appSettings() = Settings{};
    }
    void cleanup() { MessageBox::reset(); }

    void firstActivation_opensTheWizardWhileShowWizardIsZero_data()
    {
        QTest::addColumn<QString>("showWizard");
        QTest::addColumn<bool>("opens");
        QTest::newRow("0") << "0" << true;
        QTest::newRow("a word, whose value is 0") << "never" << true;
        QTest::newRow("1") << "1" << false;
        QTest::newRow("2") << "2" << false;
    }
    void firstActivation_opensTheWizardWhileShowWizardIsZero()
    {
        QFETCH(QString, showWizard);
        QFETCH(bool, opens);
        TestHome home;
        appSettings().ShowWizard = showWizard;
        TestMainWindow window;
        Seen seen;
        QObject scope; // the hand below ends with the test
        answerWizard(&scope, seen, window);
        window.show();
        QTRY_COMPARE(window.statusText(), QStringLiteral("Status: Starting"));
        if (opens)
            QTRY_COMPARE(seen.opened, 1);
        else
            QTest::qWait(100); // room for a wizard that should not come
        QCOMPARE(seen.opened, opens ? 1 : 0);
        QCOMPARE(window.wizardShown(), opens);
        if (opens) {
            QCOMPARE(seen.caption, QStringLiteral("Setup Wizard Step 1 of 7"));
            // The service starts only once the wizard has closed.
            QVERIFY(!seen.tickRunning);
        }
        QVERIFY(window.service().serviceTick().isActive());

        // Once per run: later activations only start the service.
        Seen again;
        QObject againScope;
        answerWizard(&againScope, again, window);
        window.Form_Activate();
        QTest::qWait(50);
        QCOMPARE(again.opened, 0);
        QVERIFY(window.service().serviceTick().isActive());
    }

    void viewMenu_opensTheWizardAtItsFirstStep_withTheTickOff()
    {
        TestHome home;
        appSettings().ShowWizard = QStringLiteral("1");
        TestMainWindow window;
        window.show();
        QTRY_VERIFY(window.service().serviceTick().isActive());
        Seen seen;
        QObject scope; // the hand below ends with the test
        answerWizard(&scope, seen, window, [](frmWizard* wizard) { wizard->Command1_Click(); });
        window.menuItem(QStringLiteral("ddmWizard"))->trigger();
        QCOMPARE(seen.opened, 1);
        QCOMPARE(seen.caption, QStringLiteral("Setup Wizard Step 1 of 7"));
        QVERIFY(!seen.tickRunning);
        // Cancel ended the program; nothing restarts the service.
        QVERIFY(window.endingWithoutSaving());
        QVERIFY(!window.service().serviceTick().isActive());

        TestMainWindow second;
        second.show();
        QTRY_VERIFY(second.service().serviceTick().isActive());
        Seen closed;
        QObject closedScope;
        answerWizard(&closedScope, closed, second);
        second.menuItem(QStringLiteral("ddmWizard"))->trigger();
        QCOMPARE(closed.opened, 1);
        QVERIFY(!closed.tickRunning);
        QCOMPARE(second.statusText(), QStringLiteral("Status: Starting"));
        QVERIFY(second.service().serviceTick().isActive());
    }

    void templateUpdateOk_opensTheWizardAtTheTemplatesStep()
    {
        RunningWindow running;
        QVERIFY(running.prepared && running.running);
        TestMainWindow& window = running.window;
        Seen seen;
        QObject scope; // the hand below ends with the test
        answerWizard(&scope, seen, window);
        // What the update dialog's Ok after a template update says.
        emit window.updateDialog().templatesReplaced();
        QCOMPARE(seen.opened, 1);
        QCOMPARE(seen.caption, QStringLiteral("Setup Wizard Step 6 of 7"));
        QCOMPARE(seen.templates, QStringList{QStringLiteral("New text")});
    }

    void finished_closesTheAboutDialog_andShowsTheMainWindow()
    {
        RunningWindow running;
        QVERIFY(running.prepared && running.running);
        TestMainWindow& window = running.window;
        Seen seen;
        bool aboutOpenUnderWizard = false;
        bool aboutLeftOpen = false;
        QObject scope; // the hands below end with the test
        whenModal<frmAbout>(&scope, [&](frmAbout*) {
            // The template update's Ok, from inside the About dialog that started it.
            answerWizard(&scope, seen, window, [&](frmWizard* wizard) {
                const auto* about = window.findChild<frmAbout*>();
                aboutOpenUnderWizard = about && about->isVisible();
                wizard->ListView1()->topLevelItem(0)->setCheckState(0, Qt::Checked);
                wizard->Command2_Click();
                wizard->Command1_Click(); // "Finished"
            });
            emit window.updateDialog().templatesReplaced();
            // An About dialog that Finished left open is closed here, so the test goes on to fail.
            whenModal<frmAbout>(&scope, [&](frmAbout* about) {
                aboutLeftOpen = true;
                about->reject();
            });
        });
        window.hide();
        window.menuItem(QStringLiteral("ddmAboutQuillmote"))->trigger();
        QCOMPARE(seen.opened, 1);
        QVERIFY(aboutOpenUnderWizard);
        QVERIFY(!aboutLeftOpen);
        QVERIFY(window.isVisible());
        QCOMPARE(window.entries().size(), 1);
        QCOMPARE(window.entries()[0][WebText], QStringLiteral("New text"));
        QVERIFY(window.service().serviceTick().isActive());
    }

    void cancel_endsTheProgram_withoutSavingTheListOrTheSettings()
    {
        TestHome home;
        QVERIFY(SaveWebsiteLinks({entry("first"), entry("second")}, 0, selectionsFilePath()));
        QFile file(selectionsFilePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray listBefore = file.readAll();
        file.close();
        appSettings().ShowWizard = QStringLiteral("0");
        appSettings().UserName = QStringLiteral("changed in this run");
        TestMainWindow window;
        QVERIFY(window.trayIcon()->isAdded());
        // Changed in memory before the wizard opens: lost with the Cancel.
        QVERIFY(window.service().deleteEntry(0));
        QSignalSpy ended(&window, &frmList::endedWithoutSaving);
        QSignalSpy confirmed(&window, &frmList::exitConfirmed);
        Seen seen;
        QObject scope; // the hand below ends with the test
        answerWizard(&scope, seen, window, [](frmWizard* wizard) {
            wizard->Check1()->click();
            wizard->Command1_Click();
        });
        window.show();
        QTRY_COMPARE(ended.count(), 1);
        QCOMPARE(seen.opened, 1);
        QCOMPARE(confirmed.count(), 0);
        QVERIFY(!window.isVisible());
        QVERIFY(!window.trayIcon()->isAdded());
        QVERIFY(!window.service().serviceTick().isActive());
        QVERIFY(!window.clockTick().isActive());
        // No exit question was asked.
        QVERIFY(MessageBox::takeShown().isEmpty());
        QCOMPARE(storedSetting(QStringLiteral("ShowWizard")), QStringLiteral("1"));
        QCOMPARE(storedSetting(QStringLiteral("UserName")), QStringLiteral("<absent>"));
        QCOMPARE(storedSetting(QStringLiteral("FirstStartDate")), QStringLiteral("<absent>"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), listBefore);
        // Activations after the end start nothing.
        window.Form_Activate();
        QVERIFY(!window.service().serviceTick().isActive());
    }

    void templatesNotSaved_isToldByTheMainWindow()
    {
        RunningWindow running(true);
        QVERIFY(running.prepared && running.running);
        TestMainWindow& window = running.window;
        Seen seen;
        QObject scope; // the hand below ends with the test
        answerWizard(&scope, seen, window, [](frmWizard* wizard) {
            wizard->ListView1()->topLevelItem(0)->setCheckState(0, Qt::Checked);
            wizard->Command2_Click();
            wizard->Command1_Click();
        });
        MessageBox::setNextAnswer(MsgAnswer::Ok);
        emit window.updateDialog().templatesReplaced();
        QCOMPARE(seen.opened, 1);
        const QList<MessageBox::Shown> shown = MessageBox::takeShown();
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown[0].text.startsWith(QStringLiteral("The list of entries could not be saved")),
                 qPrintable(shown[0].text));
        QCOMPARE(window.entries().size(), 1);
    }
};

QTEST_MAIN(TestWizardMainWindow)
#include "tst_wizard_main_window.moc"
