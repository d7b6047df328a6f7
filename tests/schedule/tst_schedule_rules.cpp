/*
 * Table-driven checks of the pure schedule rules: reading slot times, counting days since the
 * first start, deciding whether one slot is due, deciding whether a collected slot's window has
 * passed, gathering due slots into the fixed-size list, sorting that list and moving the paging
 * cursor. Most rows take the first start as 1 March 2026 at 10:00, so each day number follows from
 * the distance to now. The UK English locale reads forwarded stamps as day/month/year.
 */
#include "schedule/schedule_rules.h"

#include <QTest>

namespace {

const QLocale kLocale(QLocale::English, QLocale::UnitedKingdom);

QDateTime at(int day, int hour, int minute, int second = 0, int month = 3)
{
    return QDateTime(QDate(2026, month, day), QTime(hour, minute, second));
}

// The defaults give a daily entry that has never been forwarded; times fill Time 1 onward in
// order.
Entry entry(const QStringList& times, const QString& forwarded = "Not Yet", const QString& cycle = "1")
{
    Entry e;
    e[WebText] = "anchor";
    e[PageAddress] = "http://example.test/";
    e[Retrieved] = "Not Yet";
    e[Forwarded] = forwarded;
    e[Status] = "New";
    e[RetrievalCycle] = cycle;
    for (int i = 0; i < times.size(); ++i)
        e[Time1 + i] = times[i];
    return e;
}

} // namespace

class TestScheduleRules : public QObject
{
    Q_OBJECT

private slots:
    void readSlotTime_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QTime>("expected");
        QTest::newRow("selector form") << "9:05:30 AM" << QTime(9, 5, 30);
        QTest::newRow("noon") << "12:00:00 PM" << QTime(12, 0);
        QTest::newRow("after midnight") << "12:30:00 AM" << QTime(0, 30);
        QTest::newRow("hour 0 AM") << "0:30:00 AM" << QTime(0, 30);
        QTest::newRow("evening") << "9:05:07 PM" << QTime(21, 5, 7);
        QTest::newRow("24-hour") << "21:05:00" << QTime(21, 5);
        QTest::newRow("no seconds") << "7:45 PM" << QTime(19, 45);
        // Hours and minutes are range-checked: hour 13 with PM and minute 60 are refused rather
        // than wrapped.
        QTest::newRow("hour 13 with PM") << "13:00:00 PM" << QTime();
        QTest::newRow("minute 60") << "9:60:00 AM" << QTime();
        QTest::newRow("letters") << "nine" << QTime();
        QTest::newRow("empty") << "" << QTime();
    }
    void readSlotTime()
    {
        QFETCH(QString, text);
        QFETCH(QTime, expected);
        const auto read = ::readSlotTime(text);
        QCOMPARE(read.has_value(), expected.isValid());
        if (read)
            QCOMPARE(*read, expected);
    }

    void dayNumber_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<qint64>("expected");
        // First start on 1 March at 10:00.
        QTest::newRow("3 March 9:00, 1.96 days") << at(3, 9, 0) << qint64(2);
        QTest::newRow("3 March 23:00, 2.54 days") << at(3, 23, 0) << qint64(3);
        // Exact halves round to the even day: 1.5 goes to 2, 2.5 to 2 and 0.5 to 0.
        QTest::newRow("exactly 1.5 days goes to 2") << at(2, 22, 0) << qint64(2);
        QTest::newRow("exactly 2.5 days goes to 2") << at(3, 22, 0) << qint64(2);
        QTest::newRow("exactly 0.5 days goes to 0") << at(1, 22, 0) << qint64(0);
        // Times before the first start give negative day numbers: two days earlier is -2.
        QTest::newRow("before the first start") << QDateTime(QDate(2026, 2, 27), QTime(10, 0)) << qint64(-2);
    }
    void dayNumber()
    {
        QFETCH(QDateTime, now);
        QFETCH(qint64, expected);
        QCOMPARE(::dayNumber(at(1, 10, 0), now), expected);
    }

    void isSlotDue_data()
    {
        QTest::addColumn<QString>("slot");
        QTest::addColumn<QString>("forwarded");
        QTest::addColumn<QString>("cycle");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<bool>("due");
        // First start on 1 March at 10:00 in every row.
        QTest::newRow("2-day cycle, day 2, 9:00") << "9:00:00 AM"
                                                  << "Not Yet"
                                                  << "2" << at(3, 9, 5) << true;
        // A slot is due only on day numbers that are multiples of its cycle: 3 March 9:05 rounds
        // to day 2 and is due, while 23:05 rounds to day 3 and is not.
        QTest::newRow("2-day cycle, day 3, 11 PM") << "11:00:00 PM"
                                                   << "Not Yet"
                                                   << "2" << at(3, 23, 5) << false;
        // The window runs from the slot time to 15 minutes after it, with both ends included:
        // 9:00:00 through 9:15:00.
        QTest::newRow("window opens at the slot") << "9:00:00 AM"
                                                  << "Not Yet"
                                                  << "1" << at(5, 9, 0, 0) << true;
        QTest::newRow("a second early") << "9:00:00 AM"
                                        << "Not Yet"
                                        << "1" << at(5, 8, 59, 59) << false;
        QTest::newRow("window's last second") << "9:00:00 AM"
                                              << "Not Yet"
                                              << "1" << at(5, 9, 15, 0) << true;
        QTest::newRow("window closed") << "9:00:00 AM"
                                       << "Not Yet"
                                       << "1" << at(5, 9, 15, 1) << false;
        QTest::newRow("11:55 PM before midnight") << "11:55:00 PM"
                                                  << "Not Yet"
                                                  << "1" << at(5, 23, 59, 59) << true;
        // For this check the window does not carry across midnight: 11:55 PM is no longer due at
        // 0:05 the next day.
        QTest::newRow("11:55 PM after midnight") << "11:55:00 PM"
                                                 << "Not Yet"
                                                 << "1" << at(6, 0, 5) << false;
        QTest::newRow("12:05 AM at 12:10 AM") << "12:05:00 AM"
                                              << "Not Yet"
                                              << "1" << at(6, 0, 10) << true;
        // A forward stamp blocks a slot only when it falls on today's date after the slot time; a
        // send earlier today, such as 9:07 before a 9:10 slot, does not.
        QTest::newRow("forwarded yesterday") << "9:00:00 AM"
                                             << "04/03/26 09:07:00 AM"
                                             << "1" << at(5, 9, 8) << true;
        QTest::newRow("forwarded today after it") << "9:00:00 AM"
                                                  << "05/03/26 09:07:00 AM"
                                                  << "1" << at(5, 9, 12) << false;
        QTest::newRow("later slot after today's send") << "9:10:00 AM"
                                                       << "05/03/26 09:07:00 AM"
                                                       << "1" << at(5, 9, 12) << true;
        // 5 March 9:05 rounds to day 4, which is not a multiple of 7; 8 March 9:05 rounds to day
        // 7.
        QTest::newRow("weekly, off day") << "9:00:00 AM"
                                         << "Not Yet"
                                         << "7" << at(5, 9, 5) << false;
        QTest::newRow("weekly, day 7") << "9:00:00 AM"
                                       << "Not Yet"
                                       << "7" << at(8, 9, 5) << true;
        // A cycle of letters or of 0, or a Forwarded text that is neither Not Yet nor a readable
        // stamp, makes the slot never due.
        QTest::newRow("cycle of letters") << "9:00:00 AM"
                                          << "Not Yet"
                                          << "abc" << at(5, 9, 5) << false;
        QTest::newRow("cycle 0") << "9:00:00 AM"
                                 << "Not Yet"
                                 << "0" << at(5, 9, 5) << false;
        QTest::newRow("unreadable forwarded") << "9:00:00 AM"
                                              << "sometime"
                                              << "1" << at(5, 9, 5) << false;
    }
    void isSlotDue()
    {
        QFETCH(QString, slot);
        QFETCH(QString, forwarded);
        QFETCH(QString, cycle);
        QFETCH(QDateTime, now);
        QFETCH(bool, due);
        const Entry e = entry({slot}, forwarded, cycle);
        // The slot text is parsed with readSlotTime first, so every row's slot must be readable.
        QCOMPARE(::isSlotDue(e, *::readSlotTime(slot), at(1, 10, 0), now, kLocale), due);
    }

    void slotWindowExpired_data()
    {
        QTest::addColumn<QTime>("slot");
        QTest::addColumn<QTime>("now");
        QTest::addColumn<bool>("expired");
        // At 9:15:00 a 9:00 slot still counts as due but already counts as expired, so a slot
        // collected in its window's last second is marked expired if processed in that same
        // second.
        QTest::newRow("collected at 9:15:00, processed then") << QTime(9, 0) << QTime(9, 15, 0) << true;
        QTest::newRow("a second before") << QTime(9, 0) << QTime(9, 14, 59) << false;
        QTest::newRow("just after midnight") << QTime(0, 5) << QTime(0, 10) << false;
        // When now's time of day is earlier than the slot's, as 0:14:59 is after a 23:55 slot, the
        // slot does not count as expired, though more than 15 minutes have passed.
        QTest::newRow("late evening slot, next morning") << QTime(23, 55) << QTime(0, 14, 59) << false;
    }
    void slotWindowExpired()
    {
        QFETCH(QTime, slot);
        QFETCH(QTime, now);
        QFETCH(bool, expired);
        QCOMPARE(::slotWindowExpired(slot, now), expired);
    }

    void collect_orderAndLimits()
    {
        // An entry with two slots due (written later time first), an empty Time 1 with a Time 2, an entry
        // below with the same slot time, and a Once Date that changes nothing.
        QList<Entry> entries = {entry({"9:05:00 AM", "9:00:00 AM"}), entry({"", "9:01:00 AM"}),
                                entry({"9:00:00 AM"})};
        entries[2][OnceDate] = "01/01/20 10:00:00 AM";
        DueSlotList list;
        // Now is 5 March 9:06, day 4, and all four slots are inside their windows: 9:00 until
        // 9:15, 9:01 until 9:16, 9:05 until 9:20.
        const QList<DueSlot> collected = collectDueSlots(entries, at(1, 10, 0), at(5, 9, 6), kLocale);
        // The return value counts the filled places, not the list's capacity.
        QCOMPARE(fillDueSlots(list, collected), 4);
        // Within a row, slots come out in time order, 9:00 before 9:05, though Time 1 held 9:05.
        QCOMPARE(list.items[0].priorityRow, 1);
        QCOMPARE(list.items[0].slotTime, QTime(9, 0));
        QCOMPARE(list.items[1].priorityRow, 1);
        QCOMPARE(list.items[1].slotTime, QTime(9, 5));
        QCOMPARE(list.items[2].priorityRow, 2);
        QCOMPARE(list.items[2].listRow, 2);
        QCOMPARE(list.items[3].priorityRow, 3);
        QCOMPARE(list.items[3].anchor, "anchor");
        QCOMPARE(list.items[4].priorityRow, 0); // the rest stays reset
        QCOMPARE(list.items[4].slotTime, QTime(0, 0));
    }

    void collect_rowHundredAndBeyond_neverCollected()
    {
        QList<Entry> entries;
        for (int i = 0; i < 120; ++i)
            entries.append(entry({"9:00:00 AM"}));
        const QList<DueSlot> collected = collectDueSlots(entries, at(1, 10, 0), at(5, 9, 6), kLocale);
        // Only the first 99 entries are considered, so priority rows run from 1 to 99.
        QCOMPARE(collected.size(), 99);
        QCOMPARE(collected.last().priorityRow, 99);
    }

    void fill_moreThanTheListHolds_keepsTheHighestPriorities()
    {
        QList<Entry> entries;
        for (int i = 0; i < 99; ++i)
            entries.append(entry({"9:02:00 AM", "9:01:00 AM"}));
        DueSlotList list;
        const QList<DueSlot> collected = collectDueSlots(entries, at(1, 10, 0), at(5, 9, 6), kLocale);
        QCOMPARE(collected.size(), 198);
        // 198 collected slots are cut to 101 filled places.
        QCOMPARE(fillDueSlots(list, collected), 101);
        QCOMPARE(list.items[0].slotTime, QTime(9, 1));
        QCOMPARE(list.items[99].priorityRow, 50);
        QCOMPARE(list.items[100].priorityRow, 51);
        // Rows 1 to 50 fill places 0 to 99 with two slots each. Place 100 gets row 51's Time 1,
        // 9:02, not its earlier 9:01, so the cut follows collection order and the time sort comes
        // after it.
        QCOMPARE(list.items[100].slotTime, QTime(9, 2)); // row 51's first-written slot
    }

    void sortDueSlots_rules()
    {
        DueSlotList list;
        list.items[0].priorityRow = 3;
        list.items[1].priorityRow = 1;
        // The bounds are inclusive item indices; a last index below the first leaves the list as
        // it was.
        SortDueSlots(list, 1, 0, SortMode::Priority); // last below first: nothing happens
        QCOMPARE(list.items[0].priorityRow, 3);
        SortDueSlots(list, 0, 1, SortMode::Priority);
        QCOMPARE(list.items[0].priorityRow, 1);

        // Whole minutes only: seconds never reorder two slots.
        list.items[0].slotTime = QTime(9, 0, 59);
        list.items[0].anchor = "first";
        list.items[1].slotTime = QTime(9, 0, 1);
        // 9:00:59 and 9:00:01 compare equal as 9:00, so the item already in front keeps its place.
        SortDueSlots(list, 0, 1, SortMode::RetrieveTimes);
        QCOMPARE(list.items[0].anchor, "first");
    }

    void pagingCursor_data()
    {
        QTest::addColumn<int>("cursor");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("next");
        QTest::addColumn<int>("previous");
        // Cursors count entries from 1 and start-up leaves the cursor at 1, so Next goes to 2 and
        // Previous wraps to the last entry.
        QTest::newRow("after start-up") << 1 << 5 << 2 << 5;
        QTest::newRow("three, at the end") << 3 << 3 << 1 << 2;
        QTest::newRow("three, at the start") << 1 << 3 << 2 << 3;
        QTest::newRow("a single entry") << 1 << 1 << 1 << 1;
        QTest::newRow("150, at 99") << 99 << 150 << 100 << 98;
        // Next never moves past 100: at 100 it wraps to 1 even when there are 150 entries.
        QTest::newRow("150, at 100") << 100 << 150 << 1 << 150;
        QTest::newRow("150, at 150") << 150 << 150 << 1 << 150;
    }
    void pagingCursor()
    {
        QFETCH(int, cursor);
        QFETCH(int, count);
        QFETCH(int, next);
        QFETCH(int, previous);
        QCOMPARE(nextPagingCursor(cursor, count), next);
        QCOMPARE(previousPagingCursor(cursor, count), previous);
    }
};

QTEST_GUILESS_MAIN(TestScheduleRules)
#include "tst_schedule_rules.moc"
