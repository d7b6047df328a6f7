/*
 * Runs due slots through the host one at a time. RunSchedule fills the shared slot list with the
 * slots due now, and the paging commands fill it from chosen rows. Both then hand the list to
 * processSlots, which retrieves, extracts and forwards each slot and writes its status into its
 * entry. For the length of one command, a guard raises the working flag, clears any earlier finish
 * or stop request and marks the run state active. The host's tick is stopped before the slots are
 * worked and started again after them.
 */
#include "schedule/scheduler.h"

#include "model/date_text.h"
#include "schedule/schedule_rules.h"

QString monitoringStatus(int secondCount)
{
    // The count is clamped to 0..5, so 7 gives five dots and -1 gives none.
    return QStringLiteral("Status: Monitoring") + QString(qBound(0, secondCount, 5), u'.');
}

namespace {

// Marks the scheduler busy for one run or paging command, and the activity state with it.
class WorkGuard
{
public:
    // The caller's flags are held by reference, so the scheduler sees the changes made here and in
    // the destructor.
    WorkGuard(bool& working, bool& finishRequested, RunState& run) : m_working(working), m_run(run)
    {
        m_working = true;
        finishRequested = false;
        m_run.Activity = ActivityRun;
        // A stop asked for earlier ended the work of its day; a command given now starts clean.
        m_run.StopRequested = false;
    }
    // Runs on every return path, so the working flag and the idle activity are restored even when
    // a command leaves early.
    ~WorkGuard()
    {
        m_working = false;
        m_run.Activity = ActivityIdle;
    }
    // Copying is deleted so that exactly one destructor lowers the flag.
    WorkGuard(const WorkGuard&) = delete;
    WorkGuard& operator=(const WorkGuard&) = delete;

private:
    bool& m_working;
    RunState& m_run;
};

} // namespace

void Scheduler::processSlots(ScheduleHost& host, int count, bool checkWindow)
{
    DueSlotList& list = m_slots;
    // The finish request is tested before each slot, so the slot being worked completes and the
    // later slots are left untouched.
    for (int i = 0; i < count && !m_finishRequested; ++i) {
        const DueSlot slot = list.items[size_t(i)];
        // Slots carry 1-based rows and host fields are 0-based; priorityRow 3 writes row 2.
        const int row = slot.priorityRow - 1;
        host.setProgress(0);
        const QDateTime now = host.now();
        QString status;
        // Only a run checks the window; paging passes false, so every chosen row is worked
        // whatever the time.
        if (checkWindow && slotWindowExpired(slot.slotTime, now.time())) {
            status = QString::fromUtf16(kStatusWindowExpired);
        } else {
            host.selectRow(slot.listRow - 1);
            list.current = i;
            if (host.retrieve(slot, m_run)) {
                status = host.forward(slot, host.findText(slot), m_run);
            } else {
                // A failed retrieval still stamps the Retrieved field with the time of the
                // attempt.
                host.setEntryField(row, Retrieved, generalDateText(host.now(), host.locale()));
                status = QString::fromUtf16(kStatusRetrieveFailure);
            }
        }
        host.setEntryField(row, Status, status);
        // Called after the status is written, so each outcome is reported before the next slot
        // starts.
        host.slotFinished();
    }
    host.setProgress(0);
}

bool Scheduler::RunSchedule(ScheduleHost& host, const QDateTime& firstStart)
{
    // Refused while any command works, because the host's waits can deliver another command.
    if (m_working)
        return false;
    WorkGuard guard(m_working, m_finishRequested, m_run);
    host.stopTick();
    DueSlotList& list = m_slots;
    list.reset();
    const QDateTime runTime = host.now();
    const int count = fillDueSlots(list, collectDueSlots(host.entries(), firstStart, runTime, host.locale()));
    processSlots(host, count, true);
    host.startTick();
    return true;
}

bool Scheduler::pageRows(ScheduleHost& host, const QList<int>& rows)
{
    WorkGuard guard(m_working, m_finishRequested, m_run);
    host.stopTick();
    DueSlotList& list = m_slots;
    QList<DueSlot> slotsToPage;
    for (int row : rows) {
        // Rows are 1-based, so row 1 reads entries()[0].
        const Entry& entry = host.entries()[row - 1];
        DueSlot slot;
        slot.listRow = qint16(row);
        slot.anchor = entry[WebText];
        slot.pageAddress = entry[PageAddress];
        slot.priorityRow = qint16(row);
        slotsToPage.append(slot);
    }
    const int count = fillDueSlots(list, slotsToPage);
    processSlots(host, count, false);
    host.startTick();
    return true;
}

bool Scheduler::Page_All(ScheduleHost& host)
{
    // Paging is also refused while the automatic update runs.
    if (m_run.UpdateInProgress || m_working)
        return false;
    QList<int> rows;
    // Rows run from 1 to the entry count, but stay below kRowLimit.
    for (int row = 1; row <= host.entries().size() && row < kRowLimit; ++row)
        rows.append(row);
    if (rows.isEmpty())
        return true;
    return pageRows(host, rows);
}

bool Scheduler::Page_Next(ScheduleHost& host)
{
    if (m_run.UpdateInProgress || m_working)
        return false;
    const int count = int(host.entries().size());
    if (count == 0)
        return true;
    m_pagingCursor = nextPagingCursor(m_pagingCursor, count);
    return pageRows(host, {m_pagingCursor});
}

bool Scheduler::Page_Previous(ScheduleHost& host)
{
    if (m_run.UpdateInProgress || m_working)
        return false;
    const int count = int(host.entries().size());
    if (count == 0)
        return true;
    // Entries deleted since the last page may leave the cursor past the end; it then counts as the last.
    m_pagingCursor = qMin(previousPagingCursor(m_pagingCursor, count), count);
    return pageRows(host, {m_pagingCursor});
}
