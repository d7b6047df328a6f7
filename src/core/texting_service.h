#pragma once

#include "common/run_state.h"
#include "common/window_interfaces.h"
#include "core/work_outcome.h"
#include "model/entry_model.h"
#include "retrieval/retrieve.h"
#include "schedule/scheduler.h"

#include <QLocale>
#include <QObject>
#include <QTimer>

#include <memory>

class Clock;
class ForwardingBrowser;
class ForwardingWindow;
struct EntrySettings;
struct Settings;

// The texting service: the program's entries, the one-second service tick, the scheduler with its runs and
// paging commands, the retrieval and the forwarding of each due text, and keeping the list on disk. It owns
// the work and reports it by signals; windows show it and call its commands, and reach it for nothing else.
// The browser that forwarding types into belongs to the window side, which lends it through the forwarding
// interfaces (setForwarding).
class TextingService final : public QObject, public StatusLine, public ProgressIndicator, private ScheduleHost
{
    Q_OBJECT

public:
    // `settings` and `clock` are the program's and outlive the service.
    TextingService(Settings& settings, const Clock& clock, QObject* parent = nullptr);
    ~TextingService() override;

    Settings& settings() { return m_settings; }
    const Clock& clock() const { return m_clock; }
    EntryModel& model() { return m_model; }
    const QList<Entry>& entries() const override { return m_model.entries(); }
    RunState& runState() { return m_run; }
    Scheduler& scheduler() { return m_scheduler; }
    // The service tick (object name "Timer1"): on while the service runs, off while a run works.
    QTimer& serviceTick() { return m_serviceTick; }
    // The tick's counter: 0 to 5, a run on 5.
    int secondCount() const { return m_secondCount; }
    void setSecondCount(int count) { m_secondCount = count; }
    int systemDateOrder() const { return m_systemDateOrder; }
    // The locale of the dates the program writes and reads.
    QLocale locale() const override { return m_locale; }

    // Reads the selections file into the list. Returns why the file could not be read when it is there but
    // unreadable; it then holds the user's list and is never written over.
    QString LoadWebsiteLinks();
    // Writes the list to the selections file. A failed write keeps the entries, marks the list unsaved and
    // is retried by the next save.
    bool SaveWebsiteLinks();
    // Saves after unattended work when the list changed since the last save, or the last save failed.
    void saveAfterUnattendedWork();
    bool hasUnsavedChanges() const { return m_unsaved; }
    // Why the last save failed; empty after a successful one.
    const QString& lastSaveError() const { return m_saveError; }
    bool selectionsFileUnreadable() const { return m_fileUnreadable; }

    // Status panel 1 and the progress bar, shown by the window.
    QString statusText() const override { return m_status; }
    void setStatusText(const QString& text) override;
    void setProgress(int value) override;
    int progress() const { return m_progress; }

    // The commands of the menus, the tool bar, the tray and the remote channel. Those that would disturb a
    // run or paging command in progress (or an automatic update) do nothing then.
    void StartTextingService();
    void StopTextingService();
    void RefreshList();
    void Page_All();
    void Page_Next();
    void Page_Previous();
    // Removes the entry in `row` (0-based). False when there is none or a run works.
    bool deleteEntry(int row);
    // Moves the entry in `row` by `offset` places, stopping the service first. Returns its new row, or -1
    // when it did not move.
    int moveEntry(int row, int offset);
    // Appends a fresh capture's entry and saves the list. False when the save failed (the entry is kept).
    bool addEntry(const Entry& entry);
    // Appends entries at the end of the list, in order, and saves the list once. False when the save failed
    // (the entries are kept). Nothing to add saves nothing.
    bool addEntries(const QList<Entry>& entries);
    // Applies what the Retrieval Settings dialog gave for the entry in `row` and saves the list. False when
    // the save failed (the change is kept) or there is no such row.
    bool editEntry(int row, const EntrySettings& settings);
    // Writes one field of the entry in `row` (0-based), made storable.
    void setEntryField(int row, int field, const QString& text) override;
    // "Stop the tick": tick off and "Status: Stopped" (while a dialog of the window is open);
    // "restart the tick": "Status: Starting" and tick on.
    void pauseTick();
    void restartTick();
    // The service's one-second tick: the "Status: Monitoring" dots, and a run every sixth tick.
    void onServiceTick();

    // A run or paging command is working (inside one of its waits).
    bool isWorking() const { return m_scheduler.isWorking(); }
    // Ends the run or paging command in progress after its current slot.
    void finishAfterCurrentSlot() { m_scheduler.finishAfterCurrentSlot(); }
    // An automatic update keeps Start, Stop, Refresh and the paging commands out while it runs.
    void setUpdateInProgress(bool running) { m_run.UpdateInProgress = running; }
    // The automatic update stops the service as Stop Texting Service does, without asking the work in
    // progress to stop (there is none: it waits for an idle service), and starts it again afterwards, also
    // when the user had stopped it.
    void stopForUpdate();
    void startAfterUpdate();

    // The embedded browser and the window's look while a message is sent; without them a forwarding ends
    // with "Browser Failure".
    void setForwarding(ForwardingWindow* window, ForwardingBrowser* browser);
    // Sends one message with the given provider script; on success the entry in `forwardedRow` (0-based,
    // none when negative) is stamped "Forwarded".
    QString ForwardMessage(const QString& scriptPath, const QString& message, int forwardedRow = -1);
    // The install folder's page files, the user's server logins and the service's stop token.
    RetrieveOptions retrieveOptions();
    // A retrieval host that shows status and progress here and stamps no entry (the settings dialog's test).
    RetrieveHost& testRetrievalHost();

signals:
    void statusChanged(const QString& text);
    void progressChanged(int value);
    // The caption rule applies now, for this status text (the tick's, or the retrieval's).
    void captionStatus(const QString& status);
    // The entry in `row` is being processed.
    void rowSelected(int row);
    void serviceStarted();
    void serviceStopped();
    // A save succeeded or failed, or the list changed.
    void saveStateChanged();
    // A run or paging command returned; its results are saved.
    void workFinished();
    // A retrieval of an entry's page, or a forwarding (of an entry's text or a message sent by hand), ended.
    // Sent before the entry's Status column is written.
    void workEnded(const WorkOutcome& outcome);

private:
    class SlotRetrieval;
    void markChanged();
    void afterWork();
    QString forwardWith(RunState& stop, const QString& scriptPath, const QString& message, int forwardedRow);
    void reportOutcome(WorkOutcome::Kind kind, int row, const QString& result, const QString& message, bool ok,
                       bool stopped);

    // ScheduleHost
    void selectRow(int row) override;
    void stopTick() override;
    void startTick() override;
    bool retrieve(const DueSlot& slot, RunState& stop) override;
    QString findText(const DueSlot& slot) override;
    QString forward(const DueSlot& slot, const QString& text, RunState& stop) override;
    QDateTime now() const override;
    void slotFinished() override;

    Settings& m_settings;
    const Clock& m_clock;
    QLocale m_locale;
    EntryModel m_model;
    RunState m_run;
    Scheduler m_scheduler{m_run};
    QTimer m_serviceTick;
    int m_secondCount = 0;
    int m_systemDateOrder = 0;
    QString m_status;
    int m_progress = 0;
    bool m_unsaved = false;
    QString m_saveError;
    bool m_fileUnreadable = false;
    QString m_readError;
    ForwardingWindow* m_forwardingWindow = nullptr;
    ForwardingBrowser* m_forwardingBrowser = nullptr;
    std::unique_ptr<SlotRetrieval> m_testRetrieval;
};
