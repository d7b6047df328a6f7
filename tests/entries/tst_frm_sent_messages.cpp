// View, Sent Messages in the main window: one modeless window over the sent-messages log, newest first, a
// filter applied as it is typed, records added while it is open, and a note for an empty or unreadable log.

#include "core/sent_messages_log.h"
#include "core/texting_service.h"
#include "support/folder_files.h"
#include "support/test_home.h"
#include "support/test_program.h"
#include "ui/frm_sent_messages.h"
#include "ui/message_box.h"

#include <QAction>
#include <QApplication>
#include <QBrush>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTreeView>

namespace {

// Fixed base time for every record, so record times and their newest-first order never depend on
// the clock; record() offsets from it by whole minutes.
const QDateTime kMoment(QDate(2026, 12, 16), QTime(10, 15, 0));

// Builds a log record at kMoment plus minutesLater minutes, all on the same weather page address
// unless the caller changes it; for example, minutesLater 2 gives 10:17:00, which sorts above
// records made with 0 or 1.
SentMessageRecord record(const QString& message, int minutesLater = 0, const QString& entry = "Weather",
                         const QString& outcome = "Suceeded")
{
    SentMessageRecord r;
    r.time = kMoment.addSecs(60 * minutesLater);
    r.entry = entry;
    r.pageAddress = "https://weather.example/today";
    r.outcome = outcome;
    r.message = message;
    return r;
}

// Reads the Message column row by row from the view's own model, so the result reflects both the
// filter and the sort order the window applies.
QStringList shownMessages(const QTreeView* list)
{
    QStringList messages;
    for (int row = 0; row < list->model()->rowCount(); ++row)
        messages.append(list->model()->index(row, SentMessagesModel::MessageColumn).data().toString());
    return messages;
}

// The main window of a test program, running, with the log given as the start-up gives it.
struct RunningWindow
{
    // The log is attached before the window is shown; running records whether the service tick
    // timer became active within qWaitFor's default wait, and every test checks it before relying
    // on the service.
    RunningWindow()
    {
        window.setSentMessagesLog(&log);
        window.show();
        running = QTest::qWaitFor([this] { return window.service().serviceTick().isActive(); });
    }
    // Triggers the same menu item a user would and returns the window only once it is exposed, or
    // null when the item opened nothing or the window never appeared.
    frmSentMessages* openViewer()
    {
        window.menuItem("ddmSentMessages")->trigger();
        frmSentMessages* viewer = window.sentMessagesWindow();
        return viewer && QTest::qWaitForWindowExposed(viewer) ? viewer : nullptr;
    }

    TestHome home;
    // Declared before window, so it is constructed before, and destroyed after, the window that is
    // given its address in the constructor.
    SentMessagesLog log; // the install folder's, as the start-up makes it
    TestMainWindow window;
    bool running = false;
};

} // namespace

class TestFrmSentMessages : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test function: it clears recorded message boxes and puts settings back to
    // their defaults with ShowWizard set, so no test sees another's state.
    void init()
    {
        MessageBox::reset();
        appSettings() = Settings{};
        appSettings().ShowWizard = "1";
    }

    void viewMenu_opensOneModelessWindow_newestFirst_whileTheServiceGoesOn()
    {
        RunningWindow running;
        QVERIFY(running.running);
        QVERIFY(running.log.append(record("first")));
        // The middle record by time carries a failed outcome, so after newest-first sorting it
        // sits at row 1, where the colour checks below look for it.
        QVERIFY(running.log.append(record("second", 1, "Weather", "Browser Failure")));
        QVERIFY(running.log.append(record("third", 2)));
        QAction* item = running.window.menuItem("ddmSentMessages");
        QVERIFY(item);
        QCOMPARE(item->text(), "Sent Messages");
        QVERIFY(item->isEnabled());
        // In the View menu, right after Setup Wizard.
        auto* view = qobject_cast<QMenu*>(item->parent());
        QVERIFY(view);
        const QList<QAction*> items = view->actions();
        // The Sent Messages item must sit exactly one place after the Setup Wizard item in the
        // same menu.
        QCOMPARE(items.indexOf(item), items.indexOf(running.window.menuItem("ddmWizard")) + 1);

        frmSentMessages* viewer = running.openViewer();
        QVERIFY(viewer);
        QCOMPARE(viewer->windowTitle(), "Sent Messages");
        // Neither the viewer nor any other widget is modal, and the service tick keeps running
        // while the window is open.
        QVERIFY(!viewer->isModal());
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        QVERIFY(running.window.service().serviceTick().isActive());
        QStringList headers;
        for (int column = 0; column < viewer->list()->model()->columnCount(); ++column)
            headers.append(viewer->list()->model()->headerData(column, Qt::Horizontal).toString());
        QCOMPARE(headers, (QStringList{"Time", "Entry", "Page Address", "Outcome", "Message"}));
        QCOMPARE(shownMessages(viewer->list()), (QStringList{"third", "second", "first"}));
        QVERIFY(viewer->note()->isHidden());
        // The failed forwarding's outcome in the warning colour, the others as usual.
        const QAbstractItemModel* shown = viewer->list()->model();
        // Row 1 is "second": only its Outcome cell supplies a foreground brush, while the
        // successful row's Outcome and the failed row's Message cell give no foreground value.
        const QVariant failed = shown->index(1, SentMessagesModel::OutcomeColumn).data(Qt::ForegroundRole);
        QVERIFY(failed.canConvert<QBrush>());
        QVERIFY(!shown->index(0, SentMessagesModel::OutcomeColumn).data(Qt::ForegroundRole).isValid());
        QVERIFY(!shown->index(1, SentMessagesModel::MessageColumn).data(Qt::ForegroundRole).isValid());

        // A second click raises the same window.
        item->trigger();
        QCOMPARE(running.window.sentMessagesWindow(), viewer);
        // Counting frmSentMessages children of the main window checks that the second click made
        // no new window.
        QCOMPARE(running.window.findChildren<frmSentMessages*>().size(), 1);
        QVERIFY(viewer->isVisible());

        // Closed, it is gone; opened again, it reads the log anew.
        viewer->close();
        // Polled, since the pointer the main window keeps need not clear at the moment close
        // returns.
        QTRY_VERIFY(!running.window.sentMessagesWindow());
        QVERIFY(running.log.append(record("fourth", 3)));
        viewer = running.openViewer();
        QVERIFY(viewer);
        // "fourth" was appended while no viewer existed, so seeing it proves the reopened window
        // read the log again.
        QCOMPARE(shownMessages(viewer->list()), (QStringList{"fourth", "third", "second", "first"}));
    }

    void filter_narrowsTheRowsAsItIsTyped_andNewRecordsAppear()
    {
        RunningWindow running;
        QVERIFY(running.running);
        QVERIFY(running.log.append(record("Rain tomorrow")));
        SentMessageRecord shares = record("Shares up 2%", 1, "Markets");
        // A different page address keeps the Markets record from matching "wea" through the shared
        // weather page.
        shares.pageAddress = "https://markets.example/";
        QVERIFY(running.log.append(shares));
        QVERIFY(running.log.append(record("Sun today", 2)));
        frmSentMessages* viewer = running.openViewer();
        QVERIFY(viewer);

        QTest::keyClicks(viewer->filterBox(), "wea");
        // "wea" matches the two Weather records, newest first; the Markets record drops out.
        QCOMPARE(shownMessages(viewer->list()), (QStringList{"Sun today", "Rain tomorrow"}));
        QTest::keyClicks(viewer->filterBox(), "ther ");
        // The box now holds "weather " with a trailing blank, which no record matches, so the
        // filter text is used as typed.
        QCOMPARE(shownMessages(viewer->list()), QStringList{});
        viewer->filterBox()->clear();
        QTest::keyClicks(viewer->filterBox(), "RAIN");
        // Upper-case "RAIN" still finds "Rain tomorrow", so matching ignores case.
        QCOMPARE(shownMessages(viewer->list()), QStringList{"Rain tomorrow"});

        // A forwarding that ends while the window is open shows at once, on top, when it matches the filter.
        WorkOutcome byHand;
        byHand.kind = WorkOutcome::Forwarding;
        byHand.time = kMoment.addSecs(600);
        byHand.result = "Suceeded";
        byHand.message = "More rain";
        // A forwarding outcome recorded 10 minutes after kMoment must appear at once with the
        // entry "(test message)", above "Rain tomorrow", while "Snow" at 11 minutes stays hidden
        // because it does not match "RAIN".
        QVERIFY(running.log.record(byHand));
        QVERIFY(running.log.append(record("Snow", 11)));
        QCOMPARE(shownMessages(viewer->list()), (QStringList{"More rain", "Rain tomorrow"}));
        const QModelIndex entry = viewer->list()->model()->index(0, SentMessagesModel::EntryColumn);
        QCOMPARE(entry.data().toString(), "(test message)");
        viewer->filterBox()->clear();
        // With the filter empty all five records show, ordered by time: Snow at 11 minutes, More
        // rain at 10, Sun today at 2, Shares up at 1, Rain tomorrow at 0.
        QCOMPARE(shownMessages(viewer->list()),
                 (QStringList{"Snow", "More rain", "Sun today", "Shares up 2%", "Rain tomorrow"}));
    }

    // Each row names a state for the log file and the start of the note expected for it; the
    // folder case checks only a prefix because the rest of the note carries the reading error.
    void aLogThatShowsNothing_isExplainedInANote_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("note");
        QTest::newRow("no file yet") << "none"
                                     << "No messages have been sent yet.";
        QTest::newRow("only a line cut short") << "cut"
                                               << "1 line of the file could not be read and is not shown.";
        QTest::newRow("a folder in its place") << "folder"
                                               << "The sent messages could not be read: ";
    }
    void aLogThatShowsNothing_isExplainedInANote()
    {
        QFETCH(QString, file);
        QFETCH(QString, note);
        RunningWindow running;
        QVERIFY(running.running);
        const QString path = running.log.path();
        // "cut" leaves a single record missing its last three bytes, so the one line in the file
        // cannot be read.
        if (file == u"cut")
            writeFileBytes(path, formatSentMessageRecord(record("cut")).chopped(3));
        else if (file == u"folder")
            QVERIFY(QDir().mkpath(path + "/kept"));

        frmSentMessages* viewer = running.openViewer();
        QVERIFY(viewer);
        QCOMPARE(viewer->list()->model()->rowCount(), 0);
        QVERIFY(viewer->note()->isVisible());
        QVERIFY2(viewer->note()->text().startsWith(note), qPrintable(viewer->note()->text()));
        // The explanation goes into the note only; no message box is raised.
        QCOMPARE(MessageBox::takeShown().size(), 0);
        // Nothing of what stood there is lost.
        if (file == u"folder")
            QVERIFY(QFileInfo(path + "/kept").isDir());
        else if (file == u"cut")
            QCOMPARE(QFileInfo(path).size(), formatSentMessageRecord(record("cut")).size() - 3);
        // The first record that arrives takes the place of "nothing sent yet".
        if (file == u"none") {
            QVERIFY(running.log.append(record("first")));
            QCOMPARE(shownMessages(viewer->list()), QStringList{"first"});
            QVERIFY(viewer->note()->isHidden());
        }
    }

    // No log is attached here, so the menu item is disabled and calling SentMessages directly
    // still opens no window.
    void withoutALog_theItemIsOff()
    {
        TestHome home;
        TestMainWindow window;
        QAction* item = window.menuItem("ddmSentMessages");
        QVERIFY(item);
        QVERIFY(!item->isEnabled());
        window.SentMessages();
        QVERIFY(!window.sentMessagesWindow());
    }

    // The program's end takes the window with it: it never keeps the program running on its own.
    void theProgramsEnd_closesTheWindow_data()
    {
        QTest::addColumn<bool>("withoutSaving");
        QTest::newRow("confirmed exit") << false;
        QTest::newRow("ended without saving") << true;
    }
    void theProgramsEnd_closesTheWindow()
    {
        QFETCH(bool, withoutSaving);
        RunningWindow running;
        QVERIFY(running.running);
        frmSentMessages* viewer = running.openViewer();
        QVERIFY(viewer);
        // With WA_QuitOnClose off, closing this window alone never ends the application.
        QVERIFY(!viewer->testAttribute(Qt::WA_QuitOnClose));
        // Each of the two ways the program can end must remove the viewer.
        if (withoutSaving)
            emit running.window.endedWithoutSaving();
        else
            emit running.window.exitConfirmed();
        QTRY_VERIFY(!running.window.sentMessagesWindow());
    }
};

QTEST_MAIN(TestFrmSentMessages)
#include "tst_frm_sent_messages.moc"
