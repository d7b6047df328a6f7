/*
 * Gives every caller the same DueSlotList, built on the first call and kept until the program
 * ends.
 */
#include "schedule/due_slots.h"

DueSlotList& dueSlots()
{
    static DueSlotList list;
    return list;
}
