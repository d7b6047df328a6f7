/*
 * Drives the main window's toolbar buttons, menu item, F5 key and service tick against the texting
 * service behind it, with entries set straight into the service's model. Each test builds a
 * TestMainWindow in its own TestHome, after init has reset the message boxes and the global
 * settings. A move must stop the service, while a delete leaves it running; neither may write the
 * list file. The tick animates the status, and a refresh is refused while an update is in
 * progress.
 */
#include "common/run_state.h"
#include "common/settings.h"
#include "model/selections_file.h"
#include "support/test_home.h"
#include "support/test_program.h"
#include "ui/frm_list.h"
#include "ui/message_box.h"

#include <QAction>
#include <QTest>
#include <QTreeView>

class TestCommands : public QObject
{
    Q_OBJECT

private:
    // Every field of every entry gets its own text, with entries numbered from 1, so any misplaced
    // entry or field shows in a comparison.
    static QList<Entry> entries(int count)
    {
        QList<Entry> list;
        for (int i = 1; i <= count; ++i) {
            Entry e;
            for (int field = 0; field < kEntryFieldCount; ++field)
                e[field] = QString("e%1 f%2").arg(i).arg(field);
            list.append(e);
        }
        return list;
    }

private slots:
    // Runs before each test, so no message box record or setting carries over; ShowWizard is set
    // to "1" on otherwise default settings.
    void init()
    {
        MessageBox::reset();
        appSettings() = Settings{};
        appSettings().ShowWizard = "1";
    }

    // Moving the first entry up or the last one down leaves it where it is.
    void move_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("selected");
        QTest::addColumn<bool>("up");
        QTest::addColumn<int>("expectedRow");
        QTest::newRow("third of five up") << 5 << 2 << true << 1;
        QTest::newRow("third of five down") << 5 << 2 << false << 3;
        QTest::newRow("first up stays") << 5 << 0 << true << 0;
        QTest::newRow("last down stays") << 5 << 4 << false << 4;
    }
    void move()
    {
        QFETCH(int, count);
        QFETCH(int, selected);
        QFETCH(bool, up);
        QFETCH(int, expectedRow);
        TestHome home;
        TestMainWindow window;
        const QList<Entry> before = entries(count);
        window.service().model().setEntries(before);
        // The service is running before the move, so the checks below show that the move stops it.
        window.service().StartTextingService();
        window.selectRow(selected);
        window.toolbarButton(up ? ToolbarButton::MoveUp : ToolbarButton::MoveDown)->trigger();
        QCOMPARE(window.entries()[expectedRow], before[selected]);
        QCOMPARE(listCell(window.entryList(), expectedRow, WebText), before[selected][WebText]);
        QCOMPARE(window.selectedRow(), expectedRow);
        QCOMPARE(window.entries().size(), count);
        // In a real move the two entries swap places.
        if (expectedRow != selected)
            QCOMPARE(window.entries()[selected], before[expectedRow]); // the neighbour took its place
        QCOMPARE(window.statusText(), "Status: Stopped");
        QVERIFY(!window.service().serviceTick().isActive());
        QVERIFY(!QFile::exists(selectionsFilePath())); // a move reaches the file with the next save
    }

    // The delete button is enabled by hand, then must be disabled again once the entry is gone.
    void delete_removesTheSelected_withoutSaving()
    {
        TestHome home;
        TestMainWindow window;
        const QList<Entry> before = entries(3);
        window.service().model().setEntries(before);
        window.toolbarButton(ToolbarButton::DeleteEntry)->setEnabled(true);
        window.selectRow(1);
        window.toolbarButton(ToolbarButton::DeleteEntry)->trigger();
        QCOMPARE(window.entries(), (QList<Entry>{before[0], before[2]}));
        QCOMPARE(window.entryList()->model()->rowCount(), 2);
        QVERIFY(!window.toolbarButton(ToolbarButton::DeleteEntry)->isEnabled());
        // A delete leaves the service running and its status as it was.
        QCOMPARE(window.statusText(), "Status: Starting");
        QVERIFY(window.service().serviceTick().isActive());
        QVERIFY(!QFile::exists(selectionsFilePath()));

        // With no row selected, the menu's delete removes nothing.
        window.entryList()->clearSelection();
        window.menuItem("ddmDelete")->trigger(); // nothing selected: nothing removed
        QCOMPARE(window.entries().size(), 2);
    }

    // Starting from a second count of 0, the status cycles through six texts with zero to five
    // dots, so the seventh tick returns to no dots. The count ends at 1, and the tick is running
    // again after the run.
    void tick_animatesAndRunsEverySixth()
    {
        TestHome home;
        TestMainWindow window;
        window.service().setSecondCount(0);
        QStringList statuses;
        for (int i = 0; i < 7; ++i) {
            window.service().onServiceTick();
            statuses << window.statusText();
        }
        QCOMPARE(statuses, (QStringList{"Status: Monitoring", "Status: Monitoring.", "Status: Monitoring..",
                                        "Status: Monitoring...", "Status: Monitoring....",
                                        "Status: Monitoring.....", "Status: Monitoring"}));
        QCOMPARE(window.service().secondCount(), 1);
        QVERIFY(window.service().serviceTick().isActive()); // the run restarted the tick
    }

    // The window is shown and exposed because F5 has to arrive as a key event on it.
    void refresh_byF5_andRefusedDuringAnUpdate()
    {
        TestHome home;
        TestMainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.service().StopTextingService();
        window.service().runState().UpdateInProgress = true;
        // While UpdateInProgress is set, RefreshList changes neither the status nor the stopped
        // tick.
        window.service().RefreshList();
        QCOMPARE(window.statusText(), "Status: Stopped");
        QVERIFY(!window.service().serviceTick().isActive());
        window.service().runState().UpdateInProgress = false;
        QTest::keyClick(&window, Qt::Key_F5);
        QCOMPARE(window.statusText(), "Status: Refresh");
        QVERIFY(window.service().serviceTick().isActive());
        QCOMPARE(window.service().runState().Activity, int(ActivityIdle));
    }
};

// QTEST_MAIN, not the GUI-less form, since these tests build widgets.
QTEST_MAIN(TestCommands)
#include "tst_commands.moc"
