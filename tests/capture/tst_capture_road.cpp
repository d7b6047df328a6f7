// The road of one entry from the browser to the phone: text highlighted in a window that stands in for a
// browser, the Retrieval Settings dialog confirmed with one time, a new row in the main window and in the
// selections file, and, once the time is due, the message at the SMS simulator. Needs a real X server
// (./test.sh runs it under Xvfb) and the local page server and simulator.

#include "common/run_state.h"
#include "common/settings.h"
#include "forwarding/sms_simulator.h"
#include "modal_driver.h"
#include "model/date_text.h"
#include "model/selections_file.h"
#include "platform/native_windows.h"
#include "support/fake_browser_process.h"
#include "support/fixed_clock.h"
#include "support/page_server.h"
#include "support/test_home.h"
#include "support/test_program.h"
#include "ui/capture_selection.h"
#include "ui/frm_grab.h"
#include "ui/frm_list.h"
#include "ui/frm_time.h"
#include "ui/message_box.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace {

const QString kParagraph = QStringLiteral(
    "Latest news: the river rose by two metres overnight and the old bridge is closed to traffic until the "
    "engineers have inspected it. Buses take the ring road meanwhile; the ferry runs every twenty minutes.");
const QByteArray kPage = "<html><head><title>River news</title></head><body><h1>River news</h1><p>" +
                         kParagraph.toUtf8() + "</p></body></html>";

} // namespace

class TestCaptureRoad : public QObject
{
    Q_OBJECT

private:
    QString page() const { return m_pages.page(kPage); }

    void prepare(const TestHome& home)
    {
        MessageBox::reset();
        appSettings() = Settings{};
        appSettings().ShowWizard = "1";
        appSettings().UserName = "Ann.Smith";
        appSettings().Password = "Pa55+word";
        appSettings().Destination = "+64 21 555 0100";
        appSettings().Provider = m_sim.writeProviderScript(home.installDir());
    }

    PageServer m_pages;
    SmsSimulator m_sim;

private slots:
    void initTestCase()
    {
        if (!platform::canListNativeWindows())
            QSKIP("no X11 display");
        QString started = m_pages.start();
        QVERIFY2(started.isEmpty(), qPrintable(started));
        started = m_sim.start();
        QVERIFY2(started.isEmpty(), qPrintable(started));
    }
    void cleanupTestCase()
    {
        m_pages.stop();
        m_sim.stop();
    }

    void highlightedText_becomesAnEntry_thatIsSentWhenDue()
    {
        // Midday, whatever the hour: the slot added now has its fifteen-minute window on the same day.
        const ShiftedClock clock(QDateTime(QDate::currentDate(), QTime(12, 0)));
        const QDateTime now = clock.now();
        TestHome home;
        prepare(home);
        appSettings().FirstStartDate = now.addDays(-3);
        const int before = int(m_sim.messages().size());

        FakeBrowser browser({"--instance", "chromium", "--class", "Chromium", "--title",
                             "River news - Chromium", "--text", "Latest news", "--source-url", page()});
        QVERIFY(browser.waitUntilFocused());

        // The person at the dialog: checks what arrived, adds the time the Time Selector offers (now) and
        // confirms.
        QObject guard;
        QString shownText, shownAddress, shownCycle, addedTime;
        bool confirmed = false;
        whenModal<frmGrab>(&guard, [&](frmGrab* dialog) {
            shownText = dialog->txtWebText()->toPlainText();
            shownAddress = dialog->txtPageAddress()->text();
            shownCycle = dialog->cboCycle()->currentText();
            whenModal<frmTime>(&guard, [&](frmTime* selector) { selector->cmdOK()->click(); });
            dialog->cmdAdd()->click();
            if (dialog->lstTimes()->count() == 1)
                addedTime = dialog->lstTimes()->item(0)->text();
            confirmed = true;
            dialog->cmdOK()->click();
        });
        TextingService mainWindowService(appSettings(), clock);
        MainWindowMadeOnDemand mainWindow(mainWindowService);
        CaptureSelection(mainWindow);

        QVERIFY(confirmed);
        QCOMPARE(shownText, "Latest news");
        QCOMPARE(shownAddress, page());
        QCOMPARE(shownCycle, "Day");
        QVERIFY(!addedTime.isEmpty());
        frmList* window = mainWindow.loadedMainWindow();
        QVERIFY(window);
        QVERIFY(window->isVisible());

        // The confirmed capture is a row of the main window and is in the selections file.
        QTRY_COMPARE(window->entries().size(), 1);
        const Entry added = window->entries()[0];
        QCOMPARE(added[WebText], "Latest news");
        QCOMPARE(added[PageAddress], page());
        QCOMPARE(added[Retrieved], "Not Yet");
        QCOMPARE(added[RetrievalCycle], "1");
        QCOMPARE(added[Time1], addedTime);
        QCOMPARE(added[Time1 + 1], "");
        const SelectionsLoad saved =
            LoadWebsiteLinks(selectionsFilePath(), window->service().systemDateOrder(), QLocale::system());
        QCOMPARE(saved.entries.size(), 1);
        QCOMPARE(saved.entries[0][PageAddress], page());
        QCOMPARE(saved.entries[0][Time1], addedTime);

        // The service runs; within two scheduler runs the slot is due and the extract reaches the phone.
        QTRY_COMPARE_WITH_TIMEOUT(int(m_sim.messages().size()), before + 1, 30000);
        const QJsonObject message = m_sim.messages().last();
        QCOMPARE(message.value("message").toString(), kParagraph.left(160));
        QCOMPARE(message.value("destination").toString(), "+64 21 555 0100");
        QTRY_COMPARE_WITH_TIMEOUT(window->entries()[0][Status], QString("Suceeded"), 10000);
        QVERIFY(readDateText(window->entries()[0][Forwarded], QLocale::system()).has_value());
        window->service().serviceTick().stop();
    }

    void nothingHighlighted_opensTheMainWindow()
    {
        TestHome home;
        prepare(home);
        FakeBrowser browser({"--instance", "chromium", "--class", "Chromium", "--title", "Empty - Chromium"});
        QVERIFY(browser.waitUntilFocused());
        TextingService mainWindowService(appSettings(), systemClock());
        MainWindowMadeOnDemand mainWindow(mainWindowService);
        CaptureSelection(mainWindow);
        QVERIFY(mainWindow.loadedMainWindow());
        QVERIFY(mainWindow.loadedMainWindow()->isVisible());
        mainWindow.loadedMainWindow()->service().serviceTick().stop();
    }

    void freshCaptureCancelled_leavesNoMainWindow()
    {
        TestHome home;
        prepare(home);
        FakeBrowser browser({"--instance", "chromium", "--class", "Chromium", "--title",
                             "River news - Chromium", "--text", "Latest news", "--source-url", page()});
        QVERIFY(browser.waitUntilFocused());
        QObject guard;
        bool cancelled = false;
        whenModal<frmGrab>(&guard, [&](frmGrab* dialog) {
            cancelled = true;
            dialog->cmdCancel()->click();
        });
        TextingService mainWindowService(appSettings(), systemClock());
        MainWindowMadeOnDemand mainWindow(mainWindowService);
        CaptureSelection(mainWindow);
        QVERIFY(cancelled);
        QVERIFY(!mainWindow.loadedMainWindow());
        QVERIFY(!QFile::exists(selectionsFilePath()));
    }
};

QTEST_MAIN(TestCaptureRoad)
#include "tst_capture_road.moc"
