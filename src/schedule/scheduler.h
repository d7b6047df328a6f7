#pragma once

#include "common/run_state.h"
#include "model/entry.h"
#include "schedule/due_slots.h"

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QString>

// What a scheduler run and the paging commands need of the main window.
class ScheduleHost
{
public:
    virtual ~ScheduleHost() = default;
    virtual const QList<Entry>& entries() const = 0;
    // Rows are 0-based here; due slots carry 1-based rows.
    virtual void setEntryField(int row, int field, const QString& text) = 0;
    virtual void selectRow(int row) = 0;
    virtual void setProgress(int value) = 0;
    // The one-second tick of the service.
    virtual void stopTick() = 0;
    virtual void startTick() = 0;
    // The jobs of one due slot, each given the slot it works for and the stop token of the run: Retrieve
    // (real mode) of the slot's page, stamping its entry; FindText of its anchor on the page just retrieved;
    // ForwardMessage of the text with the provider script in use, stamping its entry, returning the status.
    virtual bool retrieve(const DueSlot& slot, RunState& stop) = 0;
    virtual QString findText(const DueSlot& slot) = 0;
    virtual QString forward(const DueSlot& slot, const QString& text, RunState& stop) = 0;
    virtual QDateTime now() const = 0;
    virtual QLocale locale() const = 0;
    // Called when a slot's outcome has been written into its entry: the moment to keep it on disk, so
    // that a message sent is never sent again after the program ends.
    virtual void slotFinished() {}
};

inline constexpr char16_t kStatusWindowExpired[] = u"Window Expired";
inline constexpr char16_t kStatusRetrieveFailure[] = u"Retrieve Failure";

// The status line of the service's tick for SecondCount 0 to 5: "Status: Monitoring" and that many dots.
QString monitoringStatus(int secondCount);

// Runs the schedule and the paging commands on its due-slot list. Only one of them works at a time: one
// that arrives while another is working (its waits process events, so a remote command or a click can
// arrive) is refused and does nothing. `run` is the service's run state: the stop token handed to every job,
// and the automatic update that keeps the commands out.
class Scheduler
{
public:
    explicit Scheduler(RunState& run) : m_run(run) {}

    // One run: collects the slots due now, orders them, and retrieves, extracts and forwards each. Returns
    // false when refused.
    bool RunSchedule(ScheduleHost& host, const QDateTime& firstStart);

    // Every entry (rows 1 to 99), the next one, the previous one, whatever their schedule. Do nothing on an
    // empty list. Return false when refused.
    bool Page_All(ScheduleHost& host);
    bool Page_Next(ScheduleHost& host);
    bool Page_Previous(ScheduleHost& host);

    // Ends the run or paging command that works now after its current slot; the slots after it are left
    // as they are. The next run or paging command starts afresh.
    void finishAfterCurrentSlot() { m_finishRequested = m_working; }
    bool finishRequested() const { return m_finishRequested; }

    int pagingCursor() const { return m_pagingCursor; }
    void setPagingCursor(int cursor) { m_pagingCursor = cursor; }
    bool isWorking() const { return m_working; }
    // The slots of the run or paging command that works now, or of the last one.
    const DueSlotList& dueSlots() const { return m_slots; }

private:
    bool pageRows(ScheduleHost& host, const QList<int>& rows);
    void processSlots(ScheduleHost& host, int count, bool checkWindow);

    RunState& m_run;
    DueSlotList m_slots;
    int m_pagingCursor = 1;
    bool m_working = false;
    bool m_finishRequested = false;
};
