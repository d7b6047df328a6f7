// Forwardings through the real main window and its embedded browser, against the SMS simulator.

#include "common/clock.h"
#include "common/run_state.h"
#include "common/settings.h"
#include "provider_script_file.h"
#include "schedule/due_slots.h"
#include "sms_simulator.h"
#include "support/test_home.h"
#include "support/test_program.h"
#include "ui/browser/browser_host.h"
#include "ui/browser/key_sender.h"
#include "ui/browser/window_forwarding.h"
#include "ui/frm_list.h"
#include "ui/message_box.h"

#include <QAction>
#include <QLabel>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>
#include <QWebEngineView>

#include <signal.h>

namespace {

// The status every forwarding here starts from; the checks compare the status text, and for a
// minimised window the caption, with it afterwards to see that it was put back.
const QString kSavedStatus = QStringLiteral("Status: Monitoring...");

// A script whose first two lines are the [Provider] header and its start address; the last line is
// plain text, and the forwardings that use this script still report "Suceeded".
QStringList exampleScript(const QString& start)
{
    return {"[Provider]",
            start,
            "[UserName]",
            "VK_TAB",
            "[Password]",
            "VK_SUBMIT",
            "VK_TAB",
            "[Destination]",
            "VK_TAB",
            "[Message]",
            "PAUSE",
            "VK_SUBMIT",
            "Comment line: not a command"};
}

// The main window, with every wait and value of a forwarding written down.
class RecordingWindow final : public FrmListForwarding
{
public:
    using FrmListForwarding::FrmListForwarding;
    // Each pause and sleep as "pause N" or "sleep N", in the order they were asked for, so a case
    // can compare the whole sequence.
    QStringList waits;
    // Every value given to the progress bar, in order.
    QList<int> progress;
    // Records the wait, then hands it to the base window so the real wait still happens and the
    // page gets its time.
    void pause(int ms, const RunState* stop) override
    {
        waits << "pause " + QString::number(ms);
        FrmListForwarding::pause(ms, stop);
    }
    // Recorded like pause, then passed on, so the forwarding keeps its real timing.
    void sleep(int ms) override
    {
        waits << "sleep " + QString::number(ms);
        FrmListForwarding::sleep(ms);
    }
    // Records the value and still passes it to the base, so the real progress bar moves as well.
    void setProgress(int value) override
    {
        progress << value;
        FrmListForwarding::setProgress(value);
    }
};

// The browser side of a forwarding, with every address it is sent to and every value it types
// written down; each call still reaches the real browser.
class RecordingBrowser final : public BrowserForwarding
{
public:
    using BrowserForwarding::BrowserForwarding;
    // Stays empty when a start address is refused, which is how the refusal cases see that the
    // browser was never sent anywhere.
    QStringList navigated;
    // One item per value typed, in script order: the user name, password, destination and message
    // for the example script.
    QStringList typed;
    void navigate(const QString& address) override
    {
        navigated << address;
        BrowserForwarding::navigate(address);
    }
    void TypeValue(const QString& text) override
    {
        typed << text;
        BrowserForwarding::TypeValue(text);
    }
};

} // namespace

// All cases share one window, one browser and one simulator started in initTestCase; init puts
// back the settings, timer and entry state that single cases change, so the cases do not depend on
// their order.
class TestForwardMessage : public QObject
{
    Q_OBJECT

private:
    // Destroyed after the window in cleanupTestCase, so the window is gone before its home folders
    // are.
    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<TestMainWindow> m_window;
    SmsSimulator m_sim;
    // Numbers the script files so each one has its own name: the third call writes "SMS Case 3
    // Logon Script.txt" in the install folder.
    int m_scripts = 0;

    TestMainWindow& window() { return *m_window; }

    // Writes the lines into the install folder and returns the path that ForwardMessage takes as
    // its provider.
    QString writeScript(const QStringList& lines)
    {
        return writeProviderScriptFile(m_home->installDir(), QStringLiteral("Case %1").arg(++m_scripts), lines);
    }

    // Sets the saved status first, so a case can tell afterwards whether the forwarding put it
    // back.
    QString forward(const QStringList& lines, const QString& message)
    {
        window().service().setStatusText(kSavedStatus);
        // The entry of the due slot being forwarded is the second.
        return window().service().ForwardMessage(writeScript(lines), message, 1);
    }

    // The page's text arrives in a callback, so this waits up to 10 s for it; the fallback text
    // matches no expected value, so a silent page fails the check instead of hanging the test.
    QString pageText()
    {
        QString text;
        bool done = false;
        window().browser()->view()->page()->toPlainText([&](const QString& t) {
            text = t;
            done = true;
        });
        if (!QTest::qWaitFor([&] { return done; }, 10000))
            return QStringLiteral("(the page did not answer)");
        return text;
    }

    // Runs the expression in the page and waits for its answer in the same way as pageText.
    QString pageValue(const QString& expression)
    {
        QString value;
        bool done = false;
        window().browser()->view()->page()->runJavaScript(expression, [&](const QVariant& v) {
            value = v.toString();
            done = true;
        });
        if (!QTest::qWaitFor([&] { return done; }, 10000))
            return QStringLiteral("(the page did not answer)");
        return value;
    }

    // The list is in front when it comes after the browser area among the central widget's children.
    bool listInFront()
    {
        // Siblings come later in the children list the higher they are stacked, so the order of
        // the two indexes tells which one is on top.
        const QObjectList children = window().entryList()->parentWidget()->children();
        return children.indexOf(window().entryList()) > children.indexOf(window().browserArea());
    }

    // The state every forwarding must leave behind, whatever its result: list usable and in front,
    // the four toolbar buttons enabled, the three timers stopped and the run state idle.
    void verifyWindowBackToNormal()
    {
        QVERIFY(window().entryList()->isEnabled());
        QVERIFY(listInFront());
        for (const ToolbarButton button : {ToolbarButton::Refresh, ToolbarButton::DeleteEntry,
                                           ToolbarButton::MoveUp, ToolbarButton::MoveDown})
            QVERIFY(window().toolbarButton(button)->isEnabled());
        QVERIFY(!window().pageTimer().isActive());
        QVERIFY(!window().bannerBlink().isActive());
        QVERIFY(!window().securityWatch().isActive());
        QCOMPARE(window().service().runState().Activity, int(ActivityIdle));
    }

private slots:
    // Two entries, "first" and "second", both "Not Yet"; forward() sends the second, and the cases
    // check that only it gets stamped.
    void initTestCase()
    {
        const QString started = m_sim.start();
        QVERIFY2(started.isEmpty(), qPrintable(started));
        m_home = std::make_unique<TestHome>();
        MessageBox::reset();
        // Settings go back to their defaults before the window is made, so nothing from the test
        // home's files or an earlier run leaks in.
        appSettings() = Settings{};
        appSettings().ShowWizard = "1";
        m_window = std::make_unique<TestMainWindow>();
        Entry first;
        first[WebText] = "first";
        first[Forwarded] = "Not Yet";
        Entry second = first;
        second[WebText] = "second";
        window().service().model().setEntries({first, second});
        window().show();
        QVERIFY(QTest::qWaitForWindowExposed(&window()));
    }

    // The window goes first, then its home folders, and the simulator last.
    void cleanupTestCase()
    {
        m_window.reset();
        m_home.reset();
        m_sim.stop();
    }

    // Undoes what single cases change: credentials from the data rows and the empty destination, a
    // stop request, the 20 ms page timer and the second entry's stamp; takeRequests drains the
    // simulator's output so each case sees only its own requests.
    void init()
    {
        appSettings().UserName = "Ann.Smith";
        appSettings().Password = "Pa55+word";
        appSettings().Destination = "+64 21 555 0100";
        window().service().runState().StopRequested = false;
        window().pageTimer().setInterval(1000);
        window().service().setEntryField(1, Forwarded, "Not Yet");
        m_sim.takeRequests();
    }

    // The first row puts + ^ % ~ and brackets in the password and message next to non-ASCII text;
    // the second row is a long message with digits, units and umlauts.
    void exampleScript_messageArrivesIntact_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("destination");
        QTest::addColumn<QString>("message");
        QTest::newRow("capitals, special characters, café, 日本")
            << "Ann.Smith"
            << "Pa+^%~()[]{}w"
            << "+64 21 555 0100" << QString::fromUtf8("Hello World: + ^ % ~ ( ) [ ] { } café 日本 END");
        QTest::newRow("a whole 160-character extract")
            << "QUILLMOTE user"
            << "{S3cret}"
            << "0215550100"
            << QString::fromUtf8(
                   "Weather for Wellington: Fine spells, northerly winds 25 km/h (gusts 60). High 19°C; "
                   "low 11°C. Tomorrow: Rain [heavy] ~ 40mm; 100% chance. Ende ÄÖÜ.");
    }
    // Sends through the real window and checks that all four values arrive at the simulator
    // exactly as set, and how the window looks while it types.
    void exampleScript_messageArrivesIntact()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, destination);
        QFETCH(QString, message);
        appSettings().UserName = user;
        appSettings().Password = password;
        appSettings().Destination = destination;
        const qsizetype before = m_sim.messages().size();

        // What the window shows while the message is typed.
        bool checkedWhileSending = false;
        // Checks only at the first key sent, while the forwarding is running: the list is disabled
        // and behind the browser area, the banner is above the view, the toolbar buttons are off
        // and the blink and security timers run.
        QMetaObject::Connection watch = connect(window().keySender(), &KeySender::keysSent, this, [&] {
            if (checkedWhileSending)
                return;
            checkedWhileSending = true;
            QVERIFY(!window().entryList()->isEnabled());
            QVERIFY(!listInFront());
            const QObjectList inArea = window().browserArea()->children();
            QVERIFY(inArea.indexOf(window().banner()) > inArea.indexOf(window().browser()->view()));
            for (const ToolbarButton button : {ToolbarButton::Refresh, ToolbarButton::DeleteEntry,
                                               ToolbarButton::MoveUp, ToolbarButton::MoveDown})
                QVERIFY(!window().toolbarButton(button)->isEnabled());
            QVERIFY(window().bannerBlink().isActive());
            QVERIFY(window().securityWatch().isActive());
            QCOMPARE(window().service().runState().Activity, int(ActivityForward));
        });
        const QString result = forward(exampleScript(m_sim.http("/logon")), message);
        disconnect(watch);
        QVERIFY(checkedWhileSending);

        // The result string is compared exactly as the service returns it.
        QCOMPARE(result, "Suceeded");
        const QList<QJsonObject> messages = m_sim.messages();
        QCOMPARE(messages.size(), before + 1);
        const QJsonObject got = messages.last();
        QCOMPARE(got["user"].toString(), user);
        QVERIFY2(got["password"].toString() == password, "the password arrives as typed");
        QCOMPARE(got["destination"].toString(), destination);
        QCOMPARE(got["message"].toString(), message);
        QVERIFY(pageText().contains("has been sent"));

        // Only the second entry, the one being forwarded, loses its "Not Yet".
        QVERIFY(window().entries()[1][Forwarded] != u"Not Yet");
        QCOMPARE(window().entries()[0][Forwarded], "Not Yet");
        QCOMPARE(window().statusText(), kSavedStatus);
        QCOMPARE(window().progressBar()->value(), 100);
        verifyWindowBackToNormal();
        // Every forwarding starts a fresh session: the logon page is asked for without the last session's
        // cookie.
        QStringList requests;
        // The simulator's output can come after ForwardMessage returns, so requests are gathered
        // until the send shows up.
        QTRY_VERIFY((requests += m_sim.takeRequests()).contains("POST /send cookie=yes"));
        QCOMPARE(requests.filter("GET /logon"), QStringList{"GET /logon cookie=no"});
    }

    // The send carries the cookie that its own logon set, while each logon GET arrives without
    // one, so the second session does not reuse the first's cookie.
    void secondForwarding_startsWithoutTheLastSessionsCookies()
    {
        QCOMPARE(forward(exampleScript(m_sim.http("/logon")), "one"), "Suceeded");
        QCOMPARE(forward(exampleScript(m_sim.http("/logon")), "two"), "Suceeded");
        QStringList requests;
        // A full example script makes at least four requests per forwarding, so eight means both
        // have been seen.
        QTRY_VERIFY((requests += m_sim.takeRequests()).size() >= 8);
        QCOMPARE(requests.filter("GET /logon"), (QStringList{"GET /logon cookie=no", "GET /logon cookie=no"}));
        QCOMPARE(requests.filter("POST /send"),
                 (QStringList{"POST /send cookie=yes", "POST /send cookie=yes"}));
        QCOMPARE(m_sim.messages().last()["message"].toString(), "two");
    }

    // A script of only the header loads the start page, types nothing, posts nothing, and still
    // counts as a success that stamps the entry.
    void headerOnlyScript_succeedsAndStamps_nothingTyped()
    {
        QSignalSpy keys(window().keySender(), &KeySender::keysSent);
        QCOMPARE(forward({"[Provider]", m_sim.http("/logon")}, "unused"), "Suceeded");
        QVERIFY(keys.isEmpty());
        QVERIFY(window().entries()[1][Forwarded] != u"Not Yet");
        QCOMPARE(pageValue("document.forms[0].user.value"), "");
        QStringList requests;
        QTRY_VERIFY((requests += m_sim.takeRequests()).contains("GET /logon cookie=no"));
        QVERIFY2(requests.filter("POST").isEmpty(), qPrintable(requests.join(", ")));
        verifyWindowBackToNormal();
    }

    // Once the script starts typing, the person's keys and clicks are kept from the page while the
    // program's own key strokes still get through.
    void personsInput_keptFromThePageOnceTypingStarted()
    {
        appSettings().UserName = "me";
        QCOMPARE(forward({"[Provider]", m_sim.http("/logon"), "[UserName]"}, "unused"), "Suceeded");
        // Key strokes reach the page in their order, but the script round trip that reads the field is not
        // ordered with them: the last one may land a moment after the read.
        QTRY_COMPARE(pageValue("document.forms[0].user.value"), "me");
        QVERIFY(window().browser()->isUserInputBlocked());
        // QTest's key clicks come as the window system's would.
        QWidget* page = window().browser()->keyTarget();
        QTest::keyClicks(page, "xyz");
        QTest::mouseClick(page, Qt::LeftButton);
        // Gives any wrongly delivered key time to land before the field is read.
        QTest::qWait(300);
        QCOMPARE(pageValue("document.forms[0].user.value"), "me");

        // The program's own key strokes still arrive.
        window().keySender()->TypeValue("!");
        QTRY_COMPARE(pageValue("document.forms[0].user.value"), "me!");

        // Unblocked, the same clicks do reach the page.
        window().browser()->setUserInputBlocked(false);
        QTest::keyClicks(window().browser()->keyTarget(), "xyz");
        QTRY_COMPARE(pageValue("document.forms[0].user.value"), "me!xyz");
        // Blocked again, the browser is left as this case found it.
        window().browser()->setUserInputBlocked(true);
    }

    // Builds the interpreter over the recording window and browser so each wait can be seen;
    // mandatedWaits must equal the six entries in the waits list.
    void pauseRules_onlyEffectivePausesWait()
    {
        RecordingWindow recorder(window());
        RecordingBrowser browser(*window().browser(), *window().keySender());
        ScriptInterpreter interpreter(recorder, browser, systemClock(), appSettings(),
                                      window().service().runState());
        const QStringList script{"[Provider]", m_sim.http("/logon"), "PAUSE",  "[UserName]", "VK_TAB",
                                 "[Password]", "VK_SUBMIT",          "PAUSE",  "VK_TAB",     "PAUSE",
                                 "PAUSE",      "[Destination]",      "VK_TAB", "[Message]",  "PAUSE",
                                 "VK_SUBMIT"};
        window().service().setStatusText(kSavedStatus);
        QCOMPARE(interpreter.ForwardMessage(writeScript(script), "paused"), "Suceeded");
        // Start page; after the logon VK_SUBMIT (its PAUSE does nothing); two after VK_TAB; one after
        // [Message]; the last VK_SUBMIT.
        QCOMPARE(recorder.waits, (QStringList{"pause 1000", "sleep 1000", "pause 1000", "pause 1000",
                                              "pause 1000", "sleep 1000"}));
        QCOMPARE(interpreter.lastTimings().mandatedWaits, 6);
        QCOMPARE(recorder.progress, (QList<int>{60, 70, 80, 90, 100}));
        QCOMPARE(m_sim.messages().last()["message"].toString(), "paused");
    }

    void emptyDestination_typesNothing_progressStillMoves()
    {
        // With no destination the third typed value is empty, yet progress moves through the same
        // five steps as with a number.
        appSettings().Destination.clear();
        RecordingWindow recorder(window());
        RecordingBrowser browser(*window().browser(), *window().keySender());
        ScriptInterpreter interpreter(recorder, browser, systemClock(), appSettings(),
                                      window().service().runState());
        QCOMPARE(interpreter.ForwardMessage(writeScript(exampleScript(m_sim.http("/logon"))), "to nobody"),
                 "Suceeded");
        QCOMPARE(browser.typed, (QStringList{"Ann.Smith", "Pa55+word", "", "to nobody"}));
        QCOMPARE(recorder.progress, (QList<int>{60, 70, 80, 90, 100}));
        const QJsonObject got = m_sim.messages().last();
        QCOMPARE(got["destination"].toString(), "");
        QCOMPARE(got["message"].toString(), "to nobody");
    }

    // A start address that is no provider's https page (or this machine's own) gets nothing typed and the
    // browser is not even sent there.
    void startAddressRefused_nothingTyped_resultSaysWhy_data()
    {
        // A data page, a local file, plain http to a host other than this machine, and a script
        // with no header at all.
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("a data page") << QStringList{"[Provider]", "data:text/html,<input autofocus>",
                                                    "[UserName]", "VK_TAB",
                                                    "[Password]", "VK_SUBMIT"};
        QTest::newRow("a local file") << QStringList{"[Provider]", "file:///etc/hostname", "[UserName]",
                                                     "VK_TAB",     "[Password]",           "VK_SUBMIT"};
        QTest::newRow("plain http elsewhere") << QStringList{
            "[Provider]", "http://sms.invalid/logon", "[UserName]", "VK_TAB", "[Password]", "VK_SUBMIT"};
        QTest::newRow("no header: no page at all") << QStringList{"[UserName]", "[Destination]", "VK_TAB"};
    }
    // Each refused script returns before the browser is sent anywhere: nothing navigated, nothing
    // typed, no request at the simulator, and the window back to normal.
    void startAddressRefused_nothingTyped_resultSaysWhy()
    {
        QFETCH(QStringList, lines);
        RecordingWindow recorder(window());
        RecordingBrowser browser(*window().browser(), *window().keySender());
        ScriptInterpreter interpreter(recorder, browser, systemClock(), appSettings(),
                                      window().service().runState());
        window().service().setStatusText(kSavedStatus);
        QCOMPARE(interpreter.ForwardMessage(writeScript(lines), "unused"), "Start Address Refused");
        QVERIFY(browser.navigated.isEmpty());
        QVERIFY(browser.typed.isEmpty());
        QVERIFY(m_sim.takeRequests().isEmpty());
        verifyWindowBackToNormal();
    }

    // The alert on the start page is answered without a person, shows up exactly once, and the
    // typing after it still reaches the simulator.
    void alertWhileTheStartPageLoads_isAcknowledged()
    {
        QSignalSpy dialogs(window().browser(), &BrowserHost::pageDialog);
        QCOMPARE(forward(exampleScript(m_sim.http("/logon?alert=Welcome%20back")), "after the alert"),
                 "Suceeded");
        QCOMPARE(dialogs.size(), 1);
        QCOMPARE(dialogs[0][0].toString(), "alert");
        QCOMPARE(dialogs[0][1].toString(), "Welcome back");
        QCOMPARE(m_sim.messages().last()["message"].toString(), "after the alert");
        QCOMPARE(m_sim.messages().last()["user"].toString(), "Ann.Smith");
    }

    // A 20 ms page timer makes the timeout come quickly on a page that never finishes; no key is
    // sent, and the status and the stamp are left as they were.
    void startPageNeverCompletes_pageTimeout_savedStatusBack()
    {
        window().pageTimer().setInterval(20);
        QSignalSpy keys(window().keySender(), &KeySender::keysSent);
        QCOMPARE(forward(exampleScript(m_sim.http("/hang")), "never"), "Page Timeout");
        QCOMPARE(window().pageWatch().PageRetrieveTimeOut, 61);
        QVERIFY(keys.isEmpty());
        QCOMPARE(window().statusText(), kSavedStatus);
        QCOMPARE(window().entries()[1][Forwarded], "Not Yet");
        verifyWindowBackToNormal();
    }

    // The simulator's self-signed certificate raises a security problem that is declined, so the
    // handshake fails, no request is made, and the result is a page timeout.
    void certificateProblem_isDeclined_pageTimeout()
    {
        window().pageTimer().setInterval(20);
        QSignalSpy problems(window().browser(), &BrowserHost::securityProblem);
        QSignalSpy keys(window().keySender(), &KeySender::keysSent);
        QCOMPARE(forward(exampleScript(m_sim.https("/logon")), "never"), "Page Timeout");
        QVERIFY(!problems.isEmpty());
        QVERIFY(keys.isEmpty());
        // The handshake was refused, so no page was asked for.
        QVERIFY(m_sim.takeRequests().isEmpty());
        QCOMPARE(window().entries()[1][Forwarded], "Not Yet");
        verifyWindowBackToNormal();
    }

    // With the defaults set in init, keysBefore is 9 + 9 + 15 + 4 = 37, so the stop comes at the
    // 42nd key, the fifth of the message; the value is still typed to its end but never submitted.
    void stopWhileTyping_valueTypedToItsEnd_userAbort()
    {
        const QString message = "A message long enough to be stopped in the middle of typing it";
        const qsizetype before = m_sim.messages().size();
        // Keys before the message: the user name, Tab, the password, Enter, Tab, the number, Tab.
        const qsizetype keysBefore = appSettings().UserName.size() + appSettings().Password.size() +
                                     appSettings().Destination.size() + 4;
        int sent = 0;
        QMetaObject::Connection stop = connect(window().keySender(), &KeySender::keysSent, this, [&] {
            if (++sent == keysBefore + 5)
                window().service().StopTextingService();
        });
        const QString result = forward(exampleScript(m_sim.http("/logon")), message);
        disconnect(stop);
        QCOMPARE(result, "User Abort");
        QCOMPARE(window().statusText(), "Status: Stopped");
        QVERIFY(!window().service().runState().StopRequested);
        // Every key of the message was sent even though the stop was asked for in the middle of
        // it.
        QCOMPARE(sent, keysBefore + message.size());
        QCOMPARE(pageValue("document.forms[0].message.value"), message);
        QCOMPARE(m_sim.messages().size(), before);
        QCOMPARE(window().entries()[1][Forwarded], "Not Yet");
        verifyWindowBackToNormal();
        // Starts the service again, which this case stopped, so later cases can forward.
        window().service().StartTextingService();
    }

    // Kills the page's renderer process the first time the logon page completes; the forwarding
    // fails, the window recovers, and the next forwarding succeeds.
    void rendererDies_browserFailure_thenTheNextForwardingWorks()
    {
        bool killed = false;
        QMetaObject::Connection kill =
            connect(window().browser(), &BrowserHost::pageComplete, this, [&](const QUrl& address, bool) {
                const qint64 pid = window().browser()->view()->page()->renderProcessPid();
                if (!killed && address.path() == u"/logon" && pid > 0) {
                    killed = true;
                    ::kill(pid_t(pid), SIGKILL);
                }
            });
        QSignalSpy gone(window().browser(), &BrowserHost::rendererGone);
        const QString result = forward(exampleScript(m_sim.http("/logon")), "lost");
        disconnect(kill);
        QCOMPARE(result, "Browser Failure");
        QCOMPARE(gone.size(), 1);
        QCOMPARE(window().statusText(), kSavedStatus);
        QCOMPARE(window().entries()[1][Forwarded], "Not Yet");
        verifyWindowBackToNormal();

        QCOMPARE(forward(exampleScript(m_sim.http("/logon")), "found again"), "Suceeded");
        QCOMPARE(m_sim.messages().last()["message"].toString(), "found again");
    }

    // A minimised window is shown while it sends, checked when the page completes, and is
    // minimised again afterwards.
    void minimizedWindow_shownWhileSending_minimizedAgain()
    {
        window().showMinimized();
        QTRY_VERIFY(window().isMinimized());
        bool minimizedWhileSending = true;
        QMetaObject::Connection watch = connect(window().browser(), &BrowserHost::pageComplete, this,
                                                [&] { minimizedWhileSending = window().isMinimized(); });
        QCOMPARE(forward({"[Provider]", m_sim.http("/logon")}, "unused"), "Suceeded");
        disconnect(watch);
        QVERIFY(!minimizedWhileSending);
        QTRY_VERIFY(window().isMinimized());
        // Minimised again, the window shows the status put back as its caption.
        QCOMPARE(window().windowTitle(), kSavedStatus);
        // Shown normally again so later cases run with the window on screen.
        window().showNormal();
        QTRY_VERIFY(!window().isMinimized());
    }
};

// Builds the test program's main(), with the QApplication that the browser and the window need.
QTEST_MAIN(TestForwardMessage)
#include "tst_forward_message.moc"
