#include "schedule/schedule_rules.h"

#include "model/date_text.h"

#include <QRegularExpression>

#include <cmath>

std::optional<QTime> readSlotTime(QStringView text)
{
    static const QRegularExpression form(
        QStringLiteral("^\\s*(\\d{1,2}):(\\d{2})(?::(\\d{2}))?\\s*(?:([AaPp])\\.?[Mm]\\.?)?\\s*$"));
    const auto match = form.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    int hour = match.capturedView(1).toInt();
    const int minute = match.capturedView(2).toInt();
    const int second = match.capturedLength(3) ? match.capturedView(3).toInt() : 0;
    if (match.capturedLength(4)) {
        // The 12-hour clock as the time selector writes it; 0 and 12 are the hour after midnight or noon.
        if (hour > 12)
            return std::nullopt;
        const bool pm = match.capturedView(4).compare(u"p", Qt::CaseInsensitive) == 0;
        hour = hour % 12 + (pm ? 12 : 0);
    }
    const QTime time(hour, minute, second);
    if (!time.isValid())
        return std::nullopt;
    return time;
}

std::optional<int> cycleDays(QStringView text)
{
    bool ok = false;
    const int days = text.trimmed().toInt(&ok);
    if (!ok || days < 1)
        return std::nullopt;
    return days;
}

qint64 dayNumber(const QDateTime& firstStart, const QDateTime& now)
{
    // Wall-clock days: a day is 24 hours of the clock on the wall, whatever daylight saving did meanwhile.
    const QDateTime from(firstStart.date(), firstStart.time(), Qt::UTC);
    const QDateTime to(now.date(), now.time(), Qt::UTC);
    const double days = double(from.msecsTo(to)) / (86400.0 * 1000.0);
    return qint64(std::nearbyint(days)); // to nearest, an exact half to even
}

bool withinSlotWindow(QTime slot, QTime now)
{
    const int s = slot.msecsSinceStartOfDay() / 1000;
    const int t = now.msecsSinceStartOfDay() / 1000;
    return s <= t && t - s <= kSlotWindowSeconds;
}

bool slotWindowExpired(QTime slot, QTime now)
{
    const int s = slot.msecsSinceStartOfDay() / 1000;
    const int t = now.msecsSinceStartOfDay() / 1000;
    // Within one day: in the first quarter hour after midnight no slot of today can have passed.
    return t - kSlotWindowSeconds >= 0 && t - kSlotWindowSeconds >= s;
}

bool isSlotDue(const Entry& entry, QTime slot, const QDateTime& firstStart, const QDateTime& runTime,
               const QLocale& locale)
{
    const std::optional<int> cycle = cycleDays(entry[RetrievalCycle]);
    if (!cycle || dayNumber(firstStart, runTime) % *cycle != 0)
        return false;
    if (!withinSlotWindow(slot, runTime.time()))
        return false;
    if (entry[Forwarded] == u"Not Yet")
        return true;
    const std::optional<QDateTime> forwarded = readDateText(entry[Forwarded], locale);
    if (!forwarded)
        return false;
    return QDateTime(runTime.date(), slot) > *forwarded;
}

QList<DueSlot> collectDueSlots(const QList<Entry>& entries, const QDateTime& firstStart,
                               const QDateTime& runTime, const QLocale& locale)
{
    // The run time to the second, as the clock is read.
    const QDateTime t(runTime.date(),
                      QTime(runTime.time().hour(), runTime.time().minute(), runTime.time().second()));
    QList<DueSlot> due;
    for (int row = 1; row <= entries.size() && row < kRowLimit; ++row) {
        const Entry& entry = entries[row - 1];
        for (int field = Time1; field <= Time20; ++field) {
            if (entry[field].isEmpty())
                continue;
            const std::optional<QTime> slot = readSlotTime(entry[field]);
            if (!slot || !isSlotDue(entry, *slot, firstStart, t, locale))
                continue;
            DueSlot item;
            item.listRow = qint16(row);
            item.anchor = entry[WebText];
            item.pageAddress = entry[PageAddress];
            item.slotTime = *slot;
            item.priorityRow = qint16(row);
            due.append(item);
        }
    }
    return due;
}

void SortDueSlots(DueSlotList& list, int first, int last, SortMode mode)
{
    const auto key = [mode](const DueSlot& slot) -> int {
        if (mode == SortMode::Priority)
            return slot.priorityRow;
        return slot.slotTime.hour() * 60 + slot.slotTime.minute();
    };
    for (int i = first; i < last; ++i) {
        for (int j = i + 1; j <= last; ++j) {
            if (key(list.items[size_t(j)]) < key(list.items[size_t(i)]))
                std::swap(list.items[size_t(i)], list.items[size_t(j)]);
        }
    }
}

int fillDueSlots(DueSlotList& list, const QList<DueSlot>& collected)
{
    list.reset();
    const int count = int(qMin<qsizetype>(collected.size(), kDueSlotCount));
    for (int i = 0; i < count; ++i)
        list.items[size_t(i)] = collected[i];
    SortDueSlots(list, 0, count - 1, SortMode::Priority);
    // Each run of equal priority rows (one entry's slots) in order of time. The walk looks at the first
    // hundred slots, as the list's last place has no successor to compare with.
    int start = 0;
    for (int i = 1; i <= count; ++i) {
        if (i == count || list.items[size_t(i)].priorityRow != list.items[size_t(start)].priorityRow) {
            SortDueSlots(list, start, i - 1, SortMode::RetrieveTimes);
            start = i;
        }
    }
    return count;
}

int nextPagingCursor(int cursor, int count)
{
    return cursor < count && cursor < kRowLimit ? cursor + 1 : 1;
}

int previousPagingCursor(int cursor, int count)
{
    return cursor < 2 || cursor >= kRowLimit ? count : cursor - 1;
}
