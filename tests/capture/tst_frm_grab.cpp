/*
 * Tests the Retrieval Settings dialog, frmGrab, both on its own and as the list window and the
 * capture path open it, checking what it shows for the settings it is given and what it gives back
 * or stores. Tests build rows with small helpers and either put them into a TestMainWindow's model
 * or hand their settings straight to a dialog. Nested modal dialogs are answered by whenModal
 * callbacks, registered before the click that opens them. Message boxes are recorded rather than
 * waited on: a test queues the answer with setNextAnswer and reads what appeared with takeShown,
 * and cleanup fails a test that leaves one unread. File checks compare bytes with what
 * SaveWebsiteLinks writes for the expected entries, and the cancel tests rely on a fresh TestHome
 * having no selections file.
 */
#include "common/run_state.h"
#include "common/settings.h"
#include "modal_driver.h"
#include "model/selections_file.h"
#include "support/fixed_clock.h"
#include "support/test_home.h"
#include "support/test_program.h"
#include "ui/capture_selection.h"
#include "ui/frm_grab.h"
#include "ui/frm_list.h"
#include "ui/frm_time.h"
#include "ui/message_box.h"

#include <QApplication>
#include <QComboBox>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>

#include <algorithm>

namespace {

// Builds a full list row. The address is made from the text, so entries with different texts
// differ in address too. The retrieval columns hold fixed sample values. The times fill Time1
// onward in order, so entry("a", "7", {"8:00:00 AM"}) has Time1 = "8:00:00 AM" and leaves later
// time columns as a default Entry holds them.
Entry entry(const QString& text, const QString& cycle, const QStringList& times)
{
    Entry e;
    e[WebText] = text;
    e[PageAddress] = "http://news.example.test/" + text;
    e[Retrieved] = "16/12/26 09:30:05 AM";
    e[Forwarded] = "Not Yet";
    e[Status] = "Suceeded";
    e[RetrievalCycle] = cycle;
    e[OnceDate] = "01/01/26 12:00:00 AM";
    for (int i = 0; i < times.size(); ++i)
        e[Time1 + i] = times[i];
    return e;
}

// Counts hours from 1 to 12 and then starts over, all AM. So numberedTimes(3) is 1, 2 and 3 AM,
// and numberedTimes(20) runs 1 AM to 12 AM and then 1 AM to 8 AM, repeating eight values.
QStringList numberedTimes(int count)
{
    QStringList times;
    for (int i = 0; i < count; ++i)
        times << QStringLiteral("%1:00:00 AM").arg(i % 12 + 1);
    return times;
}

// A file that is absent or won't open yields empty bytes, so a comparison with expected contents
// simply fails.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What the selections file holds for these entries.
QByteArray savedForm(const QList<Entry>& entries, int order)
{
    const QString path = QDir::temp().filePath("tst_frm_grab_expected.txt");
    // Goes through a temporary file so the expected bytes come from the same writer the program
    // uses. Returning "<not written>" on failure keeps a failed save from matching the empty read
    // of a file that was never written.
    if (!SaveWebsiteLinks(entries, order, path))
        return "<not written>";
    const QByteArray bytes = readFile(path);
    QFile::remove(path);
    return bytes;
}

// Fixed time for dialogs given this clock. The Time Selector then defaults to "2:07:45 PM", and
// changing only the hour to 9 keeps the minutes, seconds and PM, giving "9:07:45 PM".
const QDateTime kAfternoon(QDate(2026, 12, 16), QTime(14, 7, 45));

// Whether a main window has been made.
bool anyMainWindow()
{
    // Scans every live widget, so a main window made anywhere in the process counts, not only one
    // a test holds.
    const QList<QWidget*> widgets = QApplication::allWidgets();
    return std::any_of(widgets.begin(), widgets.end(), [](QWidget* w) { return qobject_cast<frmList*>(w); });
}

// The settings dialog for an entry of the list, as a double click opens it.
std::unique_ptr<frmGrab> editing(const Entry& entry)
{
    // Kept on the heap so a test can end the dialog's life with a block and let it go before the
    // list is edited.
    return std::make_unique<frmGrab>(RetrievalDialogMode::EditEntry, entrySettings(entry));
}

} // namespace

// Lets EntrySettings be a QTest data column and be read back with QFETCH in settings_inAndOut.
Q_DECLARE_METATYPE(EntrySettings)

class TestFrmGrab : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every test function and data row, so settings and the record of shown message
    // boxes never carry over from one to the next.
    void init()
    {
        MessageBox::reset();
        appSettings() = Settings{};
        appSettings().ShowWizard = "1";
    }
    // Any message box a test did not read with takeShown fails it, so an unexpected warning cannot
    // go unnoticed.
    void cleanup() { QVERIFY(MessageBox::takeShown().isEmpty()); }

    void freshCapture_opensOnDay_withNoTimes()
    {
        TestHome home;
        {
            // Made in its own block so this dialog is destroyed before the second one is built.
            frmGrab dialog(RetrievalDialogMode::FreshCapture, EntrySettings{});
            QCOMPARE(dialog.mode(), RetrievalDialogMode::FreshCapture);
            QCOMPARE(dialog.cboCycle()->currentText(), "Day");
            QCOMPARE(dialog.selectedCycleDays(), 1);
            QCOMPARE(dialog.lstTimes()->count(), 0);
            QVERIFY(dialog.txtWebText()->toPlainText().isEmpty());
            QVERIFY(dialog.txtPageAddress()->text().isEmpty());
        }
        EntrySettings captured;
        captured.webText = "Breaking\r\nnews";
        captured.pageAddress = "https://news.example.test/a?b=1";
        frmGrab dialog(RetrievalDialogMode::FreshCapture, captured);
        // The CR LF handed in shows as a single line break in the text box.
        QCOMPARE(dialog.txtWebText()->toPlainText(), "Breaking\nnews");
        QCOMPARE(dialog.txtPageAddress()->text(), "https://news.example.test/a?b=1");
        QCOMPARE(dialog.cboCycle()->currentText(), "Day");
        QVERIFY(!anyMainWindow()); // making the dialog makes no main window
    }

    void window_isAFixedDialogCentredOnTheScreen()
    {
        TestHome home;
        QWidget opener;
        opener.setGeometry(0, 0, 200, 150);
        opener.show();
        // The opener sits at the screen's top-left corner, so a centred result shows the dialog
        // centres on the screen rather than on its parent.
        frmGrab dialog(RetrievalDialogMode::FreshCapture, EntrySettings{}, &opener);
        QCOMPARE(dialog.windowTitle(), "Retrieval Settings");
        QVERIFY(!(dialog.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        QCOMPARE(dialog.layout()->sizeConstraint(), QLayout::SetFixedSize);
        QCOMPARE(dialog.findChild<QTabWidget*>()->count(), 1);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QPoint screenCentre = dialog.screen()->availableGeometry().center();
        // Allows a few pixels of difference between the two centres; on failure the message prints
        // the dialog's actual centre.
        QVERIFY2((dialog.geometry().center() - screenCentre).manhattanLength() <= 4,
                 qPrintable(
                     QString("%1,%2").arg(dialog.geometry().center().x()).arg(dialog.geometry().center().y())));
    }

    void cycleTable_namesAndDays_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("days");
        // Listed in the combo box's order. Each row's days are what the list stores in
        // RetrievalCycle, so "Week" at row 6 stores "7".
        const std::pair<const char*, int> table[] = {
            {"Day", 1},    {"2 Days", 2}, {"3 Days", 3},   {"4 Days", 4},   {"5 Days", 5},
            {"6 Days", 6}, {"Week", 7},   {"2 Weeks", 14}, {"3 Weeks", 21}, {"4 Weeks", 28}};
        int row = 0;
        for (const auto& [name, days] : table) {
            QTest::newRow(name) << row << QString::fromLatin1(name) << days;
            ++row;
        }
    }
    void cycleTable_namesAndDays()
    {
        QFETCH(int, row);
        QFETCH(QString, name);
        QFETCH(int, days);
        TestHome home;
        TestMainWindow window;
        // The first entry carries the row's days, so its dialog should show that name. The second
        // starts on "1", so choosing the row visibly changes what is stored.
        window.service().model().setEntries(
            {entry("shown", QString::number(days), {}), entry("chosen", "1", {})});

        // An entry's cycle shows as its name.
        {
            const auto dialog = editing(window.entries()[0]);
            // All ten cycles are offered, whatever the entry's own cycle is.
            QCOMPARE(dialog->cboCycle()->count(), 10);
            QCOMPARE(dialog->cboCycle()->itemText(row), name);
            QCOMPARE(dialog->cboCycle()->currentIndex(), row);
        }
        // Choosing the name stores its days.
        window.selectRow(1);
        QObject guard;
        // Runs once EditEntry shows the dialog modally for the selected second row, then picks the
        // row's cycle and confirms.
        whenModal<frmGrab>(&guard, [row](frmGrab* dialog) {
            dialog->cboCycle()->setCurrentIndex(row);
            dialog->cmdOK()->click();
        });
        window.EditEntry();
        QCOMPARE(window.entries()[1][RetrievalCycle], QString::number(days));
    }

    void add_twentyFirstRefused_removingOneMakesRoom()
    {
        TestHome home;
        const FixedClock clock(kAfternoon);
        const QStringList twenty = numberedTimes(20);
        // Twenty times fill every slot. The repeated values from numberedTimes(20) are kept
        // exactly as given.
        frmGrab dialog(RetrievalDialogMode::EditEntry, entrySettings(entry("full", "1", twenty)));
        dialog.setClock(&clock);
        QCOMPARE(dialog.times(), twenty);

        bool selectorOpened = false;
        QObject guard;
        // The watcher gives up after 300 ms, and the 400 ms wait below outlasts it, so a selector
        // opening late would still set the flag.
        whenModal<frmTime>(
            &guard,
            [&](frmTime* selector) {
                selectorOpened = true;
                selector->reject();
            },
            QDeadlineTimer(300));
        // The queued answer lets the warning return at once instead of waiting for a click.
        MessageBox::setNextAnswer(MsgAnswer::Ok);
        dialog.cmdAdd()->click();
        QTest::qWait(400);
        QVERIFY(!selectorOpened);
        const auto shown = MessageBox::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, "Warning: Maximum of twenty times may be stored.");
        QCOMPARE(shown[0].title, "Maximum entries exceeded");
        QCOMPARE(shown[0].icon, MsgIcon::Exclamation);
        QCOMPARE(dialog.lstTimes()->count(), 20);

        // Removing the fifth time, "5:00:00 AM", leaves nineteen and makes room for one more.
        dialog.lstTimes()->setCurrentRow(4);
        dialog.cmdRemove()->click();
        QCOMPARE(dialog.lstTimes()->count(), 19);
        // This time the selector is confirmed with its default, the clock's time.
        whenModal<frmTime>(&guard, [](frmTime* selector) { selector->cmdOK()->click(); });
        dialog.cmdAdd()->click();
        QCOMPARE(dialog.lstTimes()->count(), 20);
        QCOMPARE(dialog.times().last(), "2:07:45 PM"); // appended at the end
    }

    void add_appendsConfirmedTimes_cancelAddsNothing()
    {
        TestHome home;
        const FixedClock clock(kAfternoon);
        // A fresh capture starts with no times, so the list holds exactly what the confirmed Add
        // clicks put there.
        frmGrab dialog(RetrievalDialogMode::FreshCapture,
                       EntrySettings{"captured", "http://a.example.test/", {}, {}});
        dialog.setClock(&clock);
        QObject guard;
        whenModal<frmTime>(&guard, [](frmTime* selector) { selector->cmdOK()->click(); });
        dialog.cmdAdd()->click();
        whenModal<frmTime>(&guard, [](frmTime* selector) {
            // Hour 0 with AM should come back as "12:30:00 AM", the twelve-hour form of half past
            // midnight.
            selector->cboHour()->setEditText("0");
            selector->cboMinute()->setEditText("30");
            selector->cboSecond()->setEditText("00");
            selector->cboHalf()->setEditText("AM");
            selector->cmdOK()->click();
        });
        dialog.cmdAdd()->click();
        // A cancelled selector must add nothing, so the list still holds two here.
        whenModal<frmTime>(&guard, [](frmTime* selector) { selector->cmdCancel()->click(); });
        dialog.cmdAdd()->click();
        // The same time twice is allowed.
        whenModal<frmTime>(&guard, [](frmTime* selector) { selector->cmdOK()->click(); });
        dialog.cmdAdd()->click();
        QCOMPARE(dialog.times(), (QStringList{"2:07:45 PM", "12:30:00 AM", "2:07:45 PM"}));
    }

    void remove_selectsTheNeighbour_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("removed");
        QTest::addColumn<QStringList>("left");
        QTest::addColumn<int>("selected");
        // Each row gives the list size, the row removed, the times left and the row selected
        // afterward. The selection stays at the removed index when a row has moved up into it,
        // steps back one when the last was removed, and is -1 when nothing is left.
        QTest::newRow("second of three: the new second")
            << 3 << 1 << QStringList{"1:00:00 AM", "3:00:00 AM"} << 1;
        QTest::newRow("last of three: the second") << 3 << 2 << QStringList{"1:00:00 AM", "2:00:00 AM"} << 1;
        QTest::newRow("first of three: the new first")
            << 3 << 0 << QStringList{"2:00:00 AM", "3:00:00 AM"} << 0;
        QTest::newRow("the only one: none") << 1 << 0 << QStringList{} << -1;
    }
    void remove_selectsTheNeighbour()
    {
        QFETCH(int, count);
        QFETCH(int, removed);
        QFETCH(QStringList, left);
        QFETCH(int, selected);
        TestHome home;
        frmGrab dialog(RetrievalDialogMode::EditEntry,
                       entrySettings(entry("times", "1", numberedTimes(count))));
        dialog.show();
        dialog.lstTimes()->setCurrentRow(removed);
        QCOMPARE(dialog.selectedTimeRow(), removed);
        dialog.cmdRemove()->click();
        QCOMPARE(dialog.times(), left);
        QCOMPARE(dialog.selectedTimeRow(), selected);
        // Pending events are run and the selection checked again, so a queued change by the list
        // widget cannot move it after the click returns.
        QCoreApplication::processEvents();
        QCOMPARE(dialog.selectedTimeRow(), selected);
    }

    void remove_withNothingSelected_warns()
    {
        TestHome home;
        frmGrab dialog(RetrievalDialogMode::EditEntry, entrySettings(entry("times", "1", numberedTimes(2))));
        // A dialog opened for editing starts with no time selected, which is exactly the case the
        // warning covers.
        QCOMPARE(dialog.selectedTimeRow(), -1);
        MessageBox::setNextAnswer(MsgAnswer::Ok);
        dialog.cmdRemove()->click();
        const auto shown = MessageBox::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, "Warning: Entry must be selected first before it can be removed.");
        QCOMPARE(shown[0].title, "Warning");
        QCOMPARE(shown[0].icon, MsgIcon::Exclamation);
        QCOMPARE(dialog.lstTimes()->count(), 2);
    }

    void editByDoubleClick_showsTheTimes_okStoresThemPacked()
    {
        TestHome home;
        TestMainWindow window;
        const Entry other = entry("other", "7", {"8:00:00 AM"});
        // The empty middle slot shows how the dialog packs times. It lists two, and OK stores them
        // in Time1 and Time1 + 1 with the third slot cleared.
        const Entry edited = entry("edited", "14", {"9:00:00 AM", "", "5:00:00 PM"});
        window.service().model().setEntries({other, edited});
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Waits for the service to be running, so the test can see the open dialog stop it.
        QTRY_VERIFY(window.service().serviceTick().isActive());

        QStringList shownTimes;
        QString shownCycle;
        QString shownText;
        bool tickStopped = false;
        bool editMode = false;
        QObject guard;
        whenModal<frmGrab>(&guard, [&](frmGrab* dialog) {
            editMode = dialog->mode() == RetrievalDialogMode::EditEntry;
            shownTimes = dialog->times();
            shownCycle = dialog->cboCycle()->currentText();
            shownText = dialog->txtWebText()->toPlainText();
            // Read inside the callback, while the dialog is open, because the service must stay
            // stopped for the whole edit.
            tickStopped =
                !window.service().serviceTick().isActive() && window.statusText() == "Status: Stopped";
            QVERIFY(dialog->isModal());
            dialog->cmdOK()->click();
        });
        QTreeView* list = window.entryList();
        const QRect rect = list->visualRect(list->model()->index(1, 0));
        // An x of 20 lands inside the first column of row 1. The single click selects the row, and
        // the double click then opens it.
        const QPoint onTheRow(20, rect.center().y());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, onTheRow);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, onTheRow);

        QCOMPARE(shownTimes, (QStringList{"9:00:00 AM", "5:00:00 PM"}));
        QCOMPARE(shownCycle, "2 Weeks");
        QCOMPARE(shownText, "edited");
        QVERIFY(tickStopped);
        QVERIFY(editMode);

        Entry expected = edited;
        expected[Time1] = "9:00:00 AM";
        expected[Time1 + 1] = "5:00:00 PM";
        expected[Time1 + 2] = QString();
        QCOMPARE(window.entries(), (QList<Entry>{other, expected}));
        QCOMPARE(listCell(window.entryList(), 1, Time1 + 1), "5:00:00 PM");
        // The file must match, byte for byte, what saving the expected entries writes with the
        // same date order.
        QCOMPARE(readFile(selectionsFilePath()),
                 savedForm({other, expected}, window.service().systemDateOrder()));
        // After OK the service restarts, which shows as the Starting status and an active tick.
        QCOMPARE(window.statusText(), "Status: Starting");
        QVERIFY(window.service().serviceTick().isActive());
    }

    void editByDoubleClick_withNothingSelected_opensNothing()
    {
        TestHome home;
        TestMainWindow window;
        window.service().model().setEntries({entry("only", "1", {})});
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(window.service().serviceTick().isActive());
        // Stopping the service first means any restart by EditEntry would show as a change of
        // status.
        window.service().StopTextingService();
        bool opened = false;
        QObject guard;
        // The watcher expires after 300 ms and the 400 ms wait outlasts it, so a dialog opened
        // late would still be caught.
        whenModal<frmGrab>(
            &guard,
            [&](frmGrab* dialog) {
                opened = true;
                dialog->reject();
            },
            QDeadlineTimer(300));
        window.EditEntry();
        QTest::qWait(400);
        QVERIFY(!opened);
        QCOMPARE(window.statusText(), "Status: Stopped"); // not even the tick changed
    }

    void edit_cancel_leavesTheEntry_data()
    {
        QTest::addColumn<int>("how");
        // how: 0 clicks Cancel, 1 closes the window as the close box does, and 2 presses Escape.
        QTest::newRow("Cancel button") << 0;
        QTest::newRow("close box") << 1;
        QTest::newRow("Escape") << 2;
    }
    void edit_cancel_leavesTheEntry()
    {
        QFETCH(int, how);
        TestHome home;
        TestMainWindow window;
        const Entry edited = entry("edited", "3", {"9:00:00 AM"});
        window.service().model().setEntries({edited});
        window.selectRow(0);
        QObject guard;
        // Changes text, cycle and times before rejecting, so any edit that leaked into the entry
        // would show.
        whenModal<frmGrab>(&guard, [how](frmGrab* dialog) {
            dialog->txtWebText()->setPlainText("changed");
            dialog->cboCycle()->setCurrentIndex(0);
            dialog->lstTimes()->clear();
            if (how == 0)
                dialog->cmdCancel()->click();
            else if (how == 1)
                dialog->close();
            else
                QTest::keyClick(dialog, Qt::Key_Escape);
        });
        window.EditEntry();
        QCOMPARE(window.entries(), QList<Entry>{edited});
        // A rejected edit writes no selections file and leaves nothing unsaved, and the service
        // tick runs again.
        QVERIFY(!QFile::exists(selectionsFilePath()));
        QVERIFY(!window.service().hasUnsavedChanges());
        QVERIFY(window.service().serviceTick().isActive());
    }

    void webText_isStoredAsTheEntryKeepsIt_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("typed"); // null: left as shown
        QTest::addColumn<QString>("expected");
        // Text left untouched keeps its CR LF and non-breaking space, even though the text box
        // shows them differently.
        QTest::newRow("lines and a non-breaking space kept")
            << "one\r\ntwo\r\nthree\u00a0four" << QString() << "one\r\ntwo\r\nthree\u00a0four";
        // A line break typed into the text box is stored with a CR before it.
        QTest::newRow("typed line break stored as CR LF") << "x"
                                                          << "first\nsecond"
                                                          << "first\r\nsecond";
        QTest::newRow("typed TAB stored as a blank") << "x"
                                                     << "price\t12.50"
                                                     << "price 12.50";
    }
    void webText_isStoredAsTheEntryKeepsIt()
    {
        QFETCH(QString, stored);
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        TestHome home;
        TestMainWindow window;
        window.service().model().setEntries({entry(stored, "1", {})});
        window.selectRow(0);
        QObject guard;
        whenModal<frmGrab>(&guard, [typed](frmGrab* dialog) {
            if (!typed.isNull())
                dialog->txtWebText()->setPlainText(typed);
            // The address always gets a TAB, which should be stored as a blank just as it is in
            // the text.
            dialog->txtPageAddress()->setText("http://a.example.test/\tpage");
            dialog->cmdOK()->click();
        });
        window.EditEntry();
        QCOMPARE(window.entries()[0][WebText], expected);
        QCOMPARE(window.entries()[0][PageAddress], "http://a.example.test/ page");
    }

    void freshCapture_ok_activationAppendsTheEntry_data()
    {
        QTest::addColumn<int>("before"); // 0: no main window, 1: shown, 2: shown and hidden since
        QTest::addColumn<bool>("addTimes");
        QTest::newRow("main window made on OK, two times") << 0 << true;
        QTest::newRow("main window made on OK, no time") << 0 << false;
        QTest::newRow("main window already shown") << 1 << true;
        QTest::newRow("main window shown before and hidden since") << 2 << true;
    }
    void freshCapture_ok_activationAppendsTheEntry()
    {
        QFETCH(int, before);
        QFETCH(bool, addTimes);
        TestHome home;
        const FixedClock clock(kAfternoon);
        TextingService accessService(appSettings(), systemClock());
        MainWindowMadeOnDemand access(accessService);
        int activations = 0;
        // Counts the window's activated signal. In case 0 the window exists only after
        // CaptureFreshText, so the counter is connected afterward, and the single activation is
        // still expected to arrive later through the event loop.
        const auto countActivations = [&activations](frmList& window) {
            QObject::connect(&window, &frmList::activated, &window, [&activations] { ++activations; });
        };
        if (before != 0) {
            frmList& window = access.mainWindow();
            window.show();
            QTRY_VERIFY(window.service().serviceTick().isActive());
            // The service is stopped first, so its restart after the capture shows in the status.
            window.service().StopTextingService();
            if (before == 2)
                window.hide();
            countActivations(window);
        }
        bool accepted = false;
        QObject guard;
        whenModal<frmGrab>(&guard, [&](frmGrab* dialog) {
            dialog->setClock(&clock);
            // Index 6 is "Week", so the entry should store "7".
            dialog->cboCycle()->setCurrentIndex(6);
            if (addTimes) {
                // The first Add takes the clock's time and the second changes only the hour to 9,
                // giving "2:07:45 PM" and then "9:07:45 PM".
                whenModal<frmTime>(&guard, [](frmTime* selector) { selector->cmdOK()->click(); });
                dialog->cmdAdd()->click();
                whenModal<frmTime>(&guard, [](frmTime* selector) {
                    selector->cboHour()->setEditText("9");
                    selector->cmdOK()->click();
                });
                dialog->cmdAdd()->click();
            }
            dialog->cmdOK()->click();
            // Read right after OK returns: by then the dialog must be hidden with an Accepted
            // result.
            accepted = !dialog->isVisible() && dialog->result() == QDialog::Accepted;
        });
        // The TAB in the captured text should be stored as a blank, while the CR LF stays.
        CaptureFreshText(access, "Top story\r\nsecond\tline", "https://news.example.test/a");

        QVERIFY(accepted);
        frmList* window = access.loadedMainWindow();
        QVERIFY(window);
        if (before == 0)
            countActivations(*window);
        QVERIFY(window->isVisible());
        QCOMPARE(window->entries().size(), 1); // added at once
        const Entry& added = window->entries().last();
        QCOMPARE(added[WebText], "Top story\r\nsecond line");
        QCOMPARE(added[PageAddress], "https://news.example.test/a");
        QCOMPARE(added[Retrieved], "Not Yet");
        QCOMPARE(added[Forwarded], "Not Yet");
        // A new capture is marked "New", is neither retrieved nor forwarded yet, and has no once
        // date.
        QCOMPARE(added[Status], "New");
        QCOMPARE(added[RetrievalCycle], "7");
        QCOMPARE(added[OnceDate], QString());
        QCOMPARE(added[Time1], addTimes ? "2:07:45 PM" : "");
        QCOMPARE(added[Time1 + 1], addTimes ? "9:07:45 PM" : "");
        QCOMPARE(added[Time1 + 2], QString());
        QCOMPARE(listCell(window->entryList(), 0, Status), "New");
        QCOMPARE(readFile(selectionsFilePath()), savedForm({added}, window->service().systemDateOrder()));
        // Activated once, which restarted the service.
        QTRY_COMPARE(activations, 1);
        // Events are run once more after the first activation to show that no second one follows.
        QCoreApplication::processEvents();
        QCOMPARE(activations, 1);
        QCOMPARE(window->statusText(), "Status: Starting");
        QVERIFY(window->service().serviceTick().isActive());
    }

    void freshCapture_cancel_data()
    {
        QTest::addColumn<bool>("mainWindowLoaded");
        QTest::addColumn<int>("exitAnswer");
        // exitAnswer is the queued reply to the main window's exit question; it goes unused when
        // no main window is loaded.
        QTest::newRow("no main window") << false << int(MsgAnswer::Ok);
        QTest::newRow("main window loaded, exit confirmed") << true << int(MsgAnswer::Yes);
        QTest::newRow("main window loaded, exit declined") << true << int(MsgAnswer::No);
    }
    void freshCapture_cancel()
    {
        QFETCH(bool, mainWindowLoaded);
        QFETCH(int, exitAnswer);
        TestHome home;
        TextingService accessService(appSettings(), systemClock());
        MainWindowMadeOnDemand access(accessService);
        if (mainWindowLoaded) {
            access.mainWindow().show();
            QTRY_VERIFY(access.mainWindow().service().serviceTick().isActive());
        }
        QString shownText, shownAddress;
        bool rejected = false;
        // textAfter starts non-empty, so the isEmpty checks fail if the callback never ran.
        QString textAfter = "<not cancelled>", addressAfter, cycleAfter;
        QObject guard;
        whenModal<frmGrab>(&guard, [&](frmGrab* dialog) {
            shownText = dialog->txtWebText()->toPlainText();
            shownAddress = dialog->txtPageAddress()->text();
            if (mainWindowLoaded)
                MessageBox::setNextAnswer(MsgAnswer(exitAnswer));
            dialog->cmdCancel()->click();
            // Read right after the click returns: the dialog must already be hidden with a
            // Rejected result.
            rejected = !dialog->isVisible() && dialog->result() == QDialog::Rejected;
            // After cancelling, the dialog's text, address and cycle should all be empty.
            textAfter = dialog->txtWebText()->toPlainText();
            addressAfter = dialog->txtPageAddress()->text();
            cycleAfter = dialog->cboCycle()->currentText();
        });
        CaptureFreshText(access, "captured", "http://a.example.test/");

        QCOMPARE(shownText, "captured");
        QCOMPARE(shownAddress, "http://a.example.test/");
        QVERIFY(rejected);
        QVERIFY(textAfter.isEmpty());
        QVERIFY(addressAfter.isEmpty());
        QCOMPARE(cycleAfter, QString());
        const auto shown = MessageBox::takeShown();
        // With no main window, cancelling makes none, asks nothing and writes no file.
        if (!mainWindowLoaded) {
            QVERIFY(!access.loadedMainWindow());
            QVERIFY(!anyMainWindow());
            QVERIFY(shown.isEmpty());
            QVERIFY(!QFile::exists(selectionsFilePath()));
            return;
        }
        // The main window closes through its own exit question.
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, "Are you sure you want to exit?");
        frmList* window = access.loadedMainWindow();
        // Yes closes the main window and No keeps it visible; either way the cancelled capture
        // added no entry.
        QCOMPARE(window->isVisible(), MsgAnswer(exitAnswer) == MsgAnswer::No);
        QVERIFY(window->entries().isEmpty());
    }

    void ok_withoutACycle_isRefused_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("cycle"); // the entry's cycle in mode 2, the typed text in mode 1
        QTest::newRow("fresh capture, typed over") << 1 << "Fortnight";
        QTest::newRow("fresh capture, emptied") << 1 << "";
        // Matching is exact in letter case, so "week" does not select "Week".
        QTest::newRow("fresh capture, wrong letter case") << 1 << "week";
        // Nine days is no row of the cycle table, so the combo box shows no name.
        QTest::newRow("edited entry's cycle matches none") << 2 << "9";
        QTest::newRow("edited entry without a cycle") << 2 << "";
    }
    void ok_withoutACycle_isRefused()
    {
        QFETCH(int, mode);
        QFETCH(QString, cycle);
        TestHome home;
        TestMainWindow window;
        const Entry edited = entry("edited", cycle, {"9:00:00 AM"});
        window.service().model().setEntries({edited});
        window.selectRow(0);
        // A separate on-demand main window serves mode 1, so the test can check that a refused
        // fresh capture has not made it yet.
        TextingService onDemandService(appSettings(), systemClock());
        MainWindowMadeOnDemand onDemand(onDemandService);

        QString shownCycle = "<not opened>";
        // These start opposite to the expected results, so a callback that never ran fails the
        // checks below.
        std::optional<int> daysShown = 0;
        QList<MessageBox::Shown> shown;
        bool stayedOpen = false;
        bool madeMeanwhile = true;
        QList<Entry> entriesMeanwhile;
        bool savedMeanwhile = true;
        bool closedAtLast = false;
        QObject guard;
        whenModal<frmGrab>(&guard, [&](frmGrab* dialog) {
            if (mode == 1)
                dialog->cboCycle()->setEditText(cycle);
            shownCycle = dialog->cboCycle()->currentText();
            daysShown = dialog->selectedCycleDays();
            MessageBox::setNextAnswer(MsgAnswer::Ok);
            dialog->cmdOK()->click();
            // Taken after the refused OK: one warning shown, the dialog still open, no main window
            // made, entries unchanged and nothing saved.
            shown = MessageBox::takeShown();
            stayedOpen = dialog->isVisible();
            madeMeanwhile = onDemand.loadedMainWindow() != nullptr;
            entriesMeanwhile = window.entries();
            savedMeanwhile = QFile::exists(selectionsFilePath());
            // Choosing a cycle then lets OK through.
            dialog->cboCycle()->setCurrentIndex(1);
            dialog->cmdOK()->click();
            closedAtLast = !dialog->isVisible();
        });
        // Mode 1 captures with an empty address through the on-demand window; mode 2 edits the
        // selected row of the test window.
        if (mode == 1)
            CaptureFreshText(onDemand, "captured", QString());
        else
            window.EditEntry();

        // In mode 2 the unmatched cycle shows as empty text; in mode 1 the typed text stays as
        // typed.
        QCOMPARE(shownCycle, mode == 1 ? cycle : QString());
        QCOMPARE(daysShown, std::nullopt);
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].title, "Warning");
        QCOMPARE(shown[0].icon, MsgIcon::Exclamation);
        QVERIFY(stayedOpen);
        QVERIFY(!madeMeanwhile);
        QCOMPARE(entriesMeanwhile, QList<Entry>{edited});
        QVERIFY(!savedMeanwhile);
        QVERIFY(closedAtLast);
        if (mode == 2) {
            QCOMPARE(window.entries()[0][RetrievalCycle], "2");
        } else {
            QVERIFY(onDemand.loadedMainWindow());
            QCOMPARE(onDemand.loadedMainWindow()->entries().last()[RetrievalCycle], "2");
        }
    }

    // The dialog shows the settings it is given and gives back the ones OK confirms.
    void settings_inAndOut_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<EntrySettings>("given");
        QTest::addColumn<QString>("shownText"); // as plain text, where a non-breaking space is a blank
        QTest::addColumn<QString>("shownCycle");
        QTest::addColumn<QString>("edit");
        QTest::addColumn<EntrySettings>("expected");
        // Modes travel as ints in the data column and are converted back to RetrievalDialogMode in
        // the test.
        const int edit = int(RetrievalDialogMode::EditEntry);
        const int fresh = int(RetrievalDialogMode::FreshCapture);
        const QStringList times{"9:00:00 AM", "5:00:00 PM"};
        // Holds a CR LF and a non-breaking space. It shows as "one\ntwo three" but comes back
        // unchanged when it is not typed over.
        const EntrySettings listed{"one\r\ntwo\u00a0three", "http://a.example.test/", 14, times};
        QTest::newRow("an entry's settings back unchanged") << edit << listed << "one\ntwo three"
                                                            << "2 Weeks"
                                                            << "" << listed;
        // A line break typed into the text comes back as CR LF and the TAB as a blank.
        QTest::newRow("text and address typed over")
            << edit << listed << "one\ntwo three"
            << "2 Weeks"
            << "type" << EntrySettings{"first\r\nsecond third", "https://b.example.test/x", 14, times};
        // Index 6 gives 7 days, and removing row 0 leaves only "5:00:00 PM".
        QTest::newRow("cycle changed and a time removed")
            << edit << listed << "one\ntwo three"
            << "2 Weeks"
            << "cycle and time" << EntrySettings{listed.webText, listed.pageAddress, 7, {"5:00:00 PM"}};
        // Nine days matches no name, so the first OK is refused and a cycle must be picked before
        // OK is accepted.
        QTest::newRow("an unmatched cycle shows none and must be chosen")
            << edit << EntrySettings{"x", "http://x.example.test/", 9, times} << "x"
            << ""
            << "refused, then a cycle" << EntrySettings{"x", "http://x.example.test/", 7, times};
        // A fresh capture given no cycle shows Day and gives back 1.
        QTest::newRow("a fresh capture comes back on Day")
            << fresh << EntrySettings{"captured", "http://c.example.test/", std::nullopt, {}} << "captured"
            << "Day"
            << "" << EntrySettings{"captured", "http://c.example.test/", 1, {}};
        QTest::newRow("a fresh capture given a cycle shows it")
            << fresh << EntrySettings{"captured", "http://c.example.test/", 21, {}} << "captured"
            << "3 Weeks"
            << "" << EntrySettings{"captured", "http://c.example.test/", 21, {}};
    }
    void settings_inAndOut()
    {
        QFETCH(int, mode);
        QFETCH(EntrySettings, given);
        QFETCH(QString, shownText);
        QFETCH(QString, shownCycle);
        QFETCH(QString, edit);
        QFETCH(EntrySettings, expected);
        TestHome home;
        frmGrab dialog(RetrievalDialogMode(mode), given);
        dialog.show();
        QCOMPARE(dialog.txtWebText()->toPlainText(), shownText);
        QCOMPARE(dialog.txtPageAddress()->text(), given.pageAddress);
        QCOMPARE(dialog.cboCycle()->currentText(), shownCycle);
        QCOMPARE(dialog.times(), given.times);
        // Before any OK, chosen() returns the given settings as they are.
        QCOMPARE(dialog.chosen(), given); // nothing confirmed yet

        if (edit == "type") {
            dialog.txtWebText()->setPlainText("first\nsecond\tthird");
            dialog.txtPageAddress()->setText("https://b.example.test/x");
        } else if (edit == "cycle and time") {
            dialog.cboCycle()->setCurrentIndex(6);
            dialog.lstTimes()->setCurrentRow(0);
            dialog.cmdRemove()->click();
        } else if (edit == "refused, then a cycle") {
            MessageBox::setNextAnswer(MsgAnswer::Ok);
            dialog.cmdOK()->click();
            const auto shown = MessageBox::takeShown();
            QCOMPARE(shown.size(), 1);
            QVERIFY(shown[0].text.contains("Retrieve Every:"));
            QVERIFY(dialog.isVisible());
            // A refused OK leaves what chosen() returns unchanged.
            QCOMPARE(dialog.chosen(), given);
            dialog.cboCycle()->setCurrentIndex(6);
        }
        dialog.cmdOK()->click();
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.chosen(), expected);
        // Using the dialog by itself makes no main window.
        QVERIFY(!anyMainWindow());
    }

    void cancel_givesBackWhatItWasGiven_data()
    {
        QTest::addColumn<int>("how");
        QTest::newRow("Cancel button") << 0;
        QTest::newRow("close box") << 1;
        QTest::newRow("Escape") << 2;
    }
    void cancel_givesBackWhatItWasGiven()
    {
        QFETCH(int, how);
        TestHome home;
        const EntrySettings given{"kept", "http://k.example.test/", 3, {"9:00:00 AM"}};
        frmGrab dialog(RetrievalDialogMode::EditEntry, given);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.txtWebText()->setPlainText("changed");
        // Text, cycle and times are all changed before rejecting, so any edit leaking into
        // chosen() would show.
        dialog.cboCycle()->setCurrentIndex(0);
        dialog.lstTimes()->clear();
        if (how == 0)
            dialog.cmdCancel()->click();
        else if (how == 1)
            dialog.close();
        else
            QTest::keyClick(&dialog, Qt::Key_Escape);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        // However it is rejected, the dialog gives back exactly the settings it was given.
        QCOMPARE(dialog.chosen(), given);
    }
};

// With QApplication included, QTEST_MAIN makes a QApplication, which the widgets in these tests
// need.
QTEST_MAIN(TestFrmGrab)
#include "tst_frm_grab.moc"
