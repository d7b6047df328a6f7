// The texting service on its own, without any window: its commands on the entries, the list on disk, the
// model the main window shows, and a page that cannot be had while it works.

#include "common/run_state.h"
#include "common/settings.h"
#include "core/texting_service.h"
#include "model/date_text.h"
#include "model/entry_model.h"
#include "model/selections_file.h"
#include "retrieval/retrieve.h"
#include "support/fixed_clock.h"
#include "support/test_home.h"
#include "support/unreachable_address.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// The moment reported by every FixedClock in this file; the Retrieved stamp of a failed page must
// equal it.
const QDateTime kMoment(QDate(2026, 12, 16), QTime(9, 30, 5));

// Without an address, the page address is the text appended to a fixed prefix, so each entry from
// threeEntries has its own address.
Entry entry(const QString& text, const QString& address = QString())
{
    Entry e;
    e[WebText] = text;
    e[PageAddress] = address.isEmpty() ? "http://example.test/" + text : address;
    e[Retrieved] = "Not Yet";
    e[Forwarded] = "Not Yet";
    e[Status] = "New";
    e[RetrievalCycle] = "1";
    e[Time1] = "8:00:00 AM";
    return e;
}

// Three entries that differ only by text and address, so any row swap or loss shows in
// comparisons.
QList<Entry> threeEntries()
{
    return {entry("first"), entry("second"), entry("third")};
}

// Message boxes that would have been shown.
class RecordedMessages final : public MessageHost
{
public:
    MsgAnswer message(const QString& text, const QString&, MsgIcon, MsgButtons) override
    {
        shown.append(text);
        return MsgAnswer::Ok;
    }
    QStringList shown;
};

} // namespace

class TestTextingService : public QObject
{
    Q_OBJECT

private slots:
    // The same unreachable page is reached two ways: through the service's paging, and through the
    // settings dialog's test retrieval.
    void pageThatCannotBeHad_stampsOnlyItsEntry_data()
    {
        QTest::addColumn<bool>("paging");
        QTest::newRow("paging command") << true;
        QTest::newRow("settings dialog's test") << false;
    }
    // The status text is set beforehand so the final check can show that neither path overwrites
    // it, and the spy starts after setEntries so the load itself is not counted.
    void pageThatCannotBeHad_stampsOnlyItsEntry()
    {
        QFETCH(bool, paging);
        TestHome home;
        Settings settings;
        const FixedClock clock(kMoment);
        TextingService service(settings, clock);
        QList<Entry> entries = threeEntries();
        entries[1] = entry("Latest news", unreachableAddress());
        service.model().setEntries(entries);
        service.setStatusText("Status: Monitoring..");
        QSignalSpy changedCells(&service.model(), &EntryModel::dataChanged);

        if (paging) {
            // rowSelected must fire exactly once, carrying row 1, the paged entry.
            QSignalSpy selected(&service, &TextingService::rowSelected);
            // The paging cursor starts on the first entry: the next one is the second.
            service.Page_Next();
            QCOMPARE(selected.size(), 1);
            QCOMPARE(selected[0][0].toInt(), 1);
            // A failed retrieval still stamps Retrieved with the clock's moment; only Status tells
            // of the failure.
            const QString stamp = service.entries()[1][Retrieved];
            QCOMPARE(readDateText(stamp, QLocale::system()), std::optional<QDateTime>(kMoment));
            QCOMPARE(service.entries()[1][Status], "Retrieve Failure");
            // Scans every dataChanged emission for one whose first index is row 1, column
            // Retrieved; a change whose range begins at another cell would not count.
            const auto stampedCell = [&] {
                for (const QList<QVariant>& change : changedCells) {
                    const auto cell = change[0].value<QModelIndex>();
                    if (cell.row() == 1 && cell.column() == Retrieved)
                        return true;
                }
                return false;
            };
            QVERIFY(stampedCell()); // the list showing the model is told
            // The service's retrievals are unattended: nothing they meet can become a box.
            const RetrieveOptions options = service.retrieveOptions();
            QVERIFY(!options.interactive);
            QVERIFY(!options.messages);
        } else {
            // The settings dialog's test asks with boxes, and stamps no entry.
            RecordedMessages messages;
            // The service's own options are copied and made interactive with a recording host, the
            // way the dialog's test would ask for them.
            RetrieveOptions options = service.retrieveOptions();
            options.interactive = true;
            options.messages = &messages;
            const TestRetrievalResult result = testRetrieval(entries[1][PageAddress], entries[1][WebText],
                                                             service.testRetrievalHost(), options);
            // The test retrieval only reports: row 1 stays as loaded and no cell change is
            // signalled.
            QVERIFY(!result.retrieved);
            QCOMPARE(result.text, "Retrieve Failure");
            QCOMPARE(service.entries()[1], entries[1]);
            QVERIFY(changedCells.isEmpty());
            QVERIFY2(messages.shown.isEmpty(), qPrintable(messages.shown.join('\n'))); // not a box of its own
        }
        // Both paths leave the status text, the other two rows and the idle activity untouched.
        QCOMPARE(service.statusText(), "Status: Monitoring..");
        QCOMPARE(service.entries()[0], entries[0]);
        QCOMPARE(service.entries()[2], entries[2]);
        QCOMPARE(service.runState().Activity, int(ActivityIdle));
    }

    // order lists, for each position afterwards, the original row found there: moving row 0 down
    // by 2 gives {1, 2, 0}. Rows out of range and moves past either end leave {0, 1, 2}, the mark
    // of no change.
    void deleteAndMove_data()
    {
        QTest::addColumn<bool>("move");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("offset");
        QTest::addColumn<QList<int>>("order"); // the rows of the three entries, as they stand afterwards
        QTest::newRow("delete the first") << false << 0 << 0 << QList<int>{1, 2};
        QTest::newRow("delete the last") << false << 2 << 0 << QList<int>{0, 1};
        QTest::newRow("delete before the first") << false << -1 << 0 << QList<int>{0, 1, 2};
        QTest::newRow("delete past the last") << false << 3 << 0 << QList<int>{0, 1, 2};
        QTest::newRow("move the second up") << true << 1 << -1 << QList<int>{1, 0, 2};
        QTest::newRow("move the first down") << true << 0 << 1 << QList<int>{1, 0, 2};
        QTest::newRow("move the first down by two") << true << 0 << 2 << QList<int>{1, 2, 0};
        QTest::newRow("move the first up") << true << 0 << -1 << QList<int>{0, 1, 2};
        QTest::newRow("move the last down") << true << 2 << 1 << QList<int>{0, 1, 2};
        QTest::newRow("move one past the last up") << true << 3 << -1 << QList<int>{0, 1, 2};
        QTest::newRow("move before the first down") << true << -1 << 1 << QList<int>{0, 1, 2};
    }
    void deleteAndMove()
    {
        QFETCH(bool, move);
        QFETCH(int, row);
        QFETCH(int, offset);
        QFETCH(QList<int>, order);
        TestHome home;
        Settings settings;
        TextingService service(settings, systemClock());
        const QList<Entry> before = threeEntries();
        service.model().setEntries(before);
        // Whether the command should have changed anything follows from order alone.
        const bool changed = order != QList<int>{0, 1, 2};

        // moveEntry returns the entry's new row, row + offset (0 + 2 gives 2), or -1 when nothing
        // moved; deleteEntry returns whether a row was removed.
        if (move)
            QCOMPARE(service.moveEntry(row, offset), changed ? row + offset : -1);
        else
            QCOMPARE(service.deleteEntry(row), changed);

        QList<Entry> expected;
        for (int kept : order)
            expected.append(before[kept]);
        QCOMPARE(service.entries(), expected);
        EntryModel& model = service.model();
        // The model must show the same rows in the same order, checked through each row's WebText.
        QCOMPARE(model.rowCount(), int(order.size()));
        for (int shown = 0; shown < order.size(); ++shown)
            QCOMPARE(model.index(shown, WebText).data().toString(), before[order[shown]][WebText]);
        // Only a real change marks the list unsaved, and neither command writes the file.
        QCOMPARE(service.hasUnsavedChanges(), changed);
        QVERIFY(!QFile::exists(selectionsFilePath())); // the change reaches the file with the next save
    }

    void addEntry_savesTheList_data()
    {
        QTest::addColumn<bool>("folderThere");
        QTest::newRow("saved") << true;
        QTest::newRow("install folder gone") << false;
    }
    // addEntry saves at once and returns whether the save worked; the entry is added either way.
    void addEntry_savesTheList()
    {
        QFETCH(bool, folderThere);
        TestHome home;
        Settings settings;
        TextingService service(settings, systemClock());
        service.model().setEntries({entry("first")});
        // Removing the install folder makes the save fail.
        if (!folderThere)
            QVERIFY(QDir(home.installDir()).removeRecursively());

        QCOMPARE(service.addEntry(entry("Headline")), folderThere);
        QCOMPARE(service.model().rowCount(), 2);
        QCOMPARE(service.entries()[1][WebText], "Headline");
        // After a failed save the list stays unsaved, and lastSaveError names the list file's
        // path.
        QCOMPARE(service.hasUnsavedChanges(), !folderThere);
        if (folderThere) {
            QVERIFY(service.lastSaveError().isEmpty());
            const SelectionsLoad onDisk =
                LoadWebsiteLinks(selectionsFilePath(), service.systemDateOrder(), QLocale::system());
            QCOMPARE(onDisk.entries, service.entries());
        } else {
            QVERIFY(service.lastSaveError().contains(selectionsFilePath()));
            QVERIFY(!QFile::exists(selectionsFilePath()));
        }
    }

    // Stopping sets StopRequested, shows "Status: Stopped", halts the tick and emits
    // serviceStopped once.
    void stop_asksTheWorkToStop_andSaysSo()
    {
        TestHome home;
        Settings settings;
        TextingService service(settings, systemClock());
        service.StartTextingService();
        QVERIFY(service.serviceTick().isActive());
        QVERIFY(!service.runState().StopRequested);
        // The spy is made after the start, so only the stop's emission is counted.
        QSignalSpy stopped(&service, &TextingService::serviceStopped);

        service.StopTextingService();
        QVERIFY(service.runState().StopRequested);
        QCOMPARE(service.statusText(), "Status: Stopped");
        QVERIFY(!service.serviceTick().isActive());
        QCOMPARE(stopped.size(), 1);
    }

    // Seven named columns followed by "Time 1" to "Time 20" make 27, in this order.
    void model_hasTheColumnsOfTheList()
    {
        QStringList expected = {"Web txt", "Page Address",    "Retrieved", "Forwarded",
                                "Status",  "Retrieval Cycle", "Once Date"};
        for (int time = 1; time <= 20; ++time)
            expected << QString("Time %1").arg(time);
        Settings settings;
        TextingService service(settings, systemClock());
        const EntryModel& model = service.model();
        QCOMPARE(model.columnCount(), 27);
        QStringList titles;
        for (int column = 0; column < model.columnCount(); ++column)
            titles << model.headerData(column, Qt::Horizontal).toString();
        QCOMPARE(titles, expected);
    }

    // An edit through the model reaches the service's entries; text is made storable on the way,
    // so a tab becomes a space.
    void fieldEditThroughTheModel_reachesTheEntries()
    {
        Settings settings;
        TextingService service(settings, systemClock());
        service.model().setEntries(threeEntries());
        EntryModel& model = service.model();
        QSignalSpy changedCells(&model, &EntryModel::dataChanged);

        QVERIFY(model.setData(model.index(1, Status), "Suceeded"));
        QCOMPARE(service.entries()[1][Status], "Suceeded");
        QCOMPARE(model.index(1, Status).data().toString(), "Suceeded");
        // Made storable on the way in, as any field write is.
        QVERIFY(model.setData(model.index(0, WebText), "price\t12.50"));
        QCOMPARE(service.entries()[0][WebText], "price 12.50");
        // One dataChanged per successful setData, the first for row 1's Status cell.
        QCOMPARE(changedCells.size(), 2);
        QCOMPARE(changedCells[0][0].value<QModelIndex>(), model.index(1, Status));
        // threeEntries builds the same entries each time, so a fresh call can serve as the
        // untouched reference for row 2.
        QCOMPARE(service.entries()[2], threeEntries()[2]);
    }
};

QTEST_GUILESS_MAIN(TestTextingService)
#include "tst_texting_service.moc"
