/*
 * Tests a retrieval from an address that cannot be reached. Retrieve returns false and leaves the
 * status text and the first and third entries alone. In real mode the second entry, the one picked
 * by the current due slot's priority row of 2, gets a Retrieved stamp no earlier than about two
 * seconds before the call, and the list shows the same text; test-only mode stamps nothing. No
 * message box is expected.
 */
#include "model/date_text.h"
#include "support/test_program.h"
#include "ui/message_box.h"
#include "common/settings.h"
#include "ui/frm_list.h"
#include "ui/main_window_retrieval.h"
#include "schedule/due_slots.h"
#include "support/test_home.h"
#include "support/unreachable_address.h"

#include <QTest>
#include <QTreeWidget>

class TestMainWindowRetrieval : public QObject
{
    Q_OBJECT

private:
private slots:
    void retrieve_stampsTheCurrentSlotsEntry_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("real") << int(RetrieveMode::Real);
        QTest::newRow("test only") << int(RetrieveMode::TestOnly);
    }
    void retrieve_stampsTheCurrentSlotsEntry()
    {
        QFETCH(int, mode);
        TestHome home;
        appSettings() = Settings{};
        MessageBox::reset();
        TestMainWindow window;
        QList<Entry> entries(3);
        for (Entry& e : entries) {
            e[Retrieved] = "Not Yet";
            e[Status] = "New";
        }
        window.service().model().setEntries(entries);
        window.service().setStatusText("Status: Monitoring..");
        dueSlots().reset();
        dueSlots().current = 4;
        // Priority row 2 is checked against entries[1] below, while entries[0] and entries[2] must
        // stay "Not Yet".
        dueSlots().currentSlot().priorityRow = 2;

        // Two seconds of slack in all: the stamp text keeps only whole seconds, so it can fall
        // below the exact start time.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        MainWindowRetrieval retrieval(window);
        QVERIFY(!retrieval.Retrieve(unreachableAddress(), RetrieveMode(mode)));
        QCOMPARE(window.statusText(), "Status: Monitoring..");
        QCOMPARE(window.entries()[0][Retrieved], "Not Yet");
        QCOMPARE(window.entries()[2][Retrieved], "Not Yet");
        if (RetrieveMode(mode) == RetrieveMode::Real) {
            // The stamp must read back as a date in the system locale.
            const auto stamp = readDateText(window.entries()[1][Retrieved], QLocale::system());
            QVERIFY2(stamp && *stamp >= before.addSecs(-1), qPrintable(window.entries()[1][Retrieved]));
            QCOMPARE(listCell(window.ListView1(), 1, Retrieved), window.entries()[1][Retrieved]);
        } else {
            QCOMPARE(window.entries()[1][Retrieved], "Not Yet");
        }
        QVERIFY(MessageBox::takeShown().isEmpty()); // an unreachable page is not a box of its own
    }
};

QTEST_MAIN(TestMainWindowRetrieval)
#include "tst_main_window_retrieval.moc"
