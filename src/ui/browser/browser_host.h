#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <QWebEnginePage>
#include <QWebEngineView>
class QWidget;
struct RunState;

// The embedded browser through which messages are sent. It lives in the main window's browser area and is
// created the first time it is needed (it costs a few hundred megabytes), with the load-time settings applied
// then. Once it has not been used for a while, and no forwarding runs, it is let go again (its page, view and
// profile; the page's renderer process ends with them), and the next use creates it as the first did. The
// rest of the program uses only these operations and notifications; nothing outside keeps the view.
class BrowserHost : public QObject
{
    Q_OBJECT

public:
    // Ready states as the program tests them: 1 while a page loads.
    enum ReadyState { Uninitialized = 0, Loading = 1, Complete = 4 };

    // How long the browser stays after its last use.
    static constexpr int kReleaseAfterIdleMs = 30000;

    explicit BrowserHost(QWidget* area, QObject* parent = nullptr);
    ~BrowserHost() override;

    bool isCreated() const { return m_view != nullptr; }
    // The view, created first when there is none. Every use of the browser starts its idle time anew.
    QWebEngineView* view();

    // The run state of the service that sends through this browser: while it forwards, the browser is kept.
    void setRunState(const RunState* run) { m_run = run; }
    // The idle time after which the browser is let go; a negative one keeps it for good.
    void setReleaseDelay(int ms);
    int releaseDelay() const { return m_releaseDelay; }
    // Lets the browser go now unless it is busy: a forwarding runs, a page loads, or a wait for the page is
    // in progress. True when it was let go (or there was none). The idle timer calls this.
    bool releaseIfIdle();

    void navigate(const QUrl& address);
    void stop();
    ReadyState readyState() const;
    // Keyboard focus to the view and to the page in it, so that key strokes reach the focused element.
    void focusPage();
    // The widget that receives synthesized key events (the view's focus proxy).
    QWidget* keyTarget();

    // The browser area: enabled or not; in front of the entry list or behind it.
    void setAreaEnabled(bool enabled);
    // Keeps the person's mouse and keyboard away from the page, or lets them through again. Key strokes the
    // program synthesizes always pass. Unlike disabling the area, this leaves the keyboard focus where it is,
    // so the page keeps its focused field between key strokes.
    void setUserInputBlocked(bool blocked);
    bool isUserInputBlocked() const { return m_inputBlocked; }
    void bringAreaToFront();
    void sendAreaBack();

    static QString startPage() { return QStringLiteral("about:blank"); }

    // Ends the browser session: the profile forgets its cookies; it keeps no HTTP cache. Non-zero on success
    // (also when there is no browser yet, and so nothing to forget).
    qint16 flushCredentials();

    // False from the moment the page's renderer dies until the next page starts loading.
    bool isAvailable() const { return !m_rendererGone; }

    // True once after each finished page: the first key stroke after a page load must wait for the page to
    // be drawn (waitForFrames), or the renderer may not take it yet.
    bool takeFreshPage();
    // Waits, processing events, until the page has drawn `frames` animation frames; false when it has not
    // within `timeoutMs` (a page that draws nothing, a dead renderer).
    bool waitForFrames(int frames, int timeoutMs);
    // Waits until the page's renderer has handled what was sent to it before; false after `timeoutMs`.
    bool syncWithPage(int timeoutMs);

signals:
    // A page has finished loading (`ok`) or failed to. A load that was stopped, or given up for a newer
    // navigation, is not reported.
    void pageComplete(const QUrl& address, bool ok);
    void progressChange(int percent);
    // A certificate or insecure-connection problem; the browser has declined it.
    void securityProblem(const QString& description);
    // A page showed a dialog (alert, confirm, prompt); it has been answered.
    void pageDialog(const QString& kind, const QString& text);
    // The page's renderer died (crashed or was killed).
    void rendererGone();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createView();
    void release();
    void restartIdleTime();
    void watchInput();
    // Runs `script` in the program's own script world, out of the page scripts' sight, and waits for its
    // value. Invalid when there is no answer within `timeoutMs`.
    QVariant runScript(const QString& script, int timeoutMs);

    QPointer<QWidget> m_area;
    QPointer<QWebEngineView> m_view;
    QPointer<QWebEnginePage> m_page;
    QPointer<QObject> m_profile;
    // A browser let go, until the event loop has deleted it: view, page, profile.
    QList<QPointer<QObject>> m_retired;
    bool m_loading = false;
    bool m_inputBlocked = false;
    bool m_rendererGone = false;
    bool m_freshPage = false;
    // Waits for the page's answers in progress (they may nest).
    int m_pageWaits = 0;
    int m_releaseDelay = kReleaseAfterIdleMs;
    const RunState* m_run = nullptr;
    QTimer m_idleTimer;
};
