/*
 * Adapts the main window and the embedded browser to the interfaces that the script interpreter
 * drives. FrmListForwarding passes status, progress and entry fields on to the window's
 * TextingService. It also switches the window's widgets and timers between the entry list and the
 * sending area. BrowserForwarding passes navigation and credential calls to BrowserHost and typing
 * to KeySender, whose ForwardingFailure exceptions reach the caller unchanged.
 */
#include "ui/browser/window_forwarding.h"

#include "core/texting_service.h"
#include "ui/browser/browser_host.h"
#include "ui/browser/key_sender.h"
#include "ui/frm_list.h"

#include <QAction>
#include <QLabel>
#include <QTreeView>

namespace {

const QString kBrowserGone = QStringLiteral("The browser is no longer available");

} // namespace

QString FrmListForwarding::statusText() const
{
    return m_window.service().statusText();
}

void FrmListForwarding::setStatusText(const QString& text)
{
    m_window.service().setStatusText(text);
}

void FrmListForwarding::setProgress(int value)
{
    m_window.service().setProgress(value);
}

void FrmListForwarding::setEntryButtonsEnabled(bool enabled)
{
    // Only these four toolbar buttons are switched; any other button keeps its state.
    for (const ToolbarButton button :
         {ToolbarButton::Refresh, ToolbarButton::DeleteEntry, ToolbarButton::MoveUp, ToolbarButton::MoveDown})
        m_window.toolbarButton(button)->setEnabled(enabled);
}

bool FrmListForwarding::isMinimized() const
{
    return m_window.isMinimized();
}

void FrmListForwarding::showNormal()
{
    m_window.showNormal();
}

void FrmListForwarding::showMinimized()
{
    m_window.showMinimized();
}

void FrmListForwarding::showNormalCaption()
{
    m_window.setWindowTitle(frmList::normalCaption());
}

void FrmListForwarding::showSendingArea()
{
    // The entry list stays disabled while sending, until showEntryList enables it again.
    m_window.entryList()->setEnabled(false);
    // The browser is made now if it was not yet, so that the banner goes in front of it too.
    m_window.browser()->view();
    m_window.browser()->bringAreaToFront();
    // Raised after the browser area is brought to the front, so the banner stays above it.
    m_window.banner()->raise();
    m_window.bannerBlink().start();
    // Timer4 keeps the window's watch for questions about insecure items on a secure page. This browser never
    // asks them (such items are refused outright), so its ticks find nothing to answer.
    m_window.securityWatch().start();
}

void FrmListForwarding::stopSendingTimers()
{
    // Stops the two timers that showSendingArea started; the page timer is left to
    // setPageTimerRunning.
    m_window.bannerBlink().stop();
    m_window.securityWatch().stop();
}

void FrmListForwarding::showEntryList()
{
    m_window.entryList()->setEnabled(true);
    // Raising the list puts it back above the browser area that was brought to the front for
    // sending.
    m_window.entryList()->raise();
}

void FrmListForwarding::setPageTimerRunning(bool running)
{
    if (running)
        m_window.pageTimer().start();
    else
        m_window.pageTimer().stop();
}

void FrmListForwarding::stopServiceTick()
{
    m_window.service().serviceTick().stop();
}

PageWatch& FrmListForwarding::pageWatch()
{
    return m_window.pageWatch();
}

void FrmListForwarding::setEntryField(int row, int field, const QString& text)
{
    m_window.service().setEntryField(row, field, text);
}

void BrowserForwarding::navigate(const QString& address)
{
    m_host.navigate(QUrl(address));
}

void BrowserForwarding::stopLoading()
{
    m_host.stop();
}

int BrowserForwarding::readyState()
{
    // Checked before the host is asked, so an unavailable host becomes a ForwardingFailure flagged
    // true.
    if (!m_host.isAvailable())
        throw ForwardingFailure{kBrowserGone, true};
    return m_host.readyState();
}

void BrowserForwarding::TypeValue(const QString& text)
{
    m_keys.TypeValue(text);
}

void BrowserForwarding::PressKey(ScriptKey key)
{
    m_keys.PressKey(key);
}

qint16 BrowserForwarding::flushCredentials()
{
    return m_host.flushCredentials();
}
