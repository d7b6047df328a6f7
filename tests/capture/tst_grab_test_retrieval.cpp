/*
 * Tests the test button of the Retrieval Settings dialog frmGrab against a page server that is
 * started once for the whole test case. runTest uses whenModal to catch the modal frmTest result
 * window, copies what it shows into a Shown record and closes it. It then presses the dialog's
 * test button, so the record is complete once the click returns. One scenario tests a fresh
 * capture on its own without any main window. The other opens the dialog from an entry in a main
 * window, watches the main window's progress and status while the test runs, and checks that the
 * entry is left unchanged. A FixedClock provides the times, so "Time Taken" depends only on how
 * far a test advances it.
 */
#include "common/run_state.h"
#include "common/settings.h"
#include "modal_driver.h"
#include "retrieval/find_text.h"
#include "support/fixed_clock.h"
#include "support/page_server.h"
#include "support/test_home.h"
#include "support/test_program.h"
#include "support/unreachable_address.h"
#include "ui/frm_grab.h"
#include "ui/frm_list.h"
#include "ui/frm_test.h"
#include "ui/message_box.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace {

// Whether a main window has been made.
bool anyMainWindow()
{
    // Looks through every existing widget for an frmList; a fresh capture's test must not create
    // one.
    const QList<QWidget*> widgets = QApplication::allWidgets();
    return std::any_of(widgets.begin(), widgets.end(), [](QWidget* w) { return qobject_cast<frmList*>(w); });
}

} // namespace

// The Retrieval Settings dialog's test button against tests/servers/page_server.py on 127.0.0.1.
class TestGrabTestRetrieval : public QObject
{
    Q_OBJECT

private:
    // Asks the running server for an address that serves the given HTML.
    QString page(const QByteArray& html) const { return m_server.page(html); }

    // Values are copied out while the result window is still open, because runTest closes it
    // before it returns.
    struct Shown
    {
        QString address;
        QString time;
        QString result;
        bool resultReadOnly = false;
        bool withinScreen = false;
    };
    // Presses the test button and reads the result window, then closes it.
    static Shown runTest(frmGrab& dialog, const std::function<void()>& whileShown = {})
    {
        Shown shown;
        QObject guard;
        // The handler is tied to the local guard object and waits at most 30 seconds for the
        // result window to appear.
        whenModal<frmTest>(
            &guard,
            [&](frmTest* window) {
                // whileShown runs first, so what it reads reflects the state while the result
                // window is still open.
                if (whileShown)
                    whileShown();
                shown.address = window->pageAddressLine();
                shown.time = window->lblTimeTaken()->text();
                shown.result = window->txtResult()->toPlainText();
                shown.resultReadOnly = window->txtResult()->isReadOnly();
                // However long the address, the window and its Close button stay on the screen.
                shown.withinScreen =
                    window->frameGeometry().width() <= window->screen()->availableSize().width();
                window->cmdClose()->click();
            },
            QDeadlineTimer(30000));
        // The click runs the test and shows frmTest modally; the handler above fills shown and
        // closes the window before the click returns.
        dialog.cmdTest()->click();
        return shown;
    }

    PageServer m_server;

private slots:
    void initTestCase()
    {
        // start returns an error text, which is empty on success; QVERIFY2 prints it when the
        // server fails to start.
        const QString started = m_server.start();
        QVERIFY2(started.isEmpty(), qPrintable(started));
    }
    void cleanupTestCase() { m_server.stop(); }
    void init()
    {
        MessageBox::reset();
        // Each test starts from default settings, so nothing set by one test carries into the
        // next.
        appSettings() = Settings{};
        appSettings().ShowWizard = "1";
    }

    void freshCapture_test_data()
    {
        QTest::addColumn<QString>("address"); // "unreachable" stands for a page nobody serves
        QTest::addColumn<QString>("anchor");
        QTest::addColumn<QString>("expected");
        const QByteArray html = "<h1>Site</h1><p>Latest news: the river rose by two metres overnight.</p>";
        // An unreachable page gives "Retrieve Failure", an anchor missing from the page gives
        // textNotLocatedMessage(), and a found anchor is matched regardless of case ("latest news"
        // finds "Latest news") and gives the paragraph's text from the anchor on, without its
        // tags.
        QTest::newRow("unreachable page") << "unreachable"
                                          << "Latest news"
                                          << "Retrieve Failure";
        QTest::newRow("anchor not on the page") << page(html) << "Weather today" << textNotLocatedMessage();
        QTest::newRow("anchor found") << page(html) << "latest news"
                                      << "Latest news: the river rose by two metres overnight.";
        // A 400-character query parameter makes the address line far wider than any screen, so
        // withinScreen tests the window's width limit.
        QTest::newRow("address far wider than the screen")
            << page(html).replace("/html?", "/html?session=" + QString(400, 'x') + "&") << "latest news"
            << "Latest news: the river rose by two metres overnight.";
    }
    void freshCapture_test()
    {
        QFETCH(QString, address);
        QFETCH(QString, anchor);
        QFETCH(QString, expected);
        // The unreachable address is made at run time, in the test function, rather than in the
        // data function.
        if (address == "unreachable")
            address = unreachableAddress();
        TestHome home;
        // The clock never advances during this test, so the result window reports 0 seconds.
        const FixedClock clock(QDateTime(QDate(2026, 12, 16), QTime(9, 30, 5)));
        EntrySettings captured;
        captured.webText = anchor;
        captured.pageAddress = address;
        frmGrab dialog(RetrievalDialogMode::FreshCapture, captured);
        dialog.setClock(&clock);
        dialog.show();
        // The spies count the signals sent when the test begins and when its result window is
        // closed.
        QSignalSpy started(&dialog, &frmGrab::testStarted);
        QSignalSpy finished(&dialog, &frmGrab::testFinished);

        const Shown shown = runTest(dialog);
        QCOMPARE(shown.result, expected);
        QCOMPARE(shown.address, "Page Address: " + address);
        QCOMPARE(shown.time, "Time Taken: 0 Seconds");
        QVERIFY(shown.resultReadOnly);
        QVERIFY(shown.withinScreen);
        // A fresh capture's test makes no main window, and the dialog stays open with its fields.
        QVERIFY(!anyMainWindow());
        QVERIFY(dialog.isVisible());
        QVERIFY(dialog.isEnabled());
        QCOMPARE(dialog.txtWebText()->toPlainText(), anchor);
        QCOMPARE(dialog.mode(), RetrievalDialogMode::FreshCapture);
        // Told when the test began and when its result window was closed.
        QCOMPARE(started.size(), 1);
        QCOMPARE(finished.size(), 1);
        QVERIFY(MessageBox::takeShown().isEmpty());
    }

    void editedEntry_test_usesTheMainWindow_andChangesNoEntry()
    {
        TestHome home;
        FixedClock clock(QDateTime(QDate(2026, 12, 16), QTime(9, 30, 5)));
        TestMainWindow window;
        Entry edited;
        edited[WebText] = "nothing like it";
        // A page that takes about a second to arrive, so the test can be watched while it runs.
        edited[PageAddress] = QStringLiteral("http://127.0.0.1:%1/slow/5/10/200").arg(m_server.httpPort());
        edited[Retrieved] = "Not Yet";
        edited[Forwarded] = "Not Yet";
        edited[Status] = "New";
        edited[RetrievalCycle] = "1";
        window.service().model().setEntries({edited});
        window.selectRow(0);
        // The progress is set to 70 so that its reset to 0 after the test can be seen.
        window.service().setProgress(70);

        // The dialog opened by a double click on the entry, where the main window's tick is stopped.
        bool checkedMidway = false;
        bool progressHiddenWhileShown = false;
        Qt::CursorShape cursorWhileShown = Qt::WaitCursor;
        Shown shown;
        bool progressShownAfter = false;
        int progressAfter = -1;
        QString statusAfter;
        QList<Entry> entriesAfter;
        bool okEnabledAfter = false;
        QObject guard;
        whenModal<frmGrab>(&guard, [&](frmGrab* dialog) {
            dialog->setClock(&clock);
            // Fires 300 ms after the dialog appears, while the slow page is still loading. It
            // checks the busy state: progress bar hidden, wait cursor, OK and Test disabled,
            // status "Retrieving". It then advances the clock by 3 seconds, which is why the
            // result later reads "Time Taken: 3 Seconds".
            QTimer::singleShot(300, dialog, [&] {
                QVERIFY(window.progressBar()->isHidden());
                QCOMPARE(dialog->cursor().shape(), Qt::WaitCursor);
                QVERIFY(!dialog->cmdOK()->isEnabled());
                QVERIFY(!dialog->cmdTest()->isEnabled());
                QCOMPARE(window.statusText(), "Status: Retrieving");
                clock.advanceSecs(3);
                checkedMidway = true;
            });
            // While the result window is open the progress bar is still hidden, but the dialog's
            // cursor has returned to the arrow.
            shown = runTest(*dialog, [&] {
                progressHiddenWhileShown = window.progressBar()->isHidden();
                cursorWhileShown = dialog->cursor().shape();
            });
            // Read after the result window has closed: the progress bar is shown again at 0, the
            // status reads Stopped, OK is enabled again, and the entries are unchanged.
            progressShownAfter = !window.progressBar()->isHidden();
            progressAfter = window.progressBar()->value();
            statusAfter = window.statusText();
            entriesAfter = window.entries();
            okEnabledAfter = dialog->cmdOK()->isEnabled();
            dialog->cmdCancel()->click();
        });
        // EditEntry opens frmGrab modally for the selected row; the handler above runs the whole
        // test and presses Cancel, so EditEntry returns only after all the readings are taken.
        window.EditEntry();

        QVERIFY(checkedMidway);
        QCOMPARE(shown.result, textNotLocatedMessage());
        QCOMPARE(shown.time, "Time Taken: 3 Seconds");
        QVERIFY(progressHiddenWhileShown);
        QCOMPARE(cursorWhileShown, Qt::ArrowCursor);
        QVERIFY(progressShownAfter);
        QCOMPARE(progressAfter, 0);
        QCOMPARE(statusAfter, "Status: Stopped");
        QCOMPARE(entriesAfter, QList<Entry>{edited});
        QVERIFY(okEnabledAfter);
        // Even after Cancel, the stored entries still equal the edited entry exactly as it was set
        // up.
        QCOMPARE(window.entries(), QList<Entry>{edited});
        QVERIFY(MessageBox::takeShown().isEmpty());
    }
};

QTEST_MAIN(TestGrabTestRetrieval)
#include "tst_grab_test_retrieval.moc"
