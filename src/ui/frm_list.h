#pragma once

#include "common/window_interfaces.h"
#include "model/entry.h"
#include "forwarding/script_interpreter.h"
#include "schedule/scheduler.h"

#include <QList>
#include <QMainWindow>
#include <QStringList>
#include <QTimer>

class BrowserHost;
class Clock;
struct EntrySettings;
class MainWindowSchedule;
class BrowserSupervision;
class KeySender;
class QAction;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QToolBar;
class QTreeWidget;
class TrayIcon;

// The program's one main window: the entry list, the tool bar and menus, the status line, the embedded
// browser's area and the timers that drive the service.
class frmList : public QMainWindow, public StatusLine, public ProgressIndicator
{
    Q_OBJECT

public:
    explicit frmList(QWidget* parent = nullptr);
    ~frmList() override;

    static QString normalCaption();
    // The caption a window shows for a status text: while minimised, the status itself when it is one of the
    // captions a minimised window may show; the normal caption when not minimised; otherwise unchanged.
    static QString captionFor(bool minimized, const QString& status, const QString& currentCaption);

    // The entry list.
    const QList<Entry>& entries() const { return m_entries; }
    void setEntries(const QList<Entry>& entries);
    void setEntryField(int row, int field, const QString& text);
    int selectedRow() const;
    void selectRow(int row);
    // Writes the entry list to the selections file. A failed write keeps the entries in memory, marks the
    // list unsaved (shown in the status line) and is retried by the next save.
    bool SaveWebsiteLinks();
    // Saves the list after unattended work when it changed since the last save, or when the last save
    // failed; a failure goes to the status line, never to a box.
    void saveAfterUnattendedWork();
    // Whether the list in memory holds changes that are not in the selections file.
    bool hasUnsavedChanges() const { return m_unsaved; }
    // Why the last save failed; empty after a successful one.
    const QString& lastSaveError() const { return m_saveError; }
    // Set at load when the selections file was there but could not be read: it is never written over.
    bool selectionsFileUnreadable() const { return m_fileUnreadable; }
    // Saves with a person watching: a failure is told in a box. True when the list is on disk.
    bool saveTellingUser();
    // The confirmed exit waits for the work in progress: true from the confirmation until the work is done.
    bool exitPending() const { return m_exitPending; }
    int systemDateOrder() const { return m_systemDateOrder; }

    // A fresh capture confirmed in the Retrieval Settings dialog joins the end of the list as a new entry
    // and the list is saved, a failure told in a box.
    void addEntry(const EntrySettings& settings);

    // Status panel 1 and the progress bar.
    QString statusText() const override;
    void setStatusText(const QString& text) override;
    void setProgress(int value) override;
    // Applies the caption rule to the current status text (the tick and the retrieval do so when they change
    // the status while minimised).
    void applyCaption();

    // The service: the scheduler tick on or off, with its status text.
    void StartTextingService();
    void StopTextingService();

    // The tool bar's add-on equipment: the remote-control pictures, buttons 9 and 10 shown.
    void equipAddOn();

    // The commands of the menus, the tool bar and the hidden buttons.
    void RefreshList();
    void DeleteEntry(bool fromToolbar);
    // Opens the Retrieval Settings dialog for the selected entry (the list's double click).
    void EditEntry();
    void MoveEntryUp();
    void MoveEntryDown();
    void OpenAddOn();
    void HelpContents();
    void ReleaseNotes();
    void Page_All();
    void Page_Next();
    void Page_Previous();
    Scheduler& scheduler() { return m_scheduler; }
    // The service's one-second tick: the "Status: Monitoring" dots, and a run every sixth tick.
    void Timer1_Timer();
    // The tick's counter: 0 to 5, a run on 5.
    int SecondCount = 0;
    // Where the scheduler reads the time; tests replace it.
    void setClock(const Clock* clock) { m_clock = clock; }
    const Clock& clock() const;
    // The Provider menu: one entry per provider script in the install folder, the one in use ticked. Entries
    // are re-captioned from the scripts present and never removed. With no script at all the menu stays as
    // it was and the result is false.
    bool LoadProviders();
    // A Provider menu entry clicked: the logon details dialog for that provider; OK makes it the one in use.
    void ddmSub_Click(int index);
    // The Provider menu's entries, entry 0 first.
    const QList<QAction*>& providerEntries() const { return m_providerEntries; }

    // Sends one message through the embedded browser by playing a provider script; the caller writes the
    // result into the entry's "Status" column.
    QString ForwardMessage(const QString& scriptPath, const QString& message);
    // Makes the browser forget the session's cookies and cached logons; non-zero on success.
    qint16 flushCredentials();
    static QString StripSendKeysSpecialChars(QStringView DirtyChar);
    // Shared by the browser's notifications and the page waits.
    PageWatch& pageWatch() { return m_pageWatch; }
    KeySender* keySender() const { return m_keys; }

    // Widgets and timers by the names the rest of the program uses.
    QTreeWidget* ListView1() const { return m_list; }
    QWidget* Picture1() const { return m_browserArea; }
    QLabel* banner() const { return m_banner; }
    BrowserHost* browser() const { return m_browser; }
    QAction* toolbarButton(int number) const;
    QAction* menuItem(const QString& name) const;
    QLabel* statusPanel(int number) const;
    QProgressBar* ProgressBar1() const { return m_progress; }
    TrayIcon* trayIcon() const { return m_tray; }
    QTimer Timer1;
    QTimer Timer2;
    QTimer Timer3;
    QTimer Timer4;
    QTimer Timer6;

    // Runs a dialog of the program modally; closing it activates the main window again.
    int runDialog(class QDialog& dialog);
    // What happens whenever the main window becomes the program's active window.
    void Form_Activate();

signals:
    void activated();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildMenus();
    void buildToolBar();
    void buildCentralArea();
    void buildStatusBar();
    void buildHiddenButtons();
    void Form_Load();
    void Form_Resize();
    void layoutCentralArea();
    int defaultWidth() const;
    void refreshRow(int row);
    void Timer3_Timer();
    void connectCommands();
    void moveEntry(int offset);
    // "Stop the tick": tick off and "Status: Stopped"; "restart the tick": "Status: Starting" and tick on.
    void stopTick();
    void restartTick();
    void Timer6_Timer();
    void applyProviderChecks();
    // After a scheduler run or paging command returns: its results saved, and an exit confirmed meanwhile
    // carried out.
    void afterSchedulerWork();
    // The confirmed exit's own steps: entries, settings, tray icon. False when the user chose to stay
    // because the entries could not be saved.
    bool finishExit();
    void markChanged() { m_unsaved = true; }

    QList<Entry> m_entries;
    int m_systemDateOrder = 0;
    bool m_wizardShown = false;
    bool m_loaded = false;
    bool m_activatedOnce = false;

    QTreeWidget* m_list = nullptr;
    QWidget* m_central = nullptr;
    QWidget* m_coolBar = nullptr;
    QToolBar* m_toolbar = nullptr;
    QLabel* m_logo = nullptr;
    QWidget* m_browserArea = nullptr;
    QLabel* m_banner = nullptr;
    BrowserHost* m_browser = nullptr;
    BrowserSupervision* m_supervision = nullptr;
    KeySender* m_keys = nullptr;
    PageWatch m_pageWatch;
    QMenu* m_providerMenu = nullptr;
    QList<QAction*> m_providerEntries;
    QLabel* m_panels[3] = {};
    QProgressBar* m_progress = nullptr;
    QList<QAction*> m_buttons; // tool bar buttons 1 to 10
    QList<QPushButton*> m_hiddenButtons;
    TrayIcon* m_tray = nullptr;
    Scheduler m_scheduler;
    MainWindowSchedule* m_schedule = nullptr;
    const Clock* m_clock = nullptr;
    bool m_addOnEquipped = false;
    bool m_unsaved = false;
    QString m_saveError;
    bool m_fileUnreadable = false;
    QString m_readError;
    bool m_exitPending = false;
    bool m_exitConfirmed = false;
};
