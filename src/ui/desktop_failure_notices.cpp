/*
 * Wires the service's failure notices to the desktop. FailureNotices reads the service settings
 * and locale and hands each notice to DesktopNotifications. A notice that the notification service
 * cannot deliver falls back to the tray icon, or to the log when the tray cannot show it.
 */
#include "ui/desktop_failure_notices.h"

#include "common/settings.h"
#include "core/texting_service.h"
#include "ui/frm_list.h"
#include "ui/settings_now.h"
#include "ui/tray_icon.h"

#include <QAction>
#include <QMenu>

DesktopFailureNotices::DesktopFailureNotices(frmList& window)
    : QObject(&window), m_window(window),
      m_delivery([this](const DesktopNotice& notice) { tellByTray(notice); }),
      m_notices(window.service().settings(), m_delivery, window.service().locale())
{
    m_notices.follow(window.service());
}

QAction* DesktopFailureNotices::addMenuItem(QMenu& menu)
{
    QAction* item = menu.addAction(QStringLiteral("Notify Failures"));
    item->setObjectName(QStringLiteral("ddmNotifyFailures"));
    item->setCheckable(true);
    item->setChecked(failureNoticesOn(m_window.service().settings()));
    connect(item, &QAction::triggered, this, [this](bool checked) {
        Settings& settings = m_window.service().settings();
        // Stored as the text 1 or 0 and written to the settings file at once, under
        // NotifyFailures.
        settings.NotifyFailures = checked ? QStringLiteral("1") : QStringLiteral("0");
        writeSettingsNow(&m_window, {{QStringLiteral("NotifyFailures"), settings.NotifyFailures}},
                         QStringLiteral("Notify Failures setting"));
    });
    return item;
}

void DesktopFailureNotices::tellByTray(const DesktopNotice& notice)
{
    TrayIcon* tray = m_window.trayIcon();
    if (tray && tray->showNotice(notice.summary, notice.body))
        return;
    qInfo("Failure notice not shown (no notification service, no tray): %s", qPrintable(notice.summary));
}
