#include "common/run_state.h"
#include "common/settings.h"
#include "main_window_access.h"
#include "modal_driver.h"
#include "model/selections_file.h"
#include "support/fixed_clock.h"
#include "support/test_home.h"
#include "support/test_program.h"
#include "ui/frm_grab.h"
#include "ui/frm_list.h"
#include "ui/frm_time.h"
#include "ui/message_box.h"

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

namespace {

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

QStringList numberedTimes(int count)
{
    QStringList times;
    for (int i = 0; i < count; ++i)
        times << QStringLiteral("%1:00:00 AM").arg(i % 12 + 1);
    return times;
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What the selections file holds for these entries.
QByteArray savedForm(const QList<Entry>& entries, int order)
{
    const QString path = QDir::temp().filePath("tst_frm_grab_expected.txt");
    if (!SaveWebsiteLinks(entries, order, path))
        return "<not written>";
    const QByteArray bytes = readFile(path);
    QFile::remove(path);
    return bytes;
}

const QDateTime kAfternoon(QDate(2026, 12, 16), QTime(14, 7, 45));

} // namespace

class TestFrmGrab : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        MessageBox::reset();
        appSettings() = Settings{};
        appSettings().ShowWizard = "1";
    }
    void cleanup() { QVERIFY(MessageBox::takeShown().isEmpty()); }

    void freshCapture_opensOnDay_withNoTimes()
    {
        TestHome home;
        setRetrievalDialogMode(RetrievalDialogMode::FreshCapture);
        TextingService service(appSettings(), systemClock());
        MainWindowMadeOnDemand access(service);
        frmGrab dialog(access);
        QCOMPARE(dialog.mode(), RetrievalDialogMode::FreshCapture);
        QCOMPARE(dialog.cboCycle()->currentText(), "Day");
        QCOMPARE(dialog.selectedCycleDays(), 1);
        QCOMPARE(dialog.lstTimes()->count(), 0);
        QVERIFY(dialog.txtWebText()->toPlainText().isEmpty());
        QVERIFY(dialog.txtPageAddress()->text().isEmpty());
        dialog.setWebText("Breaking\r\nnews");
        dialog.setPageAddress("https://news.example.test/a?b=1");
        QCOMPARE(dialog.txtWebText()->toPlainText(), "Breaking\nnews");
        QCOMPARE(dialog.txtPageAddress()->text(), "https://news.example.test/a?b=1");
        QVERIFY(!access.loadedMainWindow()); // making the dialog makes no main window
    }

    void window_isAFixedDialogCentredOnTheScreen()
    {
        TestHome home;
        setRetrievalDialogMode(RetrievalDialogMode::FreshCapture);
        TextingService service(appSettings(), systemClock());
        MainWindowMadeOnDemand access(service);
        QWidget opener;
        opener.setGeometry(0, 0, 200, 150);
        opener.show();
        frmGrab dialog(access, &opener);
        QCOMPARE(dialog.windowTitle(), "Retrieval Settings");
        QVERIFY(!(dialog.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        QCOMPARE(dialog.layout()->sizeConstraint(), QLayout::SetFixedSize);
        QCOMPARE(dialog.findChild<QTabWidget*>()->count(), 1);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QPoint screenCentre = dialog.screen()->availableGeometry().center();
        QVERIFY2((dialog.geometry().center() - screenCentre).manhattanLength() <= 4,
                 qPrintable(
                     QString("%1,%2").arg(dialog.geometry().center().x()).arg(dialog.geometry().center().y())));
    }

    void cycleTable_namesAndDays_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("days");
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
        window.service().model().setEntries(
            {entry("shown", QString::number(days), {}), entry("chosen", "1", {})});
        ExistingMainWindow access(window);
        setRetrievalDialogMode(RetrievalDialogMode::EditEntry);

        // An entry's cycle shows as its name.
        window.selectRow(0);
        {
            frmGrab dialog(access);
            QCOMPARE(dialog.cboCycle()->count(), 10);
            QCOMPARE(dialog.cboCycle()->itemText(row), name);
            QCOMPARE(dialog.cboCycle()->currentIndex(), row);
        }
        // Choosing the name stores its days.
        window.selectRow(1);
        frmGrab dialog(access);
        dialog.cboCycle()->setCurrentIndex(row);
        dialog.cmdOK()->click();
        QCOMPARE(window.entries()[1][RetrievalCycle], QString::number(days));
    }

    void add_twentyFirstRefused_removingOneMakesRoom()
    {
        TestHome home;
        const FixedClock clock(kAfternoon);
        TestMainWindow window;
        const QStringList twenty = numberedTimes(20);
        window.service().model().setEntries({entry("full", "1", twenty)});
        window.selectRow(0);
        ExistingMainWindow access(window);
        setRetrievalDialogMode(RetrievalDialogMode::EditEntry);
        frmGrab dialog(access);
        dialog.setClock(&clock);
        QCOMPARE(dialog.times(), twenty);

        bool selectorOpened = false;
        QObject guard;
        whenModal<frmTime>(
            &guard,
            [&](frmTime* selector) {
                selectorOpened = true;
                selector->reject();
            },
            QDeadlineTimer(300));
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

        dialog.lstTimes()->setCurrentRow(4);
        dialog.cmdRemove()->click();
        QCOMPARE(dialog.lstTimes()->count(), 19);
        whenModal<frmTime>(&guard, [](frmTime* selector) { selector->cmdOK()->click(); });
        dialog.cmdAdd()->click();
        QCOMPARE(dialog.lstTimes()->count(), 20);
        QCOMPARE(dialog.times().last(), "2:07:45 PM"); // appended at the end
    }

    void add_appendsConfirmedTimes_cancelAddsNothing()
    {
        TestHome home;
        const FixedClock clock(kAfternoon);
        setRetrievalDialogMode(RetrievalDialogMode::FreshCapture);
        TextingService service(appSettings(), systemClock());
        MainWindowMadeOnDemand access(service);
        frmGrab dialog(access);
        dialog.setClock(&clock);
        QObject guard;
        whenModal<frmTime>(&guard, [](frmTime* selector) { selector->cmdOK()->click(); });
        dialog.cmdAdd()->click();
        whenModal<frmTime>(&guard, [](frmTime* selector) {
            selector->cboHour()->setEditText("0");
            selector->cboMinute()->setEditText("30");
            selector->cboSecond()->setEditText("00");
            selector->cboHalf()->setEditText("AM");
            selector->cmdOK()->click();
        });
        dialog.cmdAdd()->click();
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
        TestMainWindow window;
        window.service().model().setEntries({entry("times", "1", numberedTimes(count))});
        window.selectRow(0);
        ExistingMainWindow access(window);
        setRetrievalDialogMode(RetrievalDialogMode::EditEntry);
        frmGrab dialog(access);
        dialog.show();
        dialog.lstTimes()->setCurrentRow(removed);
        QCOMPARE(dialog.selectedTimeRow(), removed);
        dialog.cmdRemove()->click();
        QCOMPARE(dialog.times(), left);
        QCOMPARE(dialog.selectedTimeRow(), selected);
        QCoreApplication::processEvents();
        QCOMPARE(dialog.selectedTimeRow(), selected);
    }

    void remove_withNothingSelected_warns()
    {
        TestHome home;
        TestMainWindow window;
        window.service().model().setEntries({entry("times", "1", numberedTimes(2))});
        window.selectRow(0);
        ExistingMainWindow access(window);
        setRetrievalDialogMode(RetrievalDialogMode::EditEntry);
        frmGrab dialog(access);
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
        const Entry edited = entry("edited", "14", {"9:00:00 AM", "", "5:00:00 PM"});
        window.service().model().setEntries({other, edited});
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(window.service().serviceTick().isActive());

        QStringList shownTimes;
        QString shownCycle;
        QString shownText;
        bool tickStopped = false;
        QObject guard;
        whenModal<frmGrab>(&guard, [&](frmGrab* dialog) {
            shownTimes = dialog->times();
            shownCycle = dialog->cboCycle()->currentText();
            shownText = dialog->txtWebText()->toPlainText();
            tickStopped =
                !window.service().serviceTick().isActive() && window.statusText() == "Status: Stopped";
            QVERIFY(dialog->isModal());
            dialog->cmdOK()->click();
        });
        setRetrievalDialogMode(RetrievalDialogMode::FreshCapture);
        QTreeView* list = window.ListView1();
        const QRect rect = list->visualRect(list->model()->index(1, 0));
        const QPoint onTheRow(20, rect.center().y());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, onTheRow);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, onTheRow);

        QCOMPARE(shownTimes, (QStringList{"9:00:00 AM", "5:00:00 PM"}));
        QCOMPARE(shownCycle, "2 Weeks");
        QCOMPARE(shownText, "edited");
        QVERIFY(tickStopped);
        QCOMPARE(retrievalDialogMode(), RetrievalDialogMode::EditEntry);

        Entry expected = edited;
        expected[Time1] = "9:00:00 AM";
        expected[Time1 + 1] = "5:00:00 PM";
        expected[Time1 + 2] = QString();
        QCOMPARE(window.entries(), (QList<Entry>{other, expected}));
        QCOMPARE(listCell(window.ListView1(), 1, Time1 + 1), "5:00:00 PM");
        QCOMPARE(readFile(selectionsFilePath()),
                 savedForm({other, expected}, window.service().systemDateOrder()));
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
        window.service().StopTextingService();
        bool opened = false;
        QObject guard;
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
        QVERIFY(!QFile::exists(selectionsFilePath()));
        QCOMPARE(retrievalDialogMode(), RetrievalDialogMode::EditEntry);
        QVERIFY(window.service().serviceTick().isActive());
    }

    void webText_isStoredAsTheEntryKeepsIt_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("typed"); // null: left as shown
        QTest::addColumn<QString>("expected");
        QTest::newRow("lines and a non-breaking space kept")
            << "one\r\ntwo\r\nthree\u00a0four" << QString() << "one\r\ntwo\r\nthree\u00a0four";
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
        ExistingMainWindow access(window);
        setRetrievalDialogMode(RetrievalDialogMode::EditEntry);
        frmGrab dialog(access);
        if (!typed.isNull())
            dialog.txtWebText()->setPlainText(typed);
        dialog.txtPageAddress()->setText("http://a.example.test/\tpage");
        dialog.cmdOK()->click();
        QCOMPARE(window.entries()[0][WebText], expected);
        QCOMPARE(window.entries()[0][PageAddress], "http://a.example.test/ page");
    }

    void freshCapture_ok_activationAppendsTheEntry_data()
    {
        QTest::addColumn<bool>("shownBefore");
        QTest::addColumn<bool>("addTimes");
        QTest::newRow("main window made on OK, two times") << false << true;
        QTest::newRow("main window made on OK, no time") << false << false;
        QTest::newRow("main window already shown") << true << true;
    }
    void freshCapture_ok_activationAppendsTheEntry()
    {
        QFETCH(bool, shownBefore);
        QFETCH(bool, addTimes);
        TestHome home;
        const FixedClock clock(kAfternoon);
        TextingService service(appSettings(), systemClock());
        MainWindowMadeOnDemand access(service);
        if (shownBefore) {
            access.mainWindow().show();
            QTRY_VERIFY(access.mainWindow().service().serviceTick().isActive());
            access.mainWindow().service().StopTextingService();
        }
        setRetrievalDialogMode(RetrievalDialogMode::FreshCapture);
        frmGrab dialog(access);
        dialog.setClock(&clock);
        dialog.setWebText("Top story\r\nsecond\tline");
        dialog.setPageAddress("https://news.example.test/a");
        dialog.cboCycle()->setCurrentIndex(6);
        if (addTimes) {
            QObject guard;
            whenModal<frmTime>(&guard, [](frmTime* selector) { selector->cmdOK()->click(); });
            dialog.cmdAdd()->click();
            whenModal<frmTime>(&guard, [](frmTime* selector) {
                selector->cboHour()->setEditText("9");
                selector->cmdOK()->click();
            });
            dialog.cmdAdd()->click();
        }
        dialog.show();
        dialog.cmdOK()->click();

        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(retrievalDialogMode(), RetrievalDialogMode::EditEntry);
        frmList* window = access.loadedMainWindow();
        QVERIFY(window);
        QVERIFY(window->isVisible());
        if (shownBefore)
            QCOMPARE(window->entries().size(), 1);               // added at once
        QTRY_VERIFY(window->service().serviceTick().isActive()); // the activation has run
        QCOMPARE(window->entries().size(), 1);
        const Entry& added = window->entries().last();
        QCOMPARE(added[WebText], "Top story\r\nsecond line");
        QCOMPARE(added[PageAddress], "https://news.example.test/a");
        QCOMPARE(added[Retrieved], "Not Yet");
        QCOMPARE(added[Forwarded], "Not Yet");
        QCOMPARE(added[Status], "New");
        QCOMPARE(added[RetrievalCycle], "7");
        QCOMPARE(added[OnceDate], QString());
        QCOMPARE(added[Time1], addTimes ? "2:07:45 PM" : "");
        QCOMPARE(added[Time1 + 1], addTimes ? "9:07:45 PM" : "");
        QCOMPARE(added[Time1 + 2], QString());
        QCOMPARE(readFile(selectionsFilePath()), savedForm({added}, window->service().systemDateOrder()));
        QCOMPARE(window->statusText(), "Status: Starting"); // activation restarted the service
    }

    void freshCapture_cancel_data()
    {
        QTest::addColumn<bool>("mainWindowLoaded");
        QTest::addColumn<int>("exitAnswer");
        QTest::newRow("no main window") << false << int(MsgAnswer::Ok);
        QTest::newRow("main window loaded, exit confirmed") << true << int(MsgAnswer::Yes);
        QTest::newRow("main window loaded, exit declined") << true << int(MsgAnswer::No);
    }
    void freshCapture_cancel()
    {
        QFETCH(bool, mainWindowLoaded);
        QFETCH(int, exitAnswer);
        TestHome home;
        TextingService service(appSettings(), systemClock());
        MainWindowMadeOnDemand access(service);
        if (mainWindowLoaded) {
            access.mainWindow().show();
            QTRY_VERIFY(access.mainWindow().service().serviceTick().isActive());
        }
        setRetrievalDialogMode(RetrievalDialogMode::FreshCapture);
        frmGrab dialog(access);
        dialog.setWebText("captured");
        dialog.setPageAddress("http://a.example.test/");
        dialog.show();
        if (mainWindowLoaded)
            MessageBox::setNextAnswer(MsgAnswer(exitAnswer));
        dialog.cmdCancel()->click();

        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(retrievalDialogMode(), RetrievalDialogMode::EditEntry);
        QVERIFY(dialog.txtWebText()->toPlainText().isEmpty());
        QVERIFY(dialog.txtPageAddress()->text().isEmpty());
        QCOMPARE(dialog.cboCycle()->currentText(), QString());
        const auto shown = MessageBox::takeShown();
        if (!mainWindowLoaded) {
            QVERIFY(!access.loadedMainWindow());
            QVERIFY(shown.isEmpty());
            QVERIFY(!QFile::exists(selectionsFilePath()));
            return;
        }
        // The main window closes through its own exit question.
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, "Are you sure you want to exit?");
        frmList* window = access.loadedMainWindow();
        QCOMPARE(window->isVisible(), MsgAnswer(exitAnswer) == MsgAnswer::No);
        QVERIFY(window->entries().isEmpty());
    }

    void ok_withoutACycle_isRefused_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("cycle"); // the entry's cycle in mode 2, the typed text in mode 1
        QTest::newRow("fresh capture, typed over") << 1 << "Fortnight";
        QTest::newRow("fresh capture, emptied") << 1 << "";
        QTest::newRow("fresh capture, wrong letter case") << 1 << "week";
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
        ExistingMainWindow existing(window);
        TextingService onDemandService(appSettings(), systemClock());
        MainWindowMadeOnDemand onDemand(onDemandService);
        MainWindowAccess& access = mode == 1 ? static_cast<MainWindowAccess&>(onDemand) : existing;
        setRetrievalDialogMode(RetrievalDialogMode(mode));
        frmGrab dialog(access);
        if (mode == 1) {
            dialog.setWebText("captured");
            dialog.cboCycle()->setEditText(cycle);
        } else {
            QCOMPARE(dialog.cboCycle()->currentText(), QString());
        }
        QCOMPARE(dialog.selectedCycleDays(), std::nullopt);
        dialog.show();
        MessageBox::setNextAnswer(MsgAnswer::Ok);
        dialog.cmdOK()->click();

        const auto shown = MessageBox::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].title, "Warning");
        QCOMPARE(shown[0].icon, MsgIcon::Exclamation);
        QVERIFY(dialog.isVisible());
        QCOMPARE(retrievalDialogMode(), RetrievalDialogMode(mode));
        QVERIFY(!onDemand.loadedMainWindow());
        QCOMPARE(window.entries(), QList<Entry>{edited});
        QVERIFY(!QFile::exists(selectionsFilePath()));

        // Choosing a cycle then lets OK through.
        dialog.cboCycle()->setCurrentIndex(1);
        dialog.cmdOK()->click();
        QVERIFY(!dialog.isVisible());
        QCOMPARE(retrievalDialogMode(), RetrievalDialogMode::EditEntry);
        if (mode == 2)
            QCOMPARE(window.entries()[0][RetrievalCycle], "2");
        else
            QVERIFY(onDemand.loadedMainWindow());
    }
};

QTEST_MAIN(TestFrmGrab)
#include "tst_frm_grab.moc"
