/*
 * Runs ScriptInterpreter::ForwardMessage against a fake browser and a fake main window that log
 * every call into one list, so each test compares the exact order of what the forwarding does. The
 * event loop is simulated: each processEvents call is one pass, which counts a Timer2 tick into
 * PageRetrieveTimeOut while that timer runs, moves the fake page load on by one step and runs an
 * optional hook. Hooks and fields on the fakes set when pages begin, finish, fail or never finish,
 * and when a stop is requested. Settings and the shared RunState are reset before each test, and
 * every test checks the result text, the entry stamps and that the activity ends idle.
 */
#include "common/run_state.h"
#include "common/settings.h"
#include "forwarding/script_interpreter.h"
#include "model/date_text.h"
#include "model/entry.h"
#include "schedule/due_slots.h"
#include "support/fixed_clock.h"
#include "support/test_settings.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <optional>

namespace {

// The list row of the entry whose due slot is forwarded.
constexpr int kDueRow = 1;

// The run state the texting service hands to the jobs it starts.
RunState& runState()
{
    // A function-local static, so every interpreter in the run shares one state, and init resets
    // it by assignment.
    static RunState state;
    return state;
}

// A browser whose pages finish after a set number of event-loop passes. Like the real one, it may tell that
// Enter set off a page only some passes after the key.
class FakeBrowser final : public ForwardingBrowser
{
public:
    // Keeps references to the window's log and PageWatch; FakeWindow declares both before its
    // browser, so they exist when the browser is built.
    FakeBrowser(QStringList& log, PageWatch& watch) : m_log(log), m_watch(watch) {}

    void navigate(const QString& address) override
    {
        m_log << "navigate " + address;
        // about:blank starts no load, so only the start page counts as the first page.
        if (address != u"about:blank")
            beginLoad();
    }
    void stopLoading() override
    {
        m_log << "stop";
        // Loading is cleared before the throw, so a failing stop still leaves no load running.
        m_loading = false;
        if (failOnStop)
            throw ForwardingFailure{"the browser is gone", true};
    }
    int readyState() override { return m_loading ? 1 : 4; }
    void TypeValue(const QString& text) override
    {
        m_log << "type " + text;
        // The hook runs before any failure is thrown, so it sees the value even when typing then
        // fails.
        if (onType)
            onType(text);
        if (failOnType)
            throw *failOnType;
    }
    void PressKey(ScriptKey key) override
    {
        m_log << (key == ScriptKey::Tab ? "key Tab" : "key Enter");
        // The page is finished without a load ever beginning, so PageLoaded is already true when
        // the key returns and no pass is needed.
        if (key == ScriptKey::Enter && pageWithinTheKey) {
            // A quick page: begun and finished while the key was still being delivered.
            finishPage();
            return;
        }
        // 0 begins the load at once, a positive count is counted down in pass(), and -1 leaves
        // Enter with no page.
        if (key == ScriptKey::Enter && enterLoadsAfterPasses >= 0) {
            m_loadBeginsIn = enterLoadsAfterPasses;
            if (m_loadBeginsIn == 0)
                beginLoad();
        }
    }
    qint16 flushCredentials() override
    {
        m_log << "flush";
        return 1;
    }

    // One pass of the event loop.
    void pass()
    {
        // A pending load start is handled before page progress, so a page finishes no earlier than
        // the pass after its load began. With loadAfterPasses 1, beginLoad sets the count to 1 and
        // the next pass takes it to 0 and finishes the page. With 0 the count is already 0,
        // nothing is decremented and the load never ends.
        if (m_loadBeginsIn > 0) {
            if (--m_loadBeginsIn == 0)
                beginLoad();
        } else if (m_loading && m_pendingLoad > 0 && --m_pendingLoad == 0) {
            m_loading = false;
            finishPage();
        }
    }

    void finishPage()
    {
        ++pagesLoaded;
        m_watch.PageLoaded = true;
        // Pages are counted from 1, so failingPage 0 never matches and no page fails.
        m_watch.PageFailed = pagesLoaded == failingPage;
    }

    int loadAfterPasses = 1; // passes from a load's start to its page; 0: pages never finish
    // Passes from Enter until the browser reports that a page began to load; -1: Enter sets off no page.
    int enterLoadsAfterPasses = 0;
    int pagesLoaded = 0;
    // The page (counted from 1) that ends in an error; 0: none does.
    int failingPage = 0;
    bool pageWithinTheKey = false;
    bool failOnStop = false;
    std::optional<ForwardingFailure> failOnType;
    std::function<void(const QString&)> onType;

private:
    void beginLoad()
    {
        m_loading = true;
        m_pendingLoad = loadAfterPasses;
    }

    QStringList& m_log;
    PageWatch& m_watch;
    bool m_loading = false;
    int m_loadBeginsIn = 0;
    int m_pendingLoad = 0;
};

// A main window that logs what the forwarding does to it. Every event-loop pass is one tick of Timer2 while it
// runs, and a tenth of a second of a bounded wait.
class FakeWindow final : public ForwardingWindow
{
public:
    QStringList log;
    PageWatch watch;
    FakeBrowser browser{log, watch};
    QString status = "Status: Monitoring..";
    bool minimized = false;
    bool timer2 = false;
    int passes = 0;
    int serviceTickStops = 0;
    // Each setEntryField call is kept as row, field and text, so a test can tell whether the due
    // row was stamped.
    QList<std::tuple<int, int, QString>> fields;
    std::function<void()> onPass;
    // Holds the Activity seen on the most recent pass; -1 means no pass ever ran.
    int activityDuringPass = -1;

    QString statusText() const override { return status; }
    void setStatusText(const QString& text) override
    {
        // An unchanged status is not logged, so the log shows only real changes of the status
        // text.
        if (text != status)
            log << "status " + text;
        status = text;
    }
    void setProgress(int value) override { log << "progress " + QString::number(value); }
    void setEntryButtonsEnabled(bool enabled) override { log << (enabled ? "buttons on" : "buttons off"); }
    bool isMinimized() const override { return minimized; }
    void showNormal() override
    {
        minimized = false;
        log << "normal";
    }
    void showMinimized() override
    {
        minimized = true;
        log << "minimized";
    }
    void showNormalCaption() override { log << "caption"; }
    void showSendingArea() override { log << "sending area"; }
    void stopSendingTimers() override { log << "sending timers off"; }
    void showEntryList() override { log << "entry list"; }
    void setPageTimerRunning(bool running) override
    {
        // As with the status, only a change of the timer's state is logged.
        if (running != timer2)
            log << (running ? "timer2 on" : "timer2 off");
        timer2 = running;
    }
    void stopServiceTick() override { ++serviceTickStops; }
    PageWatch& pageWatch() override { return watch; }
    void setEntryField(int row, int field, const QString& text) override { fields.append({row, field, text}); }
    static constexpr int kPassMs = 100;
    // A wait that never ends would hang the test: it is cut short as a failure of its own.
    static constexpr int kEndlessWait = 100000;

    void processEvents() override
    {
        // 100000 passes is 10000 simulated seconds, far beyond any wait the forwarding sets.
        if (++passes > kEndlessWait)
            throw ForwardingFailure{"endless wait"};
        activityDuringPass = runState().Activity;
        // One Timer2 tick per pass while the timer runs; the timeout cases expect the count to
        // stop at 61.
        if (timer2)
            ++watch.PageRetrieveTimeOut;
        browser.pass();
        if (onPass)
            onPass();
    }
    // Pause and sleep only log their length and run no pass, so these log lines are their only
    // trace.
    void pause(int ms, const RunState*) override { log << "pause " + QString::number(ms); }
    void sleep(int ms) override { log << "sleep " + QString::number(ms); }
    bool waitUntil(const std::function<bool()>& done, int ms) override
    {
        // One pass for each 100 ms of the wait, with done checked after each one: a 1000 ms wait
        // runs at most 10 passes. The final check after the loop also answers a wait of 0 ms,
        // which runs no pass.
        for (int waited = 0; waited < ms; waited += kPassMs) {
            processEvents();
            if (done())
                return true;
        }
        return done();
    }

    // Keeps only the pause and sleep lines, in order, for comparing waits alone.
    QStringList waits() const { return log.filter(QRegularExpression("^(pause|sleep) ")); }
};

QString crlf(const QStringList& lines)
{
    return lines.join("\r\n") + "\r\n";
}

// A logon page and then a message page: the start page, user name and password submitted, then
// destination and message submitted. The closing "Comment" line plays nothing.
const QStringList kExample{"[Provider]", "https://sms.example/logon",
                           "[UserName]", "VK_TAB",
                           "[Password]", "VK_SUBMIT",
                           "VK_TAB",     "[Destination]",
                           "VK_TAB",     "[Message]",
                           "PAUSE",      "VK_SUBMIT",
                           "Comment"};

} // namespace

class TestScriptInterpreter : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // A fixed clock makes the stamp text the same on every run.
    FixedClock m_clock{QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9))};

    // Every call writes the same file, truncated, so each test plays only its own lines; an empty
    // path comes back if the file cannot be opened.
    QString script(const QStringList& lines)
    {
        const QString path = m_dir.filePath("SMS Test Logon Script.txt");
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return {};
        file.write(crlf(lines).toUtf8());
        return path;
    }

    QString forward(FakeWindow& window, const QStringList& lines, const QString& message = "Hi")
    {
        // A new interpreter for each forwarding, over the window's own browser and the shared run
        // state.
        ScriptInterpreter interpreter(window, window.browser, m_clock, appSettings(), runState());
        return interpreter.ForwardMessage(script(lines), message, kDueRow);
    }

private slots:
    void init()
    {
        appSettings() = Settings{};
        appSettings().UserName = "Ann";
        appSettings().Password = "pw";
        appSettings().Destination = "021";
        // The stop request and activity are reset too, so a stop left by an abort test cannot end
        // the next one.
        runState() = RunState{};
    }

    void exampleScript_playsEveryStepInOrder_andStampsForwarded()
    {
        FakeWindow window;
        QCOMPARE(forward(window, kExample), "Suceeded");
        // Because unchanged statuses are not logged, "Status: Loading..." shows after the start
        // page and after the second VK_SUBMIT but not after the first, when the status still reads
        // "Loading...". Progress moves from 60 to 100 as each value is typed. The PAUSE after the
        // first VK_SUBMIT is not played, and each submit is followed by "sleep 1000". At the end
        // the browser stops and the window returns to the entry list with its saved status.
        const QStringList expected{"buttons off",
                                   "status Status: Forwarding",
                                   "caption",
                                   "flush",
                                   "sending area",
                                   "navigate about:blank",
                                   "navigate https://sms.example/logon",
                                   "timer2 on",
                                   "status Status: Loading...",
                                   "timer2 off",
                                   "pause 1000",
                                   "progress 60",
                                   "type Ann",
                                   "progress 70",
                                   "key Tab",
                                   "type pw",
                                   "progress 80",
                                   "key Enter",
                                   "timer2 on",
                                   "timer2 off",
                                   "status Status: Page Loaded",
                                   "sleep 1000",
                                   "key Tab",
                                   "type 021",
                                   "progress 90",
                                   "key Tab",
                                   "type Hi",
                                   "progress 100",
                                   "pause 1000",
                                   "key Enter",
                                   "timer2 on",
                                   "status Status: Loading...",
                                   "timer2 off",
                                   "status Status: Page Loaded",
                                   "sleep 1000",
                                   "stop",
                                   "sending timers off",
                                   "entry list",
                                   "status Status: Monitoring..",
                                   "buttons on"};
        QCOMPARE(window.log, expected);
        QCOMPARE(window.fields.size(), 1);
        // Exactly one stamp: the due row, the Forwarded field, and the clock's time as general
        // date text in the system locale.
        QCOMPARE(window.fields[0],
                 std::make_tuple(1, int(Forwarded), generalDateText(m_clock.now(), QLocale::system())));
        // The activity reads ActivityForward while passes run and ActivityIdle once forwarding has
        // ended.
        QCOMPARE(window.activityDuringPass, int(ActivityForward));
        QCOMPARE(runState().Activity, int(ActivityIdle));
        QVERIFY(window.serviceTickStops >= 2); // the submit waits keep the service tick off
    }

    // The start page always gets one settle pause. A VK_SUBMIT brings a one-second sleep and
    // swallows the PAUSE after it, a VK_RETURN brings its own one-second pause, and any other
    // PAUSE waits one second.
    void pauseRules_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("waits");
        const QStringList head{"[Provider]", "https://a/"};
        QTest::newRow("header only: the start page's settle pause") << head << QStringList{"pause 1000"};
        QTest::newRow("PAUSE right after the start page does nothing")
            << head + QStringList{"PAUSE"} << QStringList{"pause 1000"};
        QTest::newRow("PAUSE after VK_SUBMIT does nothing")
            << head + QStringList{"VK_SUBMIT", "PAUSE"} << QStringList{"pause 1000", "sleep 1000"};
        QTest::newRow("PAUSE after [Message] waits one second")
            << head + QStringList{"[Message]", "PAUSE"} << QStringList{"pause 1000", "pause 1000"};
        QTest::newRow("two PAUSEs after VK_TAB wait two seconds")
            << head + QStringList{"VK_TAB", "PAUSE", "PAUSE"}
            << QStringList{"pause 1000", "pause 1000", "pause 1000"};
        QTest::newRow("VK_RETURN pauses one second, handling events")
            << head + QStringList{"VK_RETURN"} << QStringList{"pause 1000", "pause 1000"};
    }
    void pauseRules()
    {
        QFETCH(QStringList, lines);
        QFETCH(QStringList, waits);
        FakeWindow window;
        QCOMPARE(forward(window, lines), "Suceeded");
        QCOMPARE(window.waits(), waits);
    }

    // The wait for the page Enter sets off still catches a load reported up to 10 passes after the
    // key. When the key starts no load, the message goes into the page already shown. A page that
    // never finishes ends in "Page Timeout".
    void vkReturn_waitsForThePageTheKeySetsOff_data()
    {
        QTest::addColumn<int>("loadReportedAfter"); // passes after the key; -1: no page
        QTest::addColumn<int>("pageAfter");         // passes after the load began; 0: never
        QTest::addColumn<QString>("result");
        QTest::newRow("load reported with the key") << 0 << 3 << "Suceeded";
        QTest::newRow("load reported a moment after the key") << 3 << 3 << "Suceeded";
        QTest::newRow("load reported at the end of the grace period") << 10 << 2 << "Suceeded";
        QTest::newRow("the key sets off no page") << -1 << 1 << "Suceeded";
        QTest::newRow("the page never completes") << 0 << 0 << "Page Timeout";
        QTest::newRow("reported late, and the page never completes") << 3 << 0 << "Page Timeout";
    }
    void vkReturn_waitsForThePageTheKeySetsOff()
    {
        QFETCH(int, loadReportedAfter);
        QFETCH(int, pageAfter);
        QFETCH(QString, result);
        FakeWindow window;
        window.browser.enterLoadsAfterPasses = loadReportedAfter;
        int pagesWhenTyped = -1;
        window.browser.onType = [&](const QString&) { pagesWhenTyped = window.browser.pagesLoaded; };
        // From the first finished page on, pages take pageAfter passes, so only the page set off
        // by the key uses it; 0 makes that page never finish.
        window.onPass = [&] {
            if (window.browser.pagesLoaded == 1)
                window.browser.loadAfterPasses = pageAfter;
        };
        QCOMPARE(forward(window, {"[Provider]", "https://a/", "VK_RETURN", "[Message]"}), result);

        const QStringList afterKey = window.log.mid(window.log.indexOf("key Enter"));
        if (result == u"Suceeded") {
            // The message goes into the page that the key set off, after its settle pause.
            QCOMPARE(pagesWhenTyped, loadReportedAfter < 0 ? 1 : 2);
            const QStringList settled{"pause 1000", "status Status: Page Loaded", "type Hi"};
            const QStringList expected =
                QStringList{"key Enter"} +
                (loadReportedAfter < 0 ? QStringList{} : QStringList{"timer2 on", "timer2 off"}) + settled;
            QCOMPARE(afterKey.mid(0, expected.size()), expected);
            QCOMPARE(window.fields.size(), 1);
        } else {
            QCOMPARE(pagesWhenTyped, -1);
            // The timeout comes on the 61st Timer2 tick, so nothing is typed and no settle pause
            // follows the key.
            QCOMPARE(window.watch.PageRetrieveTimeOut, 61);
            QVERIFY(!afterKey.contains("pause 1000"));
            QVERIFY(window.fields.isEmpty());
            QCOMPARE(window.status, "Status: Monitoring..");
        }
        QVERIFY(!window.timer2);
        QCOMPARE(runState().Activity, int(ActivityIdle));
    }

    void pageTimeout_on61stTick_savedStatusBack_noStamp_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<int>("pagesThatLoad");
        QTest::newRow("start page never completes")
            << QStringList{"[Provider]", "https://a/", "[Message]"} << 0;
        QTest::newRow("page after VK_SUBMIT never completes")
            << QStringList{"[Provider]", "https://a/", "VK_SUBMIT", "[Message]"} << 1;
        QTest::newRow("page after VK_RETURN never completes")
            << QStringList{"[Provider]", "https://a/", "VK_RETURN", "[Message]"} << 1;
    }
    // Once pagesThatLoad pages have finished, the hook makes later loads never finish; 0 stops the
    // start page from finishing at all. Whichever page times out, the saved status returns, no
    // stamp is made and the minimized window is minimized again last.
    void pageTimeout_on61stTick_savedStatusBack_noStamp()
    {
        QFETCH(QStringList, lines);
        QFETCH(int, pagesThatLoad);
        FakeWindow window;
        window.minimized = true;
        int loads = 0;
        window.onPass = [&] {
            // The hook counts passes while PageLoaded is true rather than pages, which is enough
            // here because pagesThatLoad is 0 or 1.
            if (window.watch.PageLoaded && ++loads >= pagesThatLoad)
                window.browser.loadAfterPasses = 0;
        };
        if (pagesThatLoad == 0)
            window.browser.loadAfterPasses = 0;
        QCOMPARE(forward(window, lines), "Page Timeout");
        QCOMPARE(window.watch.PageRetrieveTimeOut, 61);
        QVERIFY(!window.log.contains("type Hi"));
        QVERIFY(!window.timer2);
        QCOMPARE(window.status, "Status: Monitoring..");
        QVERIFY(window.fields.isEmpty());
        QCOMPARE(window.log.mid(window.log.size() - 6),
                 (QStringList{"stop", "sending timers off", "entry list", "status Status: Monitoring..",
                              "buttons on", "minimized"}));
        QVERIFY(window.minimized);
        QCOMPARE(runState().Activity, int(ActivityIdle));
    }

    // A page that comes back as an error (a dropped connection, the server's error page) is no page the
    // script can go on with, and the message was not sent.
    void failedPage_endsWithPageLoadFailure_noStamp_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<int>("failingPage");
        QTest::newRow("the start page") << kExample << 1;
        QTest::newRow("the page after the logon's VK_SUBMIT") << kExample << 2;
        QTest::newRow("the page after the message's VK_SUBMIT") << kExample << 3;
        QTest::newRow("the page after a VK_RETURN")
            << QStringList{"[Provider]", "https://a/", "[Message]", "VK_RETURN"} << 2;
    }
    // With kExample, page 1 is the start page, 2 follows the logon's VK_SUBMIT and 3 the
    // message's; a page count equal to failingPage shows that forwarding stopped at the failed
    // page.
    void failedPage_endsWithPageLoadFailure_noStamp()
    {
        QFETCH(QStringList, lines);
        QFETCH(int, failingPage);
        FakeWindow window;
        window.browser.failingPage = failingPage;
        QCOMPARE(forward(window, lines), "Page Load Failure");
        QCOMPARE(window.browser.pagesLoaded, failingPage);
        QVERIFY(window.fields.isEmpty());
        QCOMPARE(window.status, "Status: Monitoring..");
        QVERIFY(!window.timer2);
        QCOMPARE(runState().Activity, int(ActivityIdle));
    }

    // The page finishes inside the key press, before any wait starts, and the interpreter must
    // still count it as loaded; fewer than 5 ticks shows it did not wait out the timeout.
    void submitsPageFinishedWithinTheKey_isNotMissed()
    {
        FakeWindow window;
        window.browser.pageWithinTheKey = true;
        QCOMPARE(forward(window, kExample), "Suceeded");
        QCOMPARE(window.browser.pagesLoaded, 3);
        QVERIFY(window.watch.PageRetrieveTimeOut < 5);
        QCOMPARE(window.fields.size(), 1);
    }

    void stopRequest_endsWithUserAbort_data()
    {
        QTest::addColumn<QString>("when");
        QTest::newRow("during the start-page wait") << "start";
        QTest::newRow("while a value is typed") << "typing";
        QTest::newRow("during the VK_SUBMIT wait") << "submit";
        QTest::newRow("during the wait for the page of a VK_RETURN") << "return";
        QTest::newRow("while a VK_RETURN's page is yet to be reported") << "return, unreported";
    }
    // Each case sets the stop at a different point. "start": the start page never finishes and the
    // stop comes on pass 5. "typing": the stop is set while the password is typed. "return,
    // unreported": the load starts only 50 passes after Enter, and the stop comes on pass 4.
    // Otherwise, pages stop finishing once the password is typed, and the stop comes on pass 7,
    // during the wait for the key's page.
    void stopRequest_endsWithUserAbort()
    {
        QFETCH(QString, when);
        FakeWindow window;
        if (when == u"start") {
            window.browser.loadAfterPasses = 0;
            window.onPass = [&] { runState().StopRequested = window.passes == 5; };
        } else if (when == u"typing") {
            window.browser.onType = [](const QString& text) { runState().StopRequested = text == u"pw"; };
        } else if (when == u"return, unreported") {
            window.browser.enterLoadsAfterPasses = 50;
            window.onPass = [&] { runState().StopRequested = window.passes == 4; };
        } else {
            window.browser.onType = [&](const QString& text) {
                if (text == u"pw")
                    window.browser.loadAfterPasses = 0;
            };
            window.onPass = [&] { runState().StopRequested = window.passes == 7; };
        }
        const QString key = when.startsWith(u"return") ? "VK_RETURN" : "VK_SUBMIT";
        QCOMPARE(forward(window, {"[Provider]", "https://a/", "[UserName]", "[Password]", key, "[Message]"}),
                 "User Abort");
        // The interpreter clears the stop request it acted on, so the next forwarding is not
        // stopped at once.
        QVERIFY(!runState().StopRequested);
        QCOMPARE(window.status, "Status: Stopped");
        QVERIFY(window.fields.isEmpty());
        QVERIFY(!window.log.contains("type Hi"));
        if (when == u"typing") {
            // The value is typed to its end; the next line is not played.
            QCOMPARE(window.log.mid(window.log.indexOf("type pw"), 3),
                     (QStringList{"type pw", "progress 80", "stop"}));
            QVERIFY(!window.log.contains("key Enter"));
        }
        QVERIFY(window.log.contains("buttons on"));
        QVERIFY(window.log.contains("entry list"));
    }

    void failures_endWithTheirDescription_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("result");
        QTest::newRow("script cannot be read") << "missing"
                                               << "";
        QTest::newRow("browser gone") << "gone"
                                      << "Browser Failure";
        QTest::newRow("key sending fails") << "keys"
                                           << "Unknown key name {F13}";
        QTest::newRow("browser gone, and stopping it fails too") << "gone, stop fails"
                                                                 << "Browser Failure";
    }
    // When the failure's second value is true, the result is "Browser Failure" whatever its text;
    // when it is false, the failure's own text is the result. A script that cannot be read gives
    // QFile's error text and never shows the sending area. Even when stopping the browser also
    // throws, the window is put back the same way.
    void failures_endWithTheirDescription()
    {
        QFETCH(QString, failure);
        QFETCH(QString, result);
        FakeWindow window;
        window.minimized = true;
        if (failure.startsWith(u"gone"))
            window.browser.failOnType = ForwardingFailure{"The browser is no longer available", true};
        if (failure == u"keys")
            window.browser.failOnType = ForwardingFailure{"Unknown key name {F13}", false};
        window.browser.failOnStop = failure.endsWith(u"stop fails");
        ScriptInterpreter interpreter(window, window.browser, m_clock, appSettings(), runState());
        const QString path = failure == u"missing"
                                 ? m_dir.filePath("SMS Missing Logon Script.txt")
                                 : script({"[Provider]", "https://a/", "[Message]", "VK_TAB"});
        const QString got = interpreter.ForwardMessage(path, "Hi", kDueRow);
        if (failure == u"missing") {
            QFile probe(path);
            QVERIFY(!probe.open(QIODevice::ReadOnly));
            QCOMPARE(got, probe.errorString());
            QVERIFY(!window.log.contains("sending area"));
        } else {
            QCOMPARE(got, result);
            QVERIFY(!window.log.contains("key Tab"));
        }
        QCOMPARE(window.status, "Status: Monitoring..");
        QVERIFY(window.fields.isEmpty());
        QVERIFY(!window.timer2);
        // Only the last five lines are compared, because "stop" comes before them when a script
        // was played and may be absent when the file could not be read.
        QCOMPARE(window.log.mid(window.log.size() - 5),
                 (QStringList{"sending timers off", "entry list", "status Status: Monitoring..", "buttons on",
                              "minimized"}));
        QCOMPARE(runState().Activity, int(ActivityIdle));
    }

    // The script decides where the password is typed: only a provider's https page, or a page of this
    // machine's own, gets it. A script without a header has no page at all and can send nothing.
    void startAddress_refusedUnlessHttpsOrLoopback_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("allowed");
        const auto headed = [](const QString& address) {
            return QStringList{"[Provider]", address,     "[UserName]", "VK_TAB",
                               "[Password]", "VK_SUBMIT", "[Message]"};
        };
        QTest::newRow("https") << headed("https://sms.example/logon") << true;
        QTest::newRow("http on loopback") << headed("http://127.0.0.1:8743/logon") << true;
        QTest::newRow("http elsewhere") << headed("http://sms.example/logon") << false;
        QTest::newRow("a data page") << headed("data:text/html,<input autofocus>") << false;
        QTest::newRow("a local file") << headed("file:///tmp/logon.html") << false;
        QTest::newRow("no header") << QStringList{"[UserName]", "[Destination]", "[Message]"} << false;
    }
    void startAddress_refusedUnlessHttpsOrLoopback()
    {
        QFETCH(QStringList, lines);
        QFETCH(bool, allowed);
        FakeWindow window;
        const QString result = forward(window, lines);
        if (allowed) {
            QCOMPARE(result, "Suceeded");
            QVERIFY(window.log.contains("type Ann"));
            return;
        }
        // A refused address ends the forwarding before any navigation, typing, key or credential
        // flush.
        QCOMPARE(result, "Start Address Refused");
        QVERIFY(window.log.filter(QRegularExpression("^(navigate|type|key|flush)")).isEmpty());
        QVERIFY(window.fields.isEmpty());
        QCOMPARE(window.status, "Status: Monitoring..");
        QCOMPARE(runState().Activity, int(ActivityIdle));
    }

    void emptyDestination_typesNothing_progressStillMoves()
    {
        appSettings().Destination.clear();
        FakeWindow window;
        QCOMPARE(forward(window, {"[Provider]", "https://a/", "[Destination]"}), "Suceeded");
        // QStringList::indexOf matches whole entries, so "type " is found only where an empty
        // value was typed; the next line shows that progress still moved to 90.
        const qsizetype typed = window.log.indexOf("type ");
        QVERIFY(typed > 0);
        QCOMPARE(window.log[typed + 1], "progress 90");
    }

    void minimizedWindow_isShownWhileSending_andMinimizedAgain()
    {
        FakeWindow window;
        window.minimized = true;
        QCOMPARE(forward(window, {"[Provider]", "https://a/"}), "Suceeded");
        // A minimized window is shown normally in place of the caption change, and is minimized
        // again as the very last step.
        QCOMPARE(window.log.mid(0, 3), (QStringList{"buttons off", "status Status: Forwarding", "normal"}));
        QVERIFY(!window.log.contains("caption"));
        QCOMPARE(window.log.last(), "minimized");
        QVERIFY(window.minimized);
    }
};

QTEST_GUILESS_MAIN(TestScriptInterpreter)
#include "tst_script_interpreter.moc"
