#pragma once

#include <QObject>
#include <QSystemTrayIcon>

class QWidget;

// "Quillmote™ v" + major.minor.revision, in decimal without leading zeros.
QString trayTipText(int major, int minor, int revision);
// The credits box: a credits line, then "Feedback To: " and the support address.
QString creditsText();

// The program's icon in the notification area. A desktop without a tray shows none; nothing else changes.
class TrayIcon : public QObject
{
    Q_OBJECT

public:
    explicit TrayIcon(QWidget* owner);

    void AddTrayIcon();
    void RemoveTrayIcon();
    bool isAdded() const { return m_added; }
    QString toolTip() const { return m_icon.toolTip(); }

    // Shows a message by the icon; false when there is no icon to show it by.
    bool showNotice(const QString& title, const QString& text);

    // What the icon does with a mouse action over it: only a double click shows the credits box.
    void handleActivation(QSystemTrayIcon::ActivationReason reason);

private:
    QWidget* m_owner;
    QSystemTrayIcon m_icon;
    bool m_added = false;
};
