#pragma once

#include <QString>
#include <QTime>

#include <array>

// One time slot that is due: which entry, what to look for and where, and when.
struct DueSlot
{
    qint16 listRow = 0; // the entry's 1-based list position, used to highlight it while it is processed
    QString anchor;     // the entry's "Web txt"
    QString pageAddress;
    QTime slotTime{0, 0};
    qint16 priorityRow = 0; // the entry's list position again: orders the slots, finds the entry for results
};

inline constexpr int kDueSlotCount = 101;

// The slots that a scheduler run or a paging command works through; each job is handed its slot.
struct DueSlotList
{
    std::array<DueSlot, kDueSlotCount> items;
    // The slot being processed.
    int current = 0;

    // Every run and paging command starts from empty slots (list row 0, empty texts, 00:00:00, priority 0)
    // and fills them from slot 0.
    void reset() { items.fill(DueSlot()); }
    DueSlot& currentSlot() { return items.at(static_cast<std::size_t>(current)); }
};
