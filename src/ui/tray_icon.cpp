/*
 * Provides the notification-area icon, with the version in its tooltip and a credits box on double
 * click. The icon is a member QSystemTrayIcon, set up hidden. AddTrayIcon and RemoveTrayIcon show
 * or hide it and track m_added, which showNotice checks before showing anything.
 */
#include "ui/tray_icon.h"

#include "ui/message_box.h"

#include <QIcon>
#include <QWidget>

QString trayTipText(int major, int minor, int revision)
{
    return QStringLiteral("Quillmote\u2122 v") + QString::number(major) + u'.' + QString::number(minor) + u'.' +
           QString::number(revision);
}

QString creditsText()
{
    return QStringLiteral("Quillmote, web text to your phone, by the Quillmote developers.") + u'\n' +
           QStringLiteral("Feedback To: ") + QStringLiteral(QUILLMOTE_SUPPORT_EMAIL);
}

// The owner is the QObject parent, so the tray icon is destroyed with the owner window.
TrayIcon::TrayIcon(QWidget* owner) : QObject(owner), m_owner(owner)
{
    m_icon.setIcon(QIcon(QStringLiteral(":/icons/quillmote.svg")));
    m_icon.setToolTip(trayTipText(QUILLMOTE_VERSION_MAJOR, QUILLMOTE_VERSION_MINOR, QUILLMOTE_VERSION_PATCH));
    connect(&m_icon, &QSystemTrayIcon::activated, this, &TrayIcon::handleActivation);
}

void TrayIcon::AddTrayIcon()
{
    m_icon.show();
    m_added = true;
}

void TrayIcon::RemoveTrayIcon()
{
    m_icon.hide();
    m_added = false;
}

bool TrayIcon::showNotice(const QString& title, const QString& text)
{
    // No message appears when the icon is not shown (never added, or removed) or when the desktop
    // has no tray.
    if (!m_added || !QSystemTrayIcon::isSystemTrayAvailable())
        return false;
    m_icon.showMessage(title, text, m_icon.icon());
    return true;
}

void TrayIcon::handleActivation(QSystemTrayIcon::ActivationReason reason)
{
    // Single clicks, middle clicks and context requests are ignored.
    if (reason != QSystemTrayIcon::DoubleClick)
        return;
    MessageBox::show(m_owner, creditsText(), QStringLiteral("Quillmote"), MsgIcon::Information);
}
