/*
 * Runs the texting service. A one-second timer shows a monitoring status and runs the schedule on
 * every sixth tick. Paging commands and Refresh also pass through the scheduler, which calls back
 * here to retrieve, find text and forward for each due slot. Each retrieval and forwarding is
 * reported once through workEnded. The service also owns the entry model and its file. While the
 * scheduler is working, the commands that change rows are refused, and afterWork saves only once
 * no command is working any more. m_run carries the stop and update flags that the retrieval and
 * the interpreter share.
 */
#include "core/texting_service.h"

#include "common/clock.h"
#include "common/settings.h"
#include "forwarding/script_interpreter.h"
#include "model/date_text.h"
#include "model/entry_settings.h"
#include "model/selections_file.h"
#include "retrieval/find_text.h"

namespace {

const QString kStatusStarting = QStringLiteral("Status: Starting");
const QString kStatusStopped = QStringLiteral("Status: Stopped");
const QString kStatusRefresh = QStringLiteral("Status: Refresh");

} // namespace

// The retrieval of one due slot as it reaches the service: status and progress here, the "Retrieved" stamp
// on the slot's entry. Without an entry (the settings dialog's test) nothing is stamped.
class TextingService::SlotRetrieval final : public RetrieveHost
{
public:
    // A row of -1 means the retrieval has no entry to stamp.
    SlotRetrieval(TextingService& service, int row) : m_service(service), m_row(row) {}
    StatusLine& statusLine() override { return m_service; }
    ProgressIndicator& progressIndicator() override { return m_service; }
    void applyCaption() override { emit m_service.captionStatus(m_service.statusText()); }
    void stampRetrieved(const QString& text) override
    {
        if (m_row >= 0)
            m_service.setEntryField(m_row, Retrieved, text);
    }

private:
    TextingService& m_service;
    int m_row;
};

TextingService::TextingService(Settings& settings, const Clock& clock, QObject* parent)
    : QObject(parent), m_settings(settings), m_clock(clock), m_locale(QLocale::system())
{
    m_serviceTick.setObjectName(QStringLiteral("Timer1"));
    m_serviceTick.setInterval(1000);
    connect(&m_serviceTick, &QTimer::timeout, this, &TextingService::onServiceTick);
    m_scheduler.setPagingCursor(1);
    m_systemDateOrder = ::systemDateOrder(m_locale);
    // The settings dialog's test retrieval uses row -1, so it never stamps an entry.
    m_testRetrieval = std::make_unique<SlotRetrieval>(*this, -1);
}

TextingService::~TextingService() = default;

QString TextingService::LoadWebsiteLinks()
{
    const SelectionsLoad loaded = ::LoadWebsiteLinks(selectionsFilePath(), m_systemDateOrder, m_locale);
    m_model.setEntries(loaded.entries);
    m_unsaved = false;
    // When the file read does not allow the file to be replaced, every later save is refused with
    // the error from that read.
    m_fileUnreadable = !loaded.mayReplaceFile();
    m_readError = m_fileUnreadable ? loaded.error : QString();
    return m_readError;
}

bool TextingService::SaveWebsiteLinks()
{
    const QString path = selectionsFilePath();
    QString error;
    if (m_fileUnreadable)
        error = m_readError;
    else if (!::SaveWebsiteLinks(m_model.entries(), m_systemDateOrder, path, &error) && error.isEmpty())
        error = path;
    m_saveError = error;
    if (error.isEmpty())
        m_unsaved = false;
    // This is emitted whether or not the save worked, so views always show the latest state of
    // m_saveError.
    emit saveStateChanged();
    return error.isEmpty();
}

void TextingService::saveAfterUnattendedWork()
{
    // A save that failed earlier is tried again even if nothing has changed since.
    if (m_unsaved || !m_saveError.isEmpty())
        SaveWebsiteLinks();
}

void TextingService::markChanged()
{
    m_unsaved = true;
}

void TextingService::setStatusText(const QString& text)
{
    if (m_status == text)
        return;
    m_status = text;
    emit statusChanged(text);
}

void TextingService::setProgress(int value)
{
    m_progress = qBound(0, value, 100);
    emit progressChanged(m_progress);
}

void TextingService::StartTextingService()
{
    // Start and stop are ignored while an update is in progress. stopForUpdate and
    // startAfterUpdate take their place during an update.
    if (m_run.UpdateInProgress)
        return;
    m_run.StopRequested = false;
    setStatusText(kStatusStarting);
    m_serviceTick.start();
    emit serviceStarted();
}

void TextingService::StopTextingService()
{
    if (m_run.UpdateInProgress)
        return;
    m_run.StopRequested = true;
    m_serviceTick.stop();
    setStatusText(kStatusStopped);
    emit serviceStopped();
}

void TextingService::stopForUpdate()
{
    m_serviceTick.stop();
    setStatusText(kStatusStopped);
    emit serviceStopped();
}

void TextingService::startAfterUpdate()
{
    // A stop the user asked for before the update found no work to end; left standing, it would end the
    // first download of the restarted service.
    m_run.StopRequested = false;
    setStatusText(kStatusStarting);
    m_serviceTick.start();
    emit serviceStarted();
}

void TextingService::onServiceTick()
{
    // The count runs 0 to 5. On 5 the schedule runs, and the count is set to -1, so the increment
    // below brings it back to 0. That makes one run every six ticks. A count that is out of range
    // is clamped, so a value above 5 runs at once.
    const int count = qBound(0, m_secondCount, 5);
    const QString status = monitoringStatus(count);
    setStatusText(status);
    if (count == 5) {
        m_secondCount = -1;
        m_scheduler.RunSchedule(*this, m_settings.FirstStartDate);
        afterWork();
    }
    // The caption belongs to this tick, whatever the run showed meanwhile.
    emit captionStatus(status);
    ++m_secondCount;
}

void TextingService::pauseTick()
{
    m_serviceTick.stop();
    setStatusText(kStatusStopped);
}

void TextingService::restartTick()
{
    setStatusText(kStatusStarting);
    m_serviceTick.start();
}

void TextingService::RefreshList()
{
    // A refresh while a run or paging command works would share its due-slot list: refused.
    if (m_run.UpdateInProgress || m_scheduler.isWorking())
        return;
    // The tick is stopped for the refresh's run and started again afterwards. The count is left as
    // it was, so the schedule still runs every six ticks.
    m_serviceTick.stop();
    // Activity reads as a run for the length of the refresh and returns to idle after it.
    m_run.Activity = ActivityRun;
    setStatusText(kStatusRefresh);
    m_scheduler.RunSchedule(*this, m_settings.FirstStartDate);
    m_serviceTick.start();
    m_run.Activity = ActivityIdle;
    afterWork();
}

void TextingService::Page_All()
{
    m_scheduler.Page_All(*this);
    afterWork();
}

void TextingService::Page_Next()
{
    m_scheduler.Page_Next(*this);
    afterWork();
}

void TextingService::Page_Previous()
{
    m_scheduler.Page_Previous(*this);
    afterWork();
}

void TextingService::afterWork()
{
    // A command refused while another works returns here too: the one that works finishes for both.
    if (m_scheduler.isWorking())
        return;
    saveAfterUnattendedWork();
    emit workFinished();
}

bool TextingService::deleteEntry(int row)
{
    // While a run or paging command works its slots point at list rows; removing one would send results to
    // the wrong entries.
    if (m_scheduler.isWorking())
        return false;
    if (!m_model.remove(row))
        return false;
    markChanged();
    emit saveStateChanged();
    return true;
}

int TextingService::moveEntry(int row, int offset)
{
    if (m_scheduler.isWorking())
        return -1;
    // Moving an entry also stops the service. That stop is itself ignored during an update.
    StopTextingService();
    // For example, row 3 with offset -1 goes to row 2. The new row is returned, and -1 means the
    // move was refused.
    const int target = row + offset;
    if (!m_model.move(row, target))
        return -1;
    markChanged();
    emit saveStateChanged();
    return target;
}

bool TextingService::addEntry(const Entry& entry)
{
    return addEntries({entry});
}

bool TextingService::addEntries(const QList<Entry>& entries)
{
    // An empty list adds nothing, does not save, and counts as done.
    if (entries.isEmpty())
        return true;
    for (const Entry& entry : entries)
        m_model.append(entry);
    markChanged();
    // Added entries are saved at once, and the result of the save is returned.
    return SaveWebsiteLinks();
}

bool TextingService::editEntry(int row, const EntrySettings& settings)
{
    if (row < 0 || row >= m_model.count())
        return false;
    Entry edited = m_model.entry(row);
    applyEntrySettings(edited, settings);
    // Every field is written through setEntryField, which marks the list as unsaved only when the
    // model reports a change.
    for (int field = 0; field < kEntryFieldCount; ++field)
        setEntryField(row, field, edited[field]);
    return SaveWebsiteLinks();
}

void TextingService::setEntryField(int row, int field, const QString& text)
{
    if (m_model.setField(row, field, text))
        markChanged();
}

void TextingService::selectRow(int row)
{
    emit rowSelected(row);
}

void TextingService::stopTick()
{
    m_serviceTick.stop();
}

void TextingService::startTick()
{
    m_serviceTick.start();
}

RetrieveOptions TextingService::retrieveOptions()
{
    RetrieveOptions options = defaultRetrieveOptions(m_settings);
    options.clock = &m_clock;
    options.locale = m_locale;
    options.run = &m_run;
    return options;
}

RetrieveHost& TextingService::testRetrievalHost()
{
    return *m_testRetrieval;
}

bool TextingService::retrieve(const DueSlot& slot, RunState& stop)
{
    // Unattended: no message box may stall the service.
    RetrieveOptions options = retrieveOptions();
    // The slot's own stop state takes the place of m_run for this retrieval.
    options.run = &stop;
    // priorityRow counts from 1. A priorityRow of 0 gives -1, which stamps nothing and is reported
    // as having no entry.
    SlotRetrieval host(*this, slot.priorityRow - 1);
    // A stop is detected when StopsTaken changes during the retrieval, and such a failure is
    // reported as stopped.
    const int stopsBefore = stop.StopsTaken;
    const bool ok = Retrieve(slot.pageAddress, RetrieveMode::Real, host, options);
    reportOutcome(WorkOutcome::Retrieval, slot.priorityRow - 1,
                  ok ? QString() : QString::fromUtf16(kStatusRetrieveFailure), QString(), ok,
                  stop.StopsTaken != stopsBefore);
    return ok;
}

QString TextingService::findText(const DueSlot& slot)
{
    // Looks for the slot's anchor in the stripped file that the retrieval wrote, whose path comes
    // from the settings.
    return FindTextInFile(defaultRetrieveOptions(m_settings).strippedFile, slot.anchor, this);
}

QString TextingService::forward(const DueSlot& slot, const QString& text, RunState& stop)
{
    // The Provider setting is passed as the script path of the forwarding.
    return forwardWith(stop, m_settings.Provider, text, slot.priorityRow - 1);
}

void TextingService::setForwarding(ForwardingWindow* window, ForwardingBrowser* browser)
{
    m_forwardingWindow = window;
    m_forwardingBrowser = browser;
}

QString TextingService::ForwardMessage(const QString& scriptPath, const QString& message, int forwardedRow)
{
    return forwardWith(m_run, scriptPath, message, forwardedRow);
}

QString TextingService::forwardWith(RunState& stop, const QString& scriptPath, const QString& message,
                                    int forwardedRow)
{
    QString result;
    // Without a forwarding window and browser, the result is a browser failure, and it is still
    // reported and returned.
    if (!m_forwardingWindow || !m_forwardingBrowser) {
        result = ScriptInterpreter::browserFailure();
    } else {
        ScriptInterpreter interpreter(*m_forwardingWindow, *m_forwardingBrowser, m_clock, m_settings, stop);
        result = interpreter.ForwardMessage(scriptPath, message, forwardedRow);
    }
    reportOutcome(WorkOutcome::Forwarding, forwardedRow, result, message,
                  result == ScriptInterpreter::succeeded(), result == ScriptInterpreter::userAbort());
    return result;
}

void TextingService::reportOutcome(WorkOutcome::Kind kind, int row, const QString& result,
                                   const QString& message, bool ok, bool stopped)
{
    WorkOutcome outcome;
    outcome.kind = kind;
    outcome.time = m_clock.now();
    outcome.row = row;
    // A row outside the list, a message sent by hand included, is reported as -1 with an empty
    // text and address.
    if (row >= 0 && row < m_model.entries().size()) {
        const Entry& entry = m_model.entries()[row];
        outcome.webText = entry[WebText];
        outcome.pageAddress = entry[PageAddress];
    } else {
        outcome.row = -1;
    }
    outcome.result = result;
    outcome.message = message;
    outcome.succeeded = ok;
    outcome.stopped = stopped;
    // FailureNotices and SentMessagesLog follow this signal.
    emit workEnded(outcome);
}

QDateTime TextingService::now() const
{
    return m_clock.now();
}

void TextingService::slotFinished()
{
    // Saves when there are unsaved changes or when an earlier save failed.
    saveAfterUnattendedWork();
}
