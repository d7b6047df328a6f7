// The whole road of an entry through the real main window: the schedule finds it due, the page comes from
// the local page server, and the message reaches the SMS simulator through the embedded browser.

#include "capture/modal_driver.h"
#include "common/run_state.h"
#include "common/settings.h"
#include "forwarding/sms_simulator.h"
#include "model/date_text.h"
#include "model/selections_file.h"
#include "support/fixed_clock.h"
#include "support/page_server.h"
#include "support/test_home.h"
#include "support/test_program.h"
#include "support/unreachable_address.h"
#include "ui/frm_list.h"
#include "ui/frm_wizard.h"
#include "ui/message_box.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {

// A page whose anchor is followed by more than 160 characters, so the extract is cut by length alone.
const QString kParagraph = QStringLiteral(
    "Latest news: the river rose by two metres overnight and the old bridge is closed to traffic until the "
    "engineers have inspected it. Buses take the ring road meanwhile; the ferry runs every twenty minutes.");
const QByteArray kPage = "<html><body><h1>River news</h1><p>" + kParagraph.toUtf8() + "</p></body></html>";
const QString kExtract = kParagraph.left(160);

} // namespace

class TestScheduleE2e : public QObject
{
    Q_OBJECT

private:
    QString page() const { return m_pages.page(kPage); }
    static Entry entry(const QString& anchor, const QString& address, const QString& time)
    {
        Entry e;
        e[WebText] = anchor;
        e[PageAddress] = address;
        e[Retrieved] = "Not Yet";
        e[Forwarded] = "Not Yet";
        e[Status] = "New";
        e[RetrievalCycle] = "1";
        e[Time1] = time;
        return e;
    }

    PageServer m_pages;
    SmsSimulator m_sim;

private:
    // Settings and provider script for the simulator, in the test's home.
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

    // This morning at 9:05, and a shown main window whose two entries were due at 9:00 and 9:01.
    static QDateTime morning() { return QDateTime(QDate::currentDate(), QTime(9, 5, 0)); }
    void showTwoDueEntries(TestMainWindow& window, const Clock& clock)
    {
        window.setClock(&clock);
        window.service().model().setEntries(
            {entry("latest news", page(), "9:00:00 AM"), entry("River news", page(), "9:01:00 AM")});
        window.show();
    }
    // The list's file after a run that ended after its first slot: that one sent, the other left for later,
    // not half-done.
    static bool firstSentSecondLeft()
    {
        const SelectionsLoad saved =
            LoadWebsiteLinks(selectionsFilePath(), systemDateOrder(QLocale::system()), QLocale::system());
        return saved.entries.size() == 2 && saved.entries[0][Status] == u"Suceeded" &&
               readDateText(saved.entries[0][Forwarded], QLocale::system()).has_value() &&
               saved.entries[1][Status] == u"New";
    }

private slots:
    void initTestCase()
    {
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

    void dueEntry_isSentOnceThatDay_failingPageTriedAgain_pagingIgnoresTheSchedule()
    {
        TestHome home;
        prepare(home);
        const QDateTime today(QDate::currentDate(), QTime(9, 5, 0));
        appSettings().FirstStartDate = today.addDays(-10);
        FixedClock clock(today);
        TestMainWindow window;
        window.setClock(&clock);
        window.service().model().setEntries({entry("latest news", page(), "9:00:00 AM"),
                                             entry("latest news", page(), "3:00:00 PM"),
                                             entry("anything", unreachableAddress(), "9:01:00 AM")});
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        window.service().RefreshList();
        QList<QJsonObject> messages = m_sim.messages();
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].value("message").toString(), kExtract);
        QCOMPARE(messages[0].value("destination").toString(), "+64 21 555 0100");
        QCOMPARE(window.entries()[0][Status], "Suceeded");
        QVERIFY(readDateText(window.entries()[0][Forwarded], QLocale::system()).has_value());
        QCOMPARE(window.entries()[1][Status], "New"); // 3 PM is not due
        QCOMPARE(window.entries()[2][Status], "Retrieve Failure");
        QCOMPARE(window.entries()[2][Retrieved], generalDateText(today, QLocale::system()));
        QCOMPARE(window.entries()[2][Forwarded], "Not Yet");

        // A minute later: the sent slot is not sent again today; the failing one is tried again.
        clock.set(today.addSecs(60));
        window.service().RefreshList();
        QCOMPARE(m_sim.messages().size(), 1);
        QCOMPARE(window.entries()[2][Status], "Retrieve Failure");
        QCOMPARE(window.entries()[2][Retrieved], generalDateText(today.addSecs(60), QLocale::system()));

        // Paging sends the next entry whatever its schedule.
        window.service().Page_Next();
        messages = m_sim.messages();
        QCOMPARE(messages.size(), 2);
        QCOMPARE(messages[1].value("message").toString(), kExtract);
        QCOMPARE(window.entries()[1][Status], "Suceeded");
        QVERIFY(window.service().serviceTick().isActive()); // the service runs after a paging command
        QCOMPARE(window.service().runState().Activity, int(ActivityIdle));
    }

    void stopThenRefresh_fetchesAndSends()
    {
        TestHome home;
        prepare(home);
        const QDateTime today(QDate::currentDate(), QTime(9, 5, 0));
        appSettings().FirstStartDate = today.addDays(-10);
        FixedClock clock(today);
        TestMainWindow window;
        window.setClock(&clock);
        window.service().model().setEntries({entry("latest news", page(), "9:00:00 AM")});
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const int before = int(m_sim.messages().size());

        window.service().StopTextingService();
        window.service().RefreshList();
        QCOMPARE(window.entries()[0][Status], "Suceeded");
        QVERIFY(readDateText(window.entries()[0][Retrieved], QLocale::system()).has_value());
        QCOMPARE(int(m_sim.messages().size()), before + 1);

        // The same holds for a paging command after a stop.
        window.service().StopTextingService();
        window.service().Page_Next();
        QCOMPARE(int(m_sim.messages().size()), before + 2);
    }

    // The user confirms the exit while a message is on its way: the message is finished and its outcome
    // saved before the program ends, so a new start does not send it again.
    void exitWhileForwarding_sendsOnce_andTheFileHoldsTheOutcome()
    {
        TestHome home;
        prepare(home);
        const QDateTime today = morning();
        appSettings().FirstStartDate = today.addDays(-10);
        FixedClock clock(today);
        const int before = int(m_sim.messages().size());
        {
            TestMainWindow window;
            showTwoDueEntries(window, clock);
            QVERIFY(QTest::qWaitForWindowExposed(&window));

            bool closeRefused = false;
            QTimer exitDuringForwarding;
            exitDuringForwarding.setInterval(20);
            connect(&exitDuringForwarding, &QTimer::timeout, &window, [&] {
                if (window.service().runState().Activity != ActivityForward)
                    return;
                exitDuringForwarding.stop();
                MessageBox::setNextAnswer(MsgAnswer::Yes);
                closeRefused = !window.close();
            });
            exitDuringForwarding.start();
            window.service().RefreshList();
            QVERIFY(closeRefused);        // the close waited for the work...
            QVERIFY(!window.isVisible()); // ...and was carried out when it returned
            QVERIFY(!window.exitPending());
            QCOMPARE(MessageBox::takeShown().size(), 1);
        }
        QCOMPARE(int(m_sim.messages().size()), before + 1);
        QVERIFY(firstSentSecondLeft());

        // A new start within the same window of time: the sent one stays sent, the other goes now.
        TestMainWindow again;
        again.setClock(&clock);
        QCOMPARE(again.entries().size(), 2);
        again.show();
        QVERIFY(QTest::qWaitForWindowExposed(&again));
        again.service().RefreshList();
        const QList<QJsonObject> messages = m_sim.messages();
        QCOMPARE(int(messages.size()), before + 2);
        QCOMPARE(again.entries()[0][Status], "Suceeded");
        QCOMPARE(again.entries()[1][Status], "Suceeded");
        // Saved as it went, without waiting for an exit.
        QCOMPARE(LoadWebsiteLinks(selectionsFilePath(), systemDateOrder(QLocale::system()), QLocale::system())
                     .entries[1][Status],
                 "Suceeded");
    }

    // The setup wizard, opened while a message is on its way, is cancelled: the program ends without its
    // exit, but only once the message is finished and its outcome saved, so a new start does not send it
    // again.
    void wizardCancelWhileForwarding_endsAfterTheMessage_withItsOutcomeSaved()
    {
        TestHome home;
        prepare(home);
        appSettings().FirstStartDate = morning().addDays(-10);
        FixedClock clock(morning());
        const int before = int(m_sim.messages().size());
        TestMainWindow window;
        showTwoDueEntries(window, clock);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QSignalSpy ended(&window, &frmList::endedWithoutSaving);

        bool endedInsideTheWizard = true;
        QTimer wizardDuringForwarding;
        wizardDuringForwarding.setInterval(20);
        connect(&wizardDuringForwarding, &QTimer::timeout, &window, [&] {
            if (window.service().runState().Activity != ActivityForward)
                return;
            wizardDuringForwarding.stop();
            whenModal<frmWizard>(&wizardDuringForwarding, [](frmWizard* wizard) { wizard->Command1_Click(); });
            window.menuItem(QStringLiteral("ddmWizard"))->trigger();
            endedInsideTheWizard = ended.count() > 0 || !window.isVisible();
        });
        wizardDuringForwarding.start();
        window.service().RefreshList();
        QVERIFY(!endedInsideTheWizard); // the end waited for the message...
        QCOMPARE(ended.count(), 1);     // ...and came when the work returned
        QVERIFY(!window.isVisible());
        QVERIFY(MessageBox::takeShown().isEmpty());
        QCOMPARE(int(m_sim.messages().size()), before + 1);
        QVERIFY(firstSentSecondLeft());
        // Nothing but the wizard's own choice reached the settings file.
        QCOMPARE(SettingsStore().ReadSetting(QStringLiteral("ShowWizard"), QString()), QStringLiteral("1"));
        QCOMPARE(SettingsStore().ReadSetting(QStringLiteral("UserName"), QStringLiteral("<absent>")),
                 QStringLiteral("<absent>"));
    }

    void runningService_sendsADueEntryByItself_once()
    {
        TestHome home;
        prepare(home);
        // Midday, whatever the hour: the slot half a minute ago has its fifteen-minute window on the same day.
        const ShiftedClock clock(QDateTime(QDate::currentDate(), QTime(12, 0)));
        const QDateTime now = clock.now();
        appSettings().FirstStartDate = now.addDays(-3);
        const QString slot = QLocale::c().toString(now.time().addSecs(-30), "h:mm:ss AP");
        const int before = int(m_sim.messages().size());
        TestMainWindow window;
        window.setClock(&clock);
        window.service().model().setEntries({entry("latest news", page(), slot)});
        window.show(); // the activation starts the service
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_COMPARE_WITH_TIMEOUT(int(m_sim.messages().size()), before + 1, 30000);
        QCOMPARE(m_sim.messages().last().value("message").toString(), kExtract);
        QTRY_COMPARE_WITH_TIMEOUT(window.entries()[0][Status], QString("Suceeded"), 10000);
        // Two more runs come and go without sending it again.
        QTest::qWait(13000);
        QCOMPARE(int(m_sim.messages().size()), before + 1);
        QVERIFY(window.statusText().startsWith("Status: Monitoring"));
    }
};

QTEST_MAIN(TestScheduleE2e)
#include "tst_schedule_e2e.moc"
