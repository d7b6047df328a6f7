#pragma once

#include "common/window_interfaces.h"
#include "model/entry.h"
#include "ui/browser/window_forwarding.h"

#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <memory>

class AutomaticUpdate;
class BrowserHost;
class DesktopFailureNotices;
struct EntrySettings;
class frmGrab;
class BrowserSupervision;
class KeySender;
class QAction;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QToolBar;
class ProviderMenu;
class QTreeView;
class SentMessagesLog;
class TextingService;
class frmSentMessages;
class TrayIcon;
class UpdateDialog;
enum class WizardStartStep : int;

// The tool bar's buttons by their place on the bar (the separators have places too).
enum class ToolbarButton : int {
    StartService = 1,
    StopService = 2,
    Refresh = 4,
    DeleteEntry = 5,
    MoveUp = 7,
    MoveDown = 8,
    AddOnSeparator = 9,
    RemoteControl = 10,
};

// The program's main window: shows the texting service's entries, status and progress, and gives its
// commands to the user through the menus, the tool bar and the hidden buttons. It lends the service the
// embedded browser that messages are typed into, and owns the exit: it confirms, waits for the work in
// progress and keeps the list and the settings on disk.
class frmList : public QMainWindow
{
    Q_OBJECT

public:
    explicit frmList(TextingService& service, QWidget* parent = nullptr);
    ~frmList() override;

    static QString normalCaption();
    // The caption a window shows for a status text: while minimised, the status itself when it is one of the
    // captions a minimised window may show; the normal caption when not minimised; otherwise unchanged.
    static QString captionFor(bool minimized, const QString& status, const QString& currentCaption);

    TextingService& service() { return m_service; }
    const QList<Entry>& entries() const;
    // The selected list row, -1 when none.
    int selectedRow() const;
    void selectRow(int row);
    // A fresh capture confirmed in the Retrieval Settings dialog joins the end of the list as a new entry
    // and the list is saved, a failure told in a box.
    bool addEntry(const EntrySettings& settings);
    // Tells in a box why the last save failed.
    void tellSaveFailed();
    // The confirmed exit waits for the work in progress: true from the confirmation until the work is done.
    bool exitPending() const { return m_exitPending; }

    // Status panel 1.
    QString statusText() const;
    // Applies the caption rule to the current status text.
    void applyCaption();

    // The tool bar's add-on equipment: the remote-control pictures, its separator and button shown.
    void equipAddOn();

    // The commands of the menus, the tool bar and the hidden buttons that need the window (the selection, a
    // dialog, a box); the others go to the service directly.
    void DeleteEntry(bool fromToolbar);
    // Opens the Retrieval Settings dialog for the selected entry (the list's double click).
    void EditEntry();
    // File, Add Entry...: the Retrieval Settings dialog for a new entry with an empty text and address, for
    // a user who would rather type or paste them; on OK the entry joins the end of the list, selected.
    void AddEntryByHand();
    void MoveEntryUp();
    void MoveEntryDown();
    void OpenAddOn();
    void HelpContents();
    void ReleaseNotes();
    // Help, About: the About dialog, with the service's tick off while it is open.
    void About();
    // View, Setup Wizard: the setup wizard from its first step, with the service's tick off while it is open.
    void SetupWizard();
    // View, Sent Messages: the sent-messages log in a window of its own beside this one, one at a time (a
    // second click raises it); the service goes on meanwhile. The log is the start-up's and outlives this
    // window; until it is given, the item is off.
    void setSentMessagesLog(SentMessagesLog* log);
    void SentMessages();
    frmSentMessages* sentMessagesWindow() const;
    // The setup wizard, modally. Finished closes the About dialog if it is open and shows this window; Cancel
    // ends the program (EndWithoutSaving); either way, and after its close box, the window is active again.
    void openWizard(WizardStartStep start);
    // Whether the setup wizard has been opened in this run.
    bool wizardShown() const { return m_wizardShown; }
    // Ends the program without the exit question and without saving the list or the settings: the tray icon
    // goes and the window closes (a run in progress finishes its current slot first). Emits
    // endedWithoutSaving.
    void EndWithoutSaving();
    bool endingWithoutSaving() const { return m_endingWithoutSaving; }
    // The update download dialog, for the About dialog and the automatic update, and the automatic update
    // that the clock tick ("Timer6") drives.
    UpdateDialog& updateDialog() { return *m_updateDialog; }
    AutomaticUpdate& automaticUpdate() { return *m_automaticUpdate; }
    // The Provider menu.
    ProviderMenu& providers() { return *m_providers; }
    const ProviderMenu& providers() const { return *m_providers; }

    // Sends one message through the embedded browser by playing a provider script (no entry is stamped).
    QString ForwardMessage(const QString& scriptPath, const QString& message);
    // Makes the browser forget the session's cookies and cached logons; non-zero on success.
    qint16 flushCredentials();
    // Shared by the browser's notifications and the page waits.
    PageWatch& pageWatch() { return m_pageWatch; }
    KeySender* keySender() const { return m_keys; }

    // Widgets and timers; their object names are the ones the rest of the program and its tests know.
    QTreeView* entryList() const { return m_list; }
    QWidget* browserArea() const { return m_browserArea; }
    QLabel* banner() const { return m_banner; }
    BrowserHost* browser() const { return m_browser; }
    QAction* toolbarButton(ToolbarButton button) const;
    QAction* menuItem(const QString& name) const;
    QLabel* statusPanel(int number) const;
    QProgressBar* progressBar() const { return m_progress; }
    TrayIcon* trayIcon() const { return m_tray; }
    // The failures of the service's work told on the desktop, and the View menu's switch for them.
    DesktopFailureNotices& failureNotices() { return *m_failureNotices; }
    // Counts the seconds of a page wait ("Timer2").
    QTimer& pageTimer() { return m_pageTimer; }
    // Makes the banner blink while a message is sent ("Timer3").
    QTimer& bannerBlink() { return m_bannerBlink; }
    // Watches for the browser's questions about insecure items while a message is sent ("Timer4").
    QTimer& securityWatch() { return m_securityWatch; }
    // Shows the time of day and the list's save state in status panel 2, and counts the automatic update's
    // seconds ("Timer6").
    QTimer& clockTick() { return m_clockTick; }

    // Runs a dialog of the program modally; closing it activates the main window again.
    int runDialog(class QDialog& dialog);
    // What happens whenever the main window becomes the program's active window.
    void Form_Activate();

signals:
    void activated();
    // The exit was confirmed and its steps are done: the window closes now.
    void exitConfirmed();
    // The program ends without its exit (the setup wizard's Cancel): nothing was saved, the window closes now.
    void endedWithoutSaving();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The Retrieval Settings dialog's clock, test retrieval and progress bar, for an entry of the list.
    void equipRetrievalDialog(frmGrab& dialog);
    void buildMenus();
    void buildToolBar();
    void buildCentralArea();
    void buildStatusBar();
    void buildHiddenButtons();
    void connectService();
    void connectCommands();
    void Form_Load();
    void Form_Resize();
    void layoutCentralArea();
    int defaultWidth() const;
    void blinkBanner();
    void showClockAndSaveState();
    void moveEntry(int offset);
    // After a run or paging command returns: an exit confirmed meanwhile carried out.
    void afterSchedulerWork();
    // The confirmed exit's own steps: entries, settings, tray icon. False when the user chose to stay
    // because the entries could not be saved.
    bool finishExit();

    TextingService& m_service;
    bool m_activatedOnce = false;
    bool m_wizardShown = false;
    bool m_endingWithoutSaving = false;
    // The About dialog while it is open.
    QPointer<QDialog> m_about;
    SentMessagesLog* m_sentMessagesLog = nullptr;
    QPointer<frmSentMessages> m_sentMessagesWindow;

    QTreeView* m_list = nullptr;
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
    FrmListForwarding m_forwardingWindow{*this};
    std::unique_ptr<BrowserForwarding> m_forwardingBrowser;
    ProviderMenu* m_providers = nullptr;
    std::unique_ptr<UpdateDialog> m_updateDialog;
    std::unique_ptr<AutomaticUpdate> m_automaticUpdate;
    QLabel* m_panels[3] = {};
    QProgressBar* m_progress = nullptr;
    QList<QAction*> m_buttons; // the tool bar's places, 1 to 10
    QList<QPushButton*> m_hiddenButtons;
    TrayIcon* m_tray = nullptr;
    DesktopFailureNotices* m_failureNotices = nullptr;
    QTimer m_pageTimer;
    QTimer m_bannerBlink;
    QTimer m_securityWatch;
    QTimer m_clockTick;
    bool m_exitPending = false;
    bool m_exitConfirmed = false;
};
