#pragma once

#include "core/failure_notices.h"
#include "ui/desktop_notifications.h"

#include <QObject>

class QAction;
class QMenu;
class TextingService;
class frmList;

// The main window's failure notices: the service's failed work told on the desktop, else by the tray icon,
// and the View menu's switch for them.
class DesktopFailureNotices final : public QObject
{
    Q_OBJECT

public:
    explicit DesktopFailureNotices(frmList& window);

    // "Notify Failures": ticked while notices are on; a click switches them, at once and in the settings file.
    QAction* addMenuItem(QMenu& menu);

    FailureNotices& notices() { return m_notices; }
    DesktopNotifications& delivery() { return m_delivery; }

private:
    // A notice the notification service did not take: shown by the tray icon when there is one.
    void tellByTray(const DesktopNotice& notice);

    frmList& m_window;
    DesktopNotifications m_delivery;
    FailureNotices m_notices;
};
