/*
 * Drives Scheduler against a fake host that records every call, to check how a schedule run and
 * the paging commands walk entries, write their outcomes and hand work back. The fake fails
 * retrieval only for the listed addresses, forwards by recording the text and reporting Suceeded,
 * and reads the time from a settable clock. Hooks called from inside retrieve and forward let a
 * test change the clock, the run state or the scheduler in the middle of a slot. Every scheduler
 * is built on one static RunState, which init resets before each test.
 */
#include "common/run_state.h"
#include "schedule/scheduler.h"

#include <QTest>

#include <functional>

namespace {

// The main window as the scheduler sees it: pages, forwardings and the clock are under the test's control.
// The run state a service would hand to its scheduler.
RunState& runState()
{
    static RunState state;
    return state;
}

class FakeHost final : public ScheduleHost
{
public:
    const QList<Entry>& entries() const override { return list; }
    // Rows outside the list are ignored rather than indexed.
    void setEntryField(int row, int field, const QString& text) override
    {
        if (row >= 0 && row < list.size())
            list[row][field] = text;
    }
    // Selection, progress and tick calls are only recorded, and the tests compare the recorded
    // sequences.
    void selectRow(int row) override { selected.append(row); }
    void setProgress(int value) override { progress.append(value); }
    void stopTick() override { events.append("stop"); }
    void startTick() override { events.append("start"); }
    // The hook runs before the outcome is decided, so a test can advance the clock or set
    // StopRequested as though the download took time or the user acted during it.
    bool retrieve(const DueSlot& slot, RunState&) override
    {
        const QString& address = slot.pageAddress;
        events.append("retrieve " + address);
        if (onRetrieve)
            onRetrieve();
        return !failing.contains(address);
    }
    QString findText(const DueSlot& slot) override { return "text at " + slot.anchor; }
    // Every forward succeeds; the returned text is what ends up in the entry's Status column.
    QString forward(const DueSlot&, const QString& text, RunState&) override
    {
        forwarded.append(text);
        if (onForward)
            onForward();
        return "Suceeded";
    }
    QDateTime now() const override { return clock; }
    QLocale locale() const override { return QLocale(QLocale::English, QLocale::UnitedKingdom); }
    // Takes a snapshot of the statuses when the scheduler hands over a finished slot, to show that
    // the slot's outcome was already written.
    void slotFinished() override { finishedStatuses.append(lastStatuses()); }

    // The "Status" column of every entry, to see what each finished slot had written.
    QStringList lastStatuses() const
    {
        QStringList statuses;
        for (const Entry& e : list)
            statuses.append(e[Status]);
        return statuses;
    }

    QList<QStringList> finishedStatuses;
    QList<Entry> list;
    QStringList failing;
    QStringList events;
    QStringList forwarded;
    QList<int> selected;
    QList<int> progress;
    QDateTime clock;
    std::function<void()> onRetrieve;
    std::function<void()> onForward;
};

// Entry n has the anchor "anchor n" and an address ending in /n, so forwarded texts and retrieve
// events name the entry.
Entry entry(int n, const QStringList& times = {}, const QString& forwarded = "Not Yet")
{
    Entry e;
    e[WebText] = QString("anchor %1").arg(n);
    e[PageAddress] = QString("http://example.test/%1").arg(n);
    e[Retrieved] = "Not Yet";
    e[Forwarded] = forwarded;
    e[Status] = "New";
    e[RetrievalCycle] = "1";
    for (int i = 0; i < times.size(); ++i)
        e[Time1 + i] = times[i];
    return e;
}

const QDateTime kFirstStart(QDate(2026, 3, 1), QTime(10, 0));

} // namespace

class TestScheduler : public QObject
{
    Q_OBJECT

private slots:
    // The run state outlives each test, so flags such as StopRequested and UpdateInProgress set by
    // one test must not reach the next.
    void init() { runState() = RunState{}; }

    void monitoringStatus_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("expected");
        QTest::newRow("0") << 0 << "Status: Monitoring";
        QTest::newRow("3") << 3 << "Status: Monitoring...";
        QTest::newRow("5") << 5 << "Status: Monitoring.....";
    }
    void monitoringStatus()
    {
        QFETCH(int, count);
        QFETCH(QString, expected);
        // The status is the word Monitoring followed by one dot per count.
        QCOMPARE(::monitoringStatus(count), expected);
    }

    void run_processesDueSlots_inOrder_withTheirOutcome()
    {
        FakeHost host;
        host.clock = QDateTime(QDate(2026, 3, 5), QTime(9, 6));
        host.list = {entry(1, {"9:05:00 AM", "9:00:00 AM"}), entry(2, {"11:00:00 AM"}),
                     entry(3, {"9:01:00 AM"})};
        host.failing = {"http://example.test/3"};
        Scheduler scheduler(runState());
        // At 5 March 9:06, both of entry 1's slots and entry 3's 9:01 slot are due; entry 2's
        // 11:00 slot is not.
        QVERIFY(scheduler.RunSchedule(host, kFirstStart));
        // The tick is stopped before the first slot and started again after the last, and entry 1
        // is retrieved once for each of its due slots.
        QCOMPARE(host.events,
                 (QStringList{"stop", "retrieve http://example.test/1", "retrieve http://example.test/1",
                              "retrieve http://example.test/3", "start"}));
        QCOMPARE(host.forwarded, (QStringList{"text at anchor 1", "text at anchor 1"}));
        // selectRow takes 0-based list rows: entry 1 twice, then entry 3.
        QCOMPARE(host.selected, (QList<int>{0, 0, 2}));
        QCOMPARE(host.list[0][Status], "Suceeded");
        QCOMPARE(host.list[1][Status], "New");
        QCOMPARE(host.list[2][Status], "Retrieve Failure");
        // A failed retrieval writes its status and stamps Retrieved with now in the host's locale,
        // which for the UK is 05/03/2026 09:06:00.
        QCOMPARE(host.list[2][Retrieved], "05/03/2026 09:06:00");
        QCOMPARE(host.list[0][Retrieved], "Not Yet"); // stamped by the retrieval itself, not here
        QCOMPARE(host.progress, (QList<int>{0, 0, 0, 0}));
        // After the run the activity is back to idle and isWorking is false, so the next command
        // may start.
        QCOMPARE(runState().Activity, int(ActivityIdle));
        QVERIFY(!scheduler.isWorking());
    }

    void run_slotWhoseWindowPassedMeanwhile_isWindowExpired()
    {
        FakeHost host;
        host.clock = QDateTime(QDate(2026, 3, 5), QTime(9, 14, 0));
        host.list = {entry(1, {"9:00:00 AM"}), entry(2, {"9:10:00 AM"})};
        // The first slot's work takes two minutes.
        host.onRetrieve = [&] { host.clock = host.clock.addSecs(120); };
        Scheduler scheduler(runState());
        // Slot 9:00 is checked at 9:14 and sent, which moves the clock to 9:16; slot 9:10 is then
        // 6 minutes old and is still sent.
        QVERIFY(scheduler.RunSchedule(host, kFirstStart));
        QCOMPARE(host.list[0][Status], "Suceeded");
        QCOMPARE(host.list[1][Status], "Suceeded");

        host.clock = QDateTime(QDate(2026, 3, 6), QTime(9, 13, 0));
        host.list = {entry(1, {"9:00:00 AM"}), entry(2, {"9:00:00 AM"})};
        host.forwarded.clear();
        Scheduler second(runState());
        QVERIFY(second.RunSchedule(host, kFirstStart));
        QCOMPARE(host.list[0][Status], "Suceeded");
        // On 6 March both slots are 9:00. The first is checked at 9:13 and moves the clock to
        // 9:15:00, where the second is exactly 15 minutes old, so it is marked Window Expired and
        // not forwarded.
        QCOMPARE(host.list[1][Status], "Window Expired");
        QCOMPARE(host.list[1][Retrieved], "Not Yet");
        QCOMPARE(host.forwarded.size(), 1);
    }

    void commandsDuringARun_areRefused()
    {
        FakeHost host;
        host.clock = QDateTime(QDate(2026, 3, 5), QTime(9, 6));
        host.list = {entry(1, {"9:00:00 AM"}), entry(2)};
        Scheduler scheduler(runState());
        QList<bool> answers;
        // Every command issued while a slot is being forwarded returns false and changes nothing:
        // the cursor stays at 1 and no second forward happens.
        host.onForward = [&] {
            answers << scheduler.RunSchedule(host, kFirstStart) << scheduler.Page_Next(host)
                    << scheduler.Page_All(host) << scheduler.Page_Previous(host);
        };
        QVERIFY(scheduler.RunSchedule(host, kFirstStart));
        QCOMPARE(answers, (QList<bool>{false, false, false, false}));
        QCOMPARE(scheduler.pagingCursor(), 1);
        QCOMPARE(host.forwarded.size(), 1);
    }

    void paging_cursorWraps_data()
    {
        QTest::addColumn<int>("entries");
        QTest::addColumn<QString>("commands");
        QTest::addColumn<QList<int>>("sentRows");
        QTest::newRow("next after start-up sends 2") << 3 << "N" << QList<int>{2};
        QTest::newRow("previous after start-up sends the last") << 3 << "P" << QList<int>{3};
        QTest::newRow("three: next wraps") << 3 << "NNN" << QList<int>{2, 3, 1};
        QTest::newRow("three: previous wraps") << 3 << "PPPP" << QList<int>{3, 2, 1, 3};
        QTest::newRow("single entry") << 1 << "NPNP" << QList<int>{1, 1, 1, 1};
    }
    void paging_cursorWraps()
    {
        QFETCH(int, entries);
        QFETCH(QString, commands);
        QFETCH(QList<int>, sentRows);
        FakeHost host;
        host.clock = QDateTime(QDate(2026, 3, 5), QTime(15, 0));
        for (int i = 1; i <= entries; ++i)
            host.list.append(entry(i, {}, "05/03/2026 14:59:00")); // forwarded a minute ago, no times
        Scheduler scheduler(runState());
        for (QChar command : commands)
            QVERIFY(command == u'N' ? scheduler.Page_Next(host) : scheduler.Page_Previous(host));
        QList<int> sent;
        for (const QString& text : host.forwarded)
            sent.append(text.section(' ', -1).toInt());
        QCOMPARE(sent, sentRows);
        QCOMPARE(host.events.last(), "start"); // the service runs after every paging command
    }

    void paging_hundredAndFifty()
    {
        FakeHost host;
        for (int i = 1; i <= 150; ++i)
            host.list.append(entry(i));
        Scheduler scheduler(runState());
        // Next goes from 99 to 100, then wraps to 1 although 150 entries exist. Previous goes from
        // 100 to the last entry, 150, and from 150 stays at 150, as the paging-cursor table also
        // expects.
        scheduler.setPagingCursor(99);
        QVERIFY(scheduler.Page_Next(host));
        QCOMPARE(scheduler.pagingCursor(), 100);
        QVERIFY(scheduler.Page_Next(host));
        QCOMPARE(scheduler.pagingCursor(), 1);
        scheduler.setPagingCursor(100);
        QVERIFY(scheduler.Page_Previous(host));
        QCOMPARE(scheduler.pagingCursor(), 150);
        QVERIFY(scheduler.Page_Previous(host));
        QCOMPARE(scheduler.pagingCursor(), 150);
    }

    void pageAll_sendsRowsBelowHundred_inListOrder()
    {
        FakeHost host;
        for (int i = 1; i <= 120; ++i)
            host.list.append(entry(i));
        host.failing = {"http://example.test/7"};
        Scheduler scheduler(runState());
        QVERIFY(scheduler.Page_All(host));
        // Rows 1 to 99 are paged and row 7 fails, which leaves 98 forwards; row 100 onward keeps
        // New.
        QCOMPARE(host.forwarded.size(), 98);
        QCOMPARE(host.forwarded.first(), "text at anchor 1");
        QCOMPARE(host.forwarded.last(), "text at anchor 99");
        QCOMPARE(host.list[6][Status], "Retrieve Failure");
        QCOMPARE(host.list[99][Status], "New");
        QCOMPARE(scheduler.pagingCursor(), 1); // Page_All neither reads nor moves it
    }

    void paging_emptyListOrUpdate_doesNothing()
    {
        FakeHost host;
        Scheduler scheduler(runState());
        // With no entries, every paging command returns true but touches nothing, not even the
        // tick.
        QVERIFY(scheduler.Page_Next(host));
        QVERIFY(scheduler.Page_Previous(host));
        QVERIFY(scheduler.Page_All(host));
        QVERIFY(host.events.isEmpty());

        host.list = {entry(1)};
        runState().UpdateInProgress = true;
        // While UpdateInProgress is set, paging is refused with false before the tick is stopped.
        QVERIFY(!scheduler.Page_Next(host));
        QVERIFY(host.events.isEmpty());
    }

    // A stop ends the work it was given for; the user's next command must not fail on it at once.
    void stopRequestedEarlier_nextCommandStartsClean_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("run") << "run";
        QTest::newRow("page all") << "all";
        QTest::newRow("page next") << "next";
        QTest::newRow("page previous") << "previous";
    }
    void stopRequestedEarlier_nextCommandStartsClean()
    {
        QFETCH(QString, command);
        FakeHost host;
        host.clock = QDateTime(QDate(2026, 3, 5), QTime(9, 6));
        host.list = {entry(1, {"9:00:00 AM"})};
        QList<bool> stopSeenByRetrieve;
        host.onRetrieve = [&] { stopSeenByRetrieve.append(runState().StopRequested); };
        // StopRequested is set before the scheduler exists, and each command clears it before its
        // first retrieval, so the slot is still fetched and sent.
        runState().StopRequested = true;
        Scheduler scheduler(runState());
        if (command == "run")
            QVERIFY(scheduler.RunSchedule(host, kFirstStart));
        else if (command == "all")
            QVERIFY(scheduler.Page_All(host));
        else if (command == "next")
            QVERIFY(scheduler.Page_Next(host));
        else
            QVERIFY(scheduler.Page_Previous(host));
        QCOMPARE(stopSeenByRetrieve, QList<bool>{false});
        QCOMPARE(host.forwarded, QStringList{"text at anchor 1"});
        QCOMPARE(host.list[0][Status], "Suceeded");
    }

    void stopDuringARun_isSeenByTheWorkInProgress()
    {
        FakeHost host;
        host.list = {entry(1), entry(2)};
        QList<bool> stopSeen;
        Scheduler scheduler(runState());
        host.onRetrieve = [&] {
            stopSeen.append(runState().StopRequested);
            runState().StopRequested = true; // the user's Stop arrives while the page downloads
        };
        QVERIFY(scheduler.Page_All(host));
        QCOMPARE(stopSeen.first(), false);
        // A stop raised during the first retrieval is not cleared when the command ends.
        QVERIFY(runState().StopRequested); // left for the download or forwarding that looks at it
    }

    void finishAfterCurrentSlot_keepsTheSlotsOutcome_andLeavesTheRest()
    {
        FakeHost host;
        host.clock = QDateTime(QDate(2026, 3, 5), QTime(9, 6));
        host.list = {entry(1, {"9:00:00 AM"}), entry(2, {"9:01:00 AM"}), entry(3, {"9:02:00 AM"})};
        Scheduler scheduler(runState());
        QVERIFY(!scheduler.finishRequested());
        // A request made while no run is working is not kept, so it cannot end a later run early.
        scheduler.finishAfterCurrentSlot(); // nothing works: nothing to finish
        QVERIFY(!scheduler.finishRequested());
        host.onForward = [&] {
            // The finish is requested during the first forward: that slot still completes and is
            // handed to slotFinished, and the other two keep New.
            if (host.forwarded.size() == 1)
                scheduler.finishAfterCurrentSlot();
        };
        QVERIFY(scheduler.RunSchedule(host, kFirstStart));
        QCOMPARE(host.forwarded, QStringList{"text at anchor 1"});
        QCOMPARE(host.lastStatuses(), (QStringList{"Suceeded", "New", "New"}));
        // The finished slot was handed over for saving with its outcome written.
        QCOMPARE(host.finishedStatuses, (QList<QStringList>{{"Suceeded", "New", "New"}}));
        QCOMPARE(host.events.last(), "start");

        // The next run starts afresh and sends the rest.
        host.onForward = nullptr;
        // The finish request does not outlive its run: Page_All afterwards sends all three entries
        // and hands each one to slotFinished, which gives four forwards and four handovers in
        // total.
        QVERIFY(scheduler.Page_All(host));
        QCOMPARE(host.forwarded.size(), 4);
        QCOMPARE(host.finishedStatuses.size(), 4);
    }

    void pagePrevious_afterEntriesWereDeleted_staysInTheList()
    {
        FakeHost host;
        host.list = {entry(1), entry(2)};
        Scheduler scheduler(runState());
        // A cursor beyond the list is brought back into it: Previous from 5 with two entries lands
        // on 2 and sends entry 2.
        scheduler.setPagingCursor(5); // five entries once, three deleted since
        QVERIFY(scheduler.Page_Previous(host));
        QCOMPARE(scheduler.pagingCursor(), 2);
        QCOMPARE(host.forwarded, QStringList{"text at anchor 2"});
    }
};

QTEST_GUILESS_MAIN(TestScheduler)
#include "tst_scheduler.moc"
