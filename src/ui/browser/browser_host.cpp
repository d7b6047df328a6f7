#include "ui/browser/browser_host.h"

#include "common/wait.h"

#include "common/login_address.h"
#include "common/run_state.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QResizeEvent>
#include <QTimer>
#include <QWebEngineCertificateError>
#include <QWebEngineCookieStore>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <memory>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// Answers the page's own dialogs without a person: an unattended send must never wait on a box.
class HostedPage final : public QWebEnginePage
{
public:
    HostedPage(QWebEngineProfile* profile, BrowserHost* host) : QWebEnginePage(profile), m_host(host)
    {
        connect(this, &QWebEnginePage::certificateError, this, [this](QWebEngineCertificateError error) {
            error.rejectCertificate();
            emit m_host->securityProblem(error.description());
        });
    }

protected:
    void javaScriptAlert(const QUrl&, const QString& msg) override
    {
        emit m_host->pageDialog(QStringLiteral("alert"), msg);
    }
    bool javaScriptConfirm(const QUrl&, const QString& msg) override
    {
        emit m_host->pageDialog(QStringLiteral("confirm"), msg);
        return true;
    }
    bool javaScriptPrompt(const QUrl&, const QString& msg, const QString& defaultValue,
                          QString* result) override
    {
        emit m_host->pageDialog(QStringLiteral("prompt"), msg);
        *result = defaultValue;
        return true;
    }
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override
    {
        // Never follow a page from a secure connection to an insecure one: the next page may be where the
        // user's password is typed.
        if (url.scheme() == u"http" && this->url().scheme() == u"https") {
            emit m_host->securityProblem(QStringLiteral("Refused to leave a secure page for ") +
                                         url.toString());
            return false;
        }
        // Nor, when a page sends it on (a link, a form, a redirect, a script), to a page that is no provider's
        // (data:, file:, plain http to another computer): the logins are typed into whatever page is shown.
        // The program's own navigations are checked before they are made (the script's start address).
        if (isMainFrame && type != NavigationTypeTyped && url != QUrl(QStringLiteral("about:blank")) &&
            !isLoginAddress(url)) {
            emit m_host->securityProblem(QStringLiteral("Refused to show ") + url.scheme() +
                                         QStringLiteral(": page"));
            return false;
        }
        return true;
    }

private:
    BrowserHost* m_host;
};

// After a browser has been let go, the time for its last parts to be taken down before the freed memory is
// handed back to the system.
constexpr int kGiveBackAfterReleaseMs = 1000;

// The C library keeps memory that was freed for later use; what a browser let go freed would stay with the
// program for good. Each browser made and let go again would leave a few megabytes more.
void giveBackFreedMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

bool isUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

// Keeps the view filling the browser area's inner rectangle.
class AreaResizeFilter final : public QObject
{
public:
    AreaResizeFilter(QWidget* area, QWidget* view) : QObject(view), m_view(view)
    {
        area->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize) {
            const QRect inner = static_cast<QWidget*>(watched)->contentsRect();
            if (inner.height() > 0)
                m_view->setGeometry(inner);
            else
                m_view->setGeometry(inner.x(), inner.y(), inner.width(), m_view->height());
        }
        return false;
    }

private:
    QWidget* m_view;
};

} // namespace

BrowserHost::BrowserHost(QWidget* area, QObject* parent) : QObject(parent), m_area(area)
{
    m_idleTimer.setSingleShot(true);
    connect(&m_idleTimer, &QTimer::timeout, this, [this] {
        if (!releaseIfIdle())
            restartIdleTime();
    });
}

BrowserHost::~BrowserHost()
{
    // The page must go before its profile, the view before its page; a browser let go a moment ago may
    // still be waiting for the event loop to delete it.
    delete m_view;
    delete m_page;
    delete m_profile;
    for (const QPointer<QObject>& object : std::as_const(m_retired))
        delete object.data();
}

QWebEngineView* BrowserHost::view()
{
    if (!m_view)
        createView();
    restartIdleTime();
    return m_view;
}

void BrowserHost::setReleaseDelay(int ms)
{
    m_releaseDelay = ms;
    if (m_view)
        restartIdleTime();
}

void BrowserHost::restartIdleTime()
{
    if (m_releaseDelay < 0) {
        m_idleTimer.stop();
        return;
    }
    m_idleTimer.start(m_releaseDelay);
}

bool BrowserHost::releaseIfIdle()
{
    if (!m_view)
        return true;
    // A forwarding may wait a minute for a page without touching the browser; it is in use all the while.
    if ((m_run && m_run->Activity == ActivityForward) || m_loading || m_pageWaits > 0)
        return false;
    release();
    return true;
}

void BrowserHost::release()
{
    m_idleTimer.stop();
    QWebEngineView* view = m_view;
    QWebEnginePage* page = m_page;
    QObject* profile = m_profile;
    m_view = nullptr;
    m_page = nullptr;
    m_profile = nullptr;
    // Nothing the old page still reports (its load being stopped, its renderer ending) concerns the next one.
    if (page)
        page->disconnect(this);
    if (view)
        view->hide();
    // Deleted once control is back in the event loop, not in the middle of whatever called us; in the order
    // the destructor uses, which deferred deletions keep. With the profile the page's renderer process ends.
    m_retired.removeAll(nullptr);
    for (QObject* object : {static_cast<QObject*>(view), static_cast<QObject*>(page), profile}) {
        if (object) {
            m_retired.append(object);
            object->deleteLater();
        }
    }
    if (profile) {
        connect(profile, &QObject::destroyed, this,
                [this] { QTimer::singleShot(kGiveBackAfterReleaseMs, this, &giveBackFreedMemory); });
    }
    m_loading = false;
    m_rendererGone = false;
    m_freshPage = false;
}

void BrowserHost::createView()
{
    // An off-the-record profile: nothing the provider's pages store (cookies, form data) reaches the disk.
    // Nothing is cached either: a provider's pages are wanted fresh, and so a session leaves no cache behind
    // to be dropped (dropping a cache while pages load has left the next page hanging).
    auto* profile = new QWebEngineProfile;
    profile->setHttpCacheType(QWebEngineProfile::NoCache);
    m_profile = profile;
    m_view = new QWebEngineView(m_area);
    auto* page = new HostedPage(profile, this);
    m_page = page;
    m_view->setPage(page);
    QWebEngineSettings* settings = page->settings();
    // Images, videos and background sounds are loaded; no scroll animation; scroll bars shown.
    settings->setAttribute(QWebEngineSettings::AutoLoadImages, true);
    settings->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
    settings->setAttribute(QWebEngineSettings::ScrollAnimatorEnabled, false);
    settings->setAttribute(QWebEngineSettings::ShowScrollBars, true);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    // Insecure items on a secure page are refused, never asked about.
    settings->setAttribute(QWebEngineSettings::AllowRunningInsecureContent, false);
    // A local page may read neither other local files (the settings and the key file are among them) nor
    // anything remote.
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    connect(page, &QWebEnginePage::loadProgress, this, &BrowserHost::progressChange);
    connect(page, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& load) {
        switch (load.status()) {
        case QWebEngineLoadingInfo::LoadStartedStatus:
            m_loading = true;
            m_rendererGone = false;
            watchInput();
            break;
        case QWebEngineLoadingInfo::LoadStoppedStatus:
            // Stopped, or given up for a newer navigation: no page has finished. Such a report can come in
            // after the next navigation was asked for, and must not end that navigation's wait.
            m_loading = false;
            break;
        case QWebEngineLoadingInfo::LoadSucceededStatus:
        case QWebEngineLoadingInfo::LoadFailedStatus:
            m_loading = false;
            m_freshPage = true;
            watchInput();
            emit pageComplete(load.url(), load.status() == QWebEngineLoadingInfo::LoadSucceededStatus);
            break;
        }
    });
    connect(page, &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus status, int) {
                if (status == QWebEnginePage::NormalTerminationStatus)
                    return;
                m_rendererGone = true;
                m_loading = false;
                emit rendererGone();
            });
    if (m_area) {
        m_view->setGeometry(m_area->contentsRect());
        new AreaResizeFilter(m_area, m_view);
    }
    m_view->show();
    watchInput();
    m_view->setUrl(QUrl(startPage()));
}

void BrowserHost::watchInput()
{
    // The widget that takes the page's input changes when the page moves to another renderer; installing the
    // filter again is harmless.
    if (!m_view)
        return;
    m_view->installEventFilter(this);
    if (QWidget* proxy = m_view->focusProxy())
        proxy->installEventFilter(this);
}

bool BrowserHost::eventFilter(QObject* watched, QEvent* event)
{
    // Only what comes from the window system is the person's; the program's own key strokes are sent
    // directly and are not spontaneous.
    if (m_inputBlocked && event->spontaneous() && isUserInput(event->type()))
        return true;
    return QObject::eventFilter(watched, event);
}

void BrowserHost::navigate(const QUrl& address)
{
    view()->setUrl(address);
}

void BrowserHost::stop()
{
    if (m_view) {
        m_view->stop();
        restartIdleTime();
    }
}

BrowserHost::ReadyState BrowserHost::readyState() const
{
    if (!m_view)
        return Uninitialized;
    return m_loading ? Loading : Complete;
}

void BrowserHost::focusPage()
{
    QWebEngineView* v = view();
    v->setFocus(Qt::OtherFocusReason);
    if (QWidget* proxy = v->focusProxy())
        proxy->setFocus(Qt::OtherFocusReason);
}

QWidget* BrowserHost::keyTarget()
{
    QWebEngineView* v = view();
    watchInput();
    return v->focusProxy() ? v->focusProxy() : v;
}

void BrowserHost::setUserInputBlocked(bool blocked)
{
    m_inputBlocked = blocked;
}

qint16 BrowserHost::flushCredentials()
{
    if (!m_profile)
        return 1;
    restartIdleTime();
    // The profile keeps no HTTP cache (see createView), so the cookies are all there is to forget.
    auto* profile = static_cast<QWebEngineProfile*>(m_profile.data());
    profile->cookieStore()->deleteAllCookies();
    return profile->httpCacheType() == QWebEngineProfile::NoCache ? 1 : 0;
}

bool BrowserHost::takeFreshPage()
{
    const bool fresh = m_freshPage;
    m_freshPage = false;
    return fresh;
}

QVariant BrowserHost::runScript(const QString& script, int timeoutMs)
{
    if (!m_page || m_rendererGone)
        return {};
    // The browser is not let go under a wait, nor soon after one.
    struct PageWait
    {
        BrowserHost& host;
        explicit PageWait(BrowserHost& h) : host(h) { ++host.m_pageWaits; }
        ~PageWait()
        {
            --host.m_pageWaits;
            host.restartIdleTime();
        }
    } wait(*this);
    // The answer may come after this wait has given up; it then lands nowhere.
    struct Answer
    {
        bool arrived = false;
        QVariant value;
    };
    auto answer = std::make_shared<Answer>();
    m_page->runJavaScript(script, QWebEngineScript::ApplicationWorld, [answer](const QVariant& value) {
        answer->arrived = true;
        answer->value = value;
    });
    waitFor([&] { return answer->arrived || m_rendererGone; }, QDeadlineTimer(qMax(timeoutMs, 0)));
    return answer->arrived ? answer->value : QVariant();
}

bool BrowserHost::waitForFrames(int frames, int timeoutMs)
{
    QElapsedTimer elapsed;
    elapsed.start();
    // Each requestAnimationFrame callback runs just before the page draws its next frame; the chain counts
    // frames into a property of the program's own script world.
    const QString start = QStringLiteral("(function () {"
                                         "  window.__quillmoteFrames = 0;"
                                         "  var left = %1;"
                                         "  function frame() {"
                                         "    window.__quillmoteFrames += 1;"
                                         "    if (--left > 0) requestAnimationFrame(frame);"
                                         "  }"
                                         "  requestAnimationFrame(frame);"
                                         "  return true;"
                                         "})()")
                              .arg(frames);
    if (!runScript(start, timeoutMs).toBool())
        return false;
    while (elapsed.elapsed() < timeoutMs) {
        const QVariant counted =
            runScript(QStringLiteral("window.__quillmoteFrames"), int(timeoutMs - elapsed.elapsed()));
        if (!counted.isValid())
            return false;
        if (counted.toInt() >= frames)
            return true;
    }
    return false;
}

bool BrowserHost::syncWithPage(int timeoutMs)
{
    return runScript(QStringLiteral("true"), timeoutMs).toBool();
}

void BrowserHost::setAreaEnabled(bool enabled)
{
    if (m_area)
        m_area->setEnabled(enabled);
}

void BrowserHost::bringAreaToFront()
{
    if (m_area)
        m_area->raise();
}

void BrowserHost::sendAreaBack()
{
    if (m_area)
        m_area->lower();
}
