#pragma once

#include "common/window_interfaces.h"
#include "forwarding/send_keys.h"

#include <QString>
#include <QtGlobal>

#include <functional>

class Clock;
struct RunState;
struct Settings;

// Shared between the browser's notifications and the page waits of a forwarding.
struct PageWatch
{
    // Set when the browser reports a finished page; cleared before each page wait.
    bool PageLoaded = false;
    // Set with PageLoaded when that page ended in an error (no answer, a dropped connection, an error page
    // of the server's or the browser's): what the script waited for did not happen.
    bool PageFailed = false;
    // Seconds of the current page wait, counted by Timer2.
    qint16 PageRetrieveTimeOut = 0;
    // Set when the browser declined a certificate or an insecure connection for the page being loaded.
    bool SecurityProblemReported = false;
};

// A failure while sending: its description becomes the result. `browserGone` marks the browser that is no
// longer there ("Browser Failure").
struct ForwardingFailure
{
    QString description;
    bool browserGone = false;
};

// What a forwarding reaches of the main window: its status line and progress bar, its look while a message
// is sent, its timers and its event loop.
class ForwardingWindow : public StatusLine, public ProgressIndicator
{
public:
    // Tool bar buttons 4, 5, 7 and 8 (Refresh List, Delete Entry, the two priority buttons).
    virtual void setEntryButtonsEnabled(bool enabled) = 0;
    virtual bool isMinimized() const = 0;
    virtual void showNormal() = 0;
    virtual void showMinimized() = 0;
    virtual void showNormalCaption() = 0;
    // The entry list disabled; the browser area and then the banner in front; the banner blinking (Timer3)
    // and the security watch (Timer4) on.
    virtual void showSendingArea() = 0;
    // Timer3 and Timer4 off.
    virtual void stopSendingTimers() = 0;
    // The entry list enabled and in front again, covering the browser area and the banner.
    virtual void showEntryList() = 0;
    // Timer2, which counts PageRetrieveTimeOut.
    virtual void setPageTimerRunning(bool running) = 0;
    // Timer1, the service tick.
    virtual void stopServiceTick() = 0;
    virtual PageWatch& pageWatch() = 0;
    // A field of the entry in the given list row (0-based).
    virtual void setEntryField(int row, int field, const QString& text) = 0;

    // One pass of the event loop: handles what is pending, or sleeps until something arrives (a tenth of a
    // second at most), so that a wait never spins.
    virtual void processEvents();
    // Waits `ms` milliseconds of elapsed time, handling events meanwhile; a stop asked for on `stop` ends it
    // early (and is left for the caller to act on).
    virtual void pause(int ms, const RunState* stop);
    // Waits `ms` milliseconds without handling any event.
    virtual void sleep(int ms);
    // Handles events until `done` answers true, for `ms` milliseconds of elapsed time at most; returns what
    // `done` answered last.
    virtual bool waitUntil(const std::function<bool()>& done, int ms);
};

// What a forwarding reaches of the embedded browser. Each operation throws ForwardingFailure when it fails.
class ForwardingBrowser
{
public:
    virtual ~ForwardingBrowser() = default;
    virtual void navigate(const QString& address) = 0;
    virtual void stopLoading() = 0;
    // 1 while a page loads.
    virtual int readyState() = 0;
    // Types the text into the element of the page that has the keyboard focus, one key stroke a character.
    virtual void TypeValue(const QString& text) = 0;
    virtual void PressKey(ScriptKey key) = 0;
    // Makes the browser forget the session's cookies and cached logons; non-zero on success.
    virtual qint16 flushCredentials() = 0;
};

// Where the time of one forwarding went, for the benchmark and the send command.
struct ForwardTimings
{
    qint64 totalMs = 0;
    // The waits the script asks for: the settle pauses after pages and the effective PAUSE lines.
    qint64 mandatedWaitMs = 0;
    int mandatedWaits = 0;
    qint64 typingMs = 0;
    int typedCharacters = 0;
};

// Sends one text message by playing a provider script into the embedded browser.
class ScriptInterpreter
{
public:
    // The logon details typed come from `settings`; `stop` is the service's stop token, which every wait of
    // the play-back looks at, and which carries the activity while the message is sent.
    ScriptInterpreter(ForwardingWindow& window, ForwardingBrowser& browser, const Clock& clock,
                      const Settings& settings, RunState& stop);

    // The page wait gives up when PageRetrieveTimeOut passes this: on the 61st tick of Timer2.
    static constexpr int kPageTimeOutTicks = 60;
    // However Timer2 fares, a page wait ends this long after it began: the time-out and a few seconds.
    static constexpr int kPageWaitLimitMs = (kPageTimeOutTicks + 5) * 1000;
    static constexpr int kSettleMs = 1000;
    // How long after a "VK_RETURN" key the browser may take to tell that the key set off a page.
    static constexpr int kLoadStartGraceMs = 1000;

    // Plays the script at `scriptPath` with `message` and returns the result: "Suceeded", "Page Timeout",
    // "User Abort", "Browser Failure" or a failure's description. On success the entry in list row
    // `forwardedRow` (0-based; the due slot's entry; none when negative) gets the "Forwarded" stamp. Not
    // re-entrant.
    QString ForwardMessage(const QString& scriptPath, const QString& message, int forwardedRow = -1);

    const ForwardTimings& lastTimings() const { return m_timings; }

    static QString succeeded() { return QStringLiteral("Suceeded"); }
    static QString pageTimeout() { return QStringLiteral("Page Timeout"); }
    // A page the script waited for came back as an error: the step did not happen, whatever was typed.
    static QString pageFailure() { return QStringLiteral("Page Load Failure"); }
    // The script's start address may not receive logins (see startAddressRefusal): nothing was typed.
    static QString startAddressRefused() { return QStringLiteral("Start Address Refused"); }
    static QString userAbort() { return QStringLiteral("User Abort"); }
    static QString browserFailure() { return QStringLiteral("Browser Failure"); }

private:
    enum class PageEnd { Loaded, Failed, TimedOut, Stopped };
    // Waits for a page that is coming. With `pageMayHaveLoaded` the page may have completed already (since
    // PageLoaded was last cleared), and then the wait is over at once.
    PageEnd waitForPage(bool stopServiceTick, bool pageMayHaveLoaded);
    // Waits for the page; a stop or a time-out ends the play-back with its result.
    void awaitPage(bool stopServiceTick, bool pageMayHaveLoaded = false);
    // "VK_RETURN": Enter, and the page it sets off, if any.
    void pressReturn();
    void endOnStopRequest();
    void settle(bool processingEvents);
    void typeValue(const QString& text, int progress);
    void pressKey(ScriptKey key);
    void cleanUp();
    void restoreWindow();

    ForwardingWindow& m_window;
    ForwardingBrowser& m_browser;
    const Clock& m_clock;
    const Settings& m_settings;
    RunState& m_run;
    bool m_wasMinimized = false;
    QString m_savedStatus;
    ForwardTimings m_timings;
};
