/*
 * Hosts the embedded browser, built lazily: the first call that needs the view creates an
 * off-the-record profile, a HostedPage and a view placed over the area widget. HostedPage never
 * shows a box. It answers page dialogs itself, rejects bad certificates and refuses https-to-http
 * moves, reporting each through BrowserHost's signals. The page's load signals drive m_loading,
 * which readyState reads, and emit progressChange and pageComplete. navigate, focusPage and
 * keyTarget go through view() and so may create the browser. stop and readyState never create it,
 * and the area calls need only the area widget.
 */
#include "forwarding/browser_host.h"

#include <QResizeEvent>
#include <QWebEngineCertificateError>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace {

// Answers the page's own dialogs without a person: an unattended send must never wait on a box.
class HostedPage final : public QWebEnginePage
{
public:
    HostedPage(QWebEngineProfile* profile, BrowserHost* host) : QWebEnginePage(profile), m_host(host)
    {
        // The certificate is rejected before the signal goes out, so the load fails rather than
        // waiting on an answer.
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
    // Confirms are always answered yes, and prompts take the page's default value, so a script
    // continues as if a person had accepted.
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
    // Only the move from https to plain http is refused; any other change of scheme or host is
    // followed.
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override
    {
        // Never follow a page from a secure connection to an insecure one: the next page may be where the
        // user's password is typed.
        if (url.scheme() == u"http" && this->url().scheme() == u"https") {
            emit m_host->securityProblem(QStringLiteral("Refused to leave a secure page for ") +
                                         url.toString());
            return false;
        }
        return true;
    }

private:
    BrowserHost* m_host;
};

// Keeps the view filling the browser area's inner rectangle.
class AreaResizeFilter final : public QObject
{
public:
    // The filter is parented to the view, so it goes away with it.
    AreaResizeFilter(QWidget* area, QWidget* view) : QObject(view), m_view(view)
    {
        area->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize) {
            const QRect inner = static_cast<QWidget*>(watched)->contentsRect();
            // A zero-height inner rectangle keeps the view's current height, so the view is not
            // collapsed while the area is squeezed shut.
            if (inner.height() > 0)
                m_view->setGeometry(inner);
            else
                m_view->setGeometry(inner.x(), inner.y(), inner.width(), m_view->height());
        }
        // Returning false lets the area handle its own resize as usual.
        return false;
    }

private:
    QWidget* m_view;
};

} // namespace

BrowserHost::BrowserHost(QWidget* area, QObject* parent) : QObject(parent), m_area(area) {}

BrowserHost::~BrowserHost()
{
    // The page must go before its profile, the view before its page.
    delete m_view;
    delete m_page;
    delete m_profile;
}

QWebEngineView* BrowserHost::view()
{
    if (!m_view)
        createView();
    return m_view;
}

void BrowserHost::createView()
{
    // An off-the-record profile: nothing the provider's pages store (cookies, form data) reaches the disk.
    auto* profile = new QWebEngineProfile;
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
    connect(page, &QWebEnginePage::loadStarted, this, [this] { m_loading = true; });
    connect(page, &QWebEnginePage::loadProgress, this, &BrowserHost::progressChange);
    // m_loading clears whether or not the load worked. The signal carries the view's current
    // address, which after redirects may differ from the one asked for.
    connect(page, &QWebEnginePage::loadFinished, this, [this](bool ok) {
        m_loading = false;
        emit pageComplete(m_view->url(), ok);
    });
    if (m_area) {
        m_view->setGeometry(m_area->contentsRect());
        new AreaResizeFilter(m_area, m_view);
    }
    m_view->show();
    // When navigate() is what creates the view, this start page is set and then immediately
    // replaced by the requested address.
    m_view->setUrl(QUrl(startPage()));
}

void BrowserHost::navigate(const QUrl& address)
{
    view()->setUrl(address);
}

void BrowserHost::stop()
{
    if (m_view)
        m_view->stop();
}

BrowserHost::ReadyState BrowserHost::readyState() const
{
    // Uninitialized until the view exists. Loading runs from loadStarted until loadFinished, and
    // Complete otherwise, also after a failed load.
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
    // The focus proxy, when there is one, is the widget focusPage also focuses, so keys sent here
    // reach what holds focus.
    return v->focusProxy() ? v->focusProxy() : v;
}

void BrowserHost::setAreaEnabled(bool enabled)
{
    // Without an area widget, this and the two area calls below do nothing.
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
