#include "forwarding/script_interpreter.h"

#include "common/clock.h"
#include "common/login_address.h"
#include "common/run_state.h"
#include "common/settings.h"
#include "forwarding/provider_scripts.h"
#include "model/date_text.h"
#include "model/entry.h"

#include "common/wait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocale>
#include <QThread>
#include <QTimer>

namespace {

const QString kStatusForwarding = QStringLiteral("Status: Forwarding");
const QString kStatusLoading = QStringLiteral("Status: Loading...");
const QString kStatusPageLoaded = QStringLiteral("Status: Page Loaded");
const QString kStatusStopped = QStringLiteral("Status: Stopped");
const QString kBlankPage = QStringLiteral("about:blank");

// Progress bar positions, in tenths of its maximum (100).
constexpr int kProgressStartPage = 60;
constexpr int kProgressUserName = 70;
constexpr int kProgressPassword = 80;
constexpr int kProgressDestination = 90;
constexpr int kProgressMessage = 100;

// Ends the play-back early with one of the fixed results.
struct Ending
{
    QString result;
};

} // namespace

void ForwardingWindow::processEvents()
{
    handleEventsOnce(100);
}

void ForwardingWindow::pause(int ms, const RunState* stop)
{
    pauseFor(ms, stop);
}

void ForwardingWindow::sleep(int ms)
{
    QThread::msleep(static_cast<unsigned long>(ms));
}

bool ForwardingWindow::waitUntil(const std::function<bool()>& done, int ms)
{
    return waitFor(done, QDeadlineTimer(qMax(ms, 0), Qt::PreciseTimer)) == WaitEnd::Done;
}

ScriptInterpreter::ScriptInterpreter(ForwardingWindow& window, ForwardingBrowser& browser, const Clock& clock,
                                     const Settings& settings, RunState& stop)
    : m_window(window), m_browser(browser), m_clock(clock), m_settings(settings), m_run(stop)
{}

QString ScriptInterpreter::ForwardMessage(const QString& scriptPath, const QString& message, int forwardedRow)
{
    QElapsedTimer total;
    total.start();
    m_timings = {};
    m_run.Activity = ActivityForward;
    m_window.setEntryButtonsEnabled(false);

    QString result;
    bool sent = false;
    m_savedStatus = m_window.statusText();
    try {
        m_window.setStatusText(kStatusForwarding);
        m_wasMinimized = false;
        if (m_window.isMinimized()) {
            m_window.showNormal();
            m_wasMinimized = true;
        } else {
            m_window.showNormalCaption();
        }

        // The script is read whole now; lines are played from this copy.
        QString error;
        const std::optional<QString> text = readScriptText(scriptPath, &error);
        if (!text)
            throw ForwardingFailure{error};
        ScriptPlayback playback(*text);
        // The script decides where the user's name and password are typed: nowhere but a provider's https
        // page (or a page of this machine's own), and nothing is sent anywhere else.
        if (!startAddressRefusal(playback.startAddress()).isEmpty())
            throw ForwardingFailure{startAddressRefused()};

        m_browser.flushCredentials();
        m_window.showSendingArea();
        m_browser.navigate(kBlankPage);
        m_browser.navigate(playback.startAddress());

        awaitPage(false);
        settle(true);
        m_window.setProgress(kProgressStartPage);

        const Settings& settings = m_settings;
        while (playback.hasMore()) {
            endOnStopRequest();
            switch (playback.next()) {
            case ScriptCommand::None:
                break;
            case ScriptCommand::UserName:
                typeValue(settings.UserName, kProgressUserName);
                break;
            case ScriptCommand::Password:
                typeValue(settings.Password, kProgressPassword);
                break;
            case ScriptCommand::Destination:
                typeValue(settings.Destination, kProgressDestination);
                break;
            case ScriptCommand::Message:
                typeValue(message, kProgressMessage);
                break;
            case ScriptCommand::Pause:
                settle(true);
                break;
            case ScriptCommand::Tab:
                pressKey(ScriptKey::Tab);
                break;
            case ScriptCommand::Return:
                pressReturn();
                break;
            case ScriptCommand::Submit: {
                // Cleared before the key, not after: a page that is quick enough to finish while the key is
                // still being delivered is the page this key asked for, and must not be missed.
                PageWatch& watch = m_window.pageWatch();
                watch.PageLoaded = false;
                watch.PageFailed = false;
                pressKey(ScriptKey::Enter);
                awaitPage(true, true);
                m_window.setStatusText(kStatusPageLoaded);
                settle(false);
                break;
            }
            }
        }
        result = succeeded();
        sent = true;
    } catch (const Ending& ending) {
        result = ending.result;
    } catch (const ForwardingFailure& failure) {
        result = failure.browserGone ? browserFailure() : failure.description;
    }

    cleanUp();
    m_window.setStatusText(result == userAbort() ? kStatusStopped : m_savedStatus);
    if (sent && forwardedRow >= 0)
        m_window.setEntryField(forwardedRow, Forwarded, generalDateText(m_clock.now(), QLocale::system()));
    m_window.setEntryButtonsEnabled(true);
    restoreWindow();
    m_run.Activity = ActivityIdle;
    m_timings.totalMs = total.elapsed();
    return result;
}

void ScriptInterpreter::endOnStopRequest()
{
    if (m_run.takeStopRequest())
        throw Ending{userAbort()};
}

void ScriptInterpreter::pressReturn()
{
    // Enter may send a form, and then the rest of the script belongs on the page that comes; or the page may
    // handle the key itself, and then no page comes. The browser tells that a page began to load only a
    // moment after the key, so the key counts as one that sets off no page only when no load has begun
    // within a short grace period. A page that does begin is waited for like any other: it must come within
    // the page time-out, or nothing more of the script is played and nothing is called sent.
    PageWatch& watch = m_window.pageWatch();
    watch.PageLoaded = false;
    watch.PageFailed = false;
    pressKey(ScriptKey::Enter);
    const bool loadBegan = m_window.waitUntil(
        [&] { return watch.PageLoaded || m_run.StopRequested || m_browser.readyState() == 1; },
        kLoadStartGraceMs);
    endOnStopRequest();
    if (loadBegan)
        awaitPage(true, true);
    settle(true);
    m_window.setStatusText(kStatusPageLoaded);
}

void ScriptInterpreter::awaitPage(bool stopServiceTick, bool pageMayHaveLoaded)
{
    switch (waitForPage(stopServiceTick, pageMayHaveLoaded)) {
    case PageEnd::Stopped:
        throw Ending{userAbort()};
    case PageEnd::TimedOut:
        throw Ending{pageTimeout()};
    case PageEnd::Failed:
        throw Ending{pageFailure()};
    case PageEnd::Loaded:
        break;
    }
}

ScriptInterpreter::PageEnd ScriptInterpreter::waitForPage(bool stopServiceTick, bool pageMayHaveLoaded)
{
    PageWatch& watch = m_window.pageWatch();
    watch.PageRetrieveTimeOut = 0;
    if (!pageMayHaveLoaded) {
        watch.PageLoaded = false;
        watch.PageFailed = false;
    }
    m_window.setPageTimerRunning(true);
    const QDeadlineTimer limit(kPageWaitLimitMs);
    while (!watch.PageLoaded) {
        m_window.setStatusText(kStatusLoading);
        if (m_run.takeStopRequest())
            return PageEnd::Stopped;
        if (watch.PageRetrieveTimeOut > kPageTimeOutTicks || limit.hasExpired())
            return PageEnd::TimedOut;
        // The service tick must not start another forwarding while this one waits.
        if (stopServiceTick)
            m_window.stopServiceTick();
        m_window.processEvents();
    }
    m_window.setPageTimerRunning(false);
    return watch.PageFailed ? PageEnd::Failed : PageEnd::Loaded;
}

void ScriptInterpreter::settle(bool processingEvents)
{
    QElapsedTimer elapsed;
    elapsed.start();
    if (processingEvents)
        m_window.pause(kSettleMs, &m_run);
    else
        m_window.sleep(kSettleMs);
    m_timings.mandatedWaitMs += elapsed.elapsed();
    ++m_timings.mandatedWaits;
}

void ScriptInterpreter::typeValue(const QString& text, int progress)
{
    QElapsedTimer elapsed;
    elapsed.start();
    m_browser.TypeValue(text);
    m_timings.typingMs += elapsed.elapsed();
    m_timings.typedCharacters += int(textCharacters(text).size());
    m_window.setProgress(progress);
}

void ScriptInterpreter::pressKey(ScriptKey key)
{
    QElapsedTimer elapsed;
    elapsed.start();
    m_browser.PressKey(key);
    m_timings.typingMs += elapsed.elapsed();
}

void ScriptInterpreter::cleanUp()
{
    m_window.setPageTimerRunning(false);
    // A browser that is gone cannot be stopped; the rest of the clean-up still runs.
    try {
        m_browser.stopLoading();
    } catch (const ForwardingFailure&) {
    }
    m_window.stopSendingTimers();
    m_window.showEntryList();
}

void ScriptInterpreter::restoreWindow()
{
    if (m_wasMinimized) {
        m_window.showMinimized();
        m_wasMinimized = false;
    }
}
