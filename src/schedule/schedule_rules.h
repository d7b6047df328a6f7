#pragma once

#include "model/entry.h"
#include "schedule/due_slots.h"

#include <QDateTime>
#include <QList>
#include <QLocale>

#include <optional>

// When an entry's time slots are due, and in which order a run works through them. Pure rules: the run
// itself (retrieving and forwarding) belongs to the main window.

// A slot is due during the quarter of an hour that follows its time, never past midnight.
inline constexpr int kSlotWindowSeconds = 15 * 60;

// A retrieval time as entries hold it ("9:05:00 AM"; also "21:05:00" and forms without seconds). None for
// any other text.
std::optional<QTime> readSlotTime(QStringView text);

// The entry's cycle in days: a whole number from 1 up, none otherwise (such an entry is never due).
std::optional<int> cycleDays(QStringView text);

// Whole days from the first start to `now` on the wall clock, rounded to the nearest (an exact half to the
// even neighbour); negative before the first start.
qint64 dayNumber(const QDateTime& firstStart, const QDateTime& now);

// Whether `now` lies in the slot's window: not before the slot, at most fifteen minutes after it, same day.
bool withinSlotWindow(QTime slot, QTime now);

// Whether the slot's window has passed by `now` (fifteen minutes before now is not earlier than the slot).
bool slotWindowExpired(QTime slot, QTime now);

// Whether one slot of an entry is due at `runTime`: on a day of the entry's cycle, within the slot's window,
// and not yet forwarded for this slot today ("Forwarded" is "Not Yet" or earlier than today's slot time).
// A cycle, slot or "Forwarded" text that cannot be read makes the slot never due.
bool isSlotDue(const Entry& entry, QTime slot, const QDateTime& firstStart, const QDateTime& runTime,
               const QLocale& locale);

// Rows from 1 while below this one are looked at; paging stops there too.
inline constexpr int kRowLimit = 100;

// Every due slot of the list at `runTime`, in collection order (list rows, then Time 1 to Time 20).
QList<DueSlot> collectDueSlots(const QList<Entry>& entries, const QDateTime& firstStart,
                               const QDateTime& runTime, const QLocale& locale);

enum class SortMode {
    Priority,      // by priority row
    RetrieveTimes, // by slot time in whole minutes
};

// The exchange sort of slots first..last in place; a last index below the first changes nothing.
void SortDueSlots(DueSlotList& list, int first, int last, SortMode mode);

// Fills the list from slot 0 with at most kDueSlotCount slots and puts them in processing order: by
// priority, and each entry's slots by time. Slots beyond the list's room are left for the next run (they
// stay due while their window lasts). Returns the number of filled slots.
int fillDueSlots(DueSlotList& list, const QList<DueSlot>& collected);

// The paging cursor after Page_Next and Page_Previous for a list of `count` entries.
int nextPagingCursor(int cursor, int count);
int previousPagingCursor(int cursor, int count);
