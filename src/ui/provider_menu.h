#pragma once

#include <QList>
#include <QObject>

class QAction;
class QMenu;
class QWidget;
class TextingService;

// The main window's Provider menu: one entry per provider script in the install folder, the one in use
// ticked; a click opens the logon details dialog for that provider, and OK makes it the one in use with the
// details given.
class ProviderMenu final : public QObject
{
    Q_OBJECT

public:
    // Fills `menu`, whose dialogs open over `window`.
    ProviderMenu(QMenu& menu, TextingService& service, QWidget* window);

    // Entries are re-captioned from the scripts present and never removed. With no script at all the menu
    // stays as it was and the result is false.
    bool LoadProviders();
    // An entry clicked: the logon details dialog for that provider; OK makes it the one in use.
    void ddmSub_Click(int index);
    // The entries, entry 0 first.
    const QList<QAction*>& entries() const { return m_entries; }

signals:
    // The logon details dialog has closed (after the details it confirmed were kept): the window is active
    // again.
    void dialogClosed();

private:
    QAction* addEntry(int index);
    void applyProviderChecks();

    QMenu& m_menu;
    TextingService& m_service;
    QWidget* m_window;
    QList<QAction*> m_entries;
};
