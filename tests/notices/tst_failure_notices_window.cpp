// The main window tells its service's failed work on the desktop: a real retrieval that fails, told once per
// entry on a stand-in notification service on the test's own session bus; the View menu's switch.

#include "common/settings.h"
#include "model/date_text.h"
#include "support/fixed_clock.h"
#include "support/private_session_bus.h"
#include "support/test_home.h"
#include "support/test_program.h"
#include "support/unreachable_address.h"
#include "ui/desktop_failure_notices.h"
#include "ui/message_box.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QTcpServer>
#include <QTest>

namespace {

const QDateTime kMoment(QDate(2026, 3, 10), QTime(14, 5, 9));

Entry entry(const QString& text, const QString& address)
{
    Entry e;
    e[WebText] = text;
    e[PageAddress] = address;
    e[Status] = QStringLiteral("New");
    e[RetrievalCycle] = QStringLiteral("1");
    return e;
}

} // namespace

class TestFailureNoticesWindow : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        MessageBox::reset();
        appSettings() = Settings{};
        appSettings().ShowWizard = QStringLiteral("1");
    }
    void cleanup() { MessageBox::reset(); }

    void failedRetrieval_isToldOncePerEntry_untilSwitchedOff()
    {
        TestHome home;
        NotificationBus onBus;
        const QString error = onBus.start();
        QVERIFY2(error.isEmpty(), qPrintable(error));
        NotificationServiceProcess& notificationService = onBus.service;
        appSettings().NotifyFailures = QStringLiteral("1");
        appSettings().UserName = QStringLiteral("ann");
        appSettings().Password = QStringLiteral("s3cret");
        appSettings().Destination = QStringLiteral("021 555 0100");
        const FixedClock clock(kMoment);
        TestMainWindow window;
        window.setClock(&clock);
        TextingService& service = window.service();
        const QString nobody = unreachableAddress();
        service.model().setEntries(
            {entry(QStringLiteral("Weather today"), nobody + QStringLiteral("weather"))});
        const QList<QJsonObject>& notices = notificationService.notices();

        service.Page_All();

        QCOMPARE(service.entries()[0][Status], "Retrieve Failure");
        QTRY_COMPARE(notificationService.notices().size(), 1);
        QCOMPARE(notices[0]["app_name"].toString(), "Quillmote");
        QCOMPARE(notices[0]["summary"].toString(), "Retrieve Failure");
        const QString body = notices[0]["body"].toString();
        QCOMPARE(body, "&quot;Weather today&quot; (127.0.0.1)\nRetrieval at " +
                           generalDateText(kMoment, QLocale::system()));
        for (const char* secret : {"ann", "s3cret", "555"})
            QVERIFY2(!body.contains(secret), secret);

        // The same entry fails again: nothing more. Another entry's failure in the same run is told, and
        // arrives after anything the first could have sent.
        service.model().setEntries({entry(QStringLiteral("Weather today"), nobody + QStringLiteral("weather")),
                                    entry(QStringLiteral("Wind"), nobody + QStringLiteral("wind"))});
        service.Page_All();
        QCOMPARE(service.entries()[0][Status], "Retrieve Failure");
        QCOMPARE(service.entries()[1][Status], "Retrieve Failure");
        QTRY_COMPARE(notificationService.notices().size(), 2);
        QCOMPARE(notices[1]["body"].toString().section(u'\n', 0, 0), "&quot;Wind&quot; (127.0.0.1)");

        // The user stops the service while a page does not come: not a failure to tell.
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        connect(&silent, &QTcpServer::newConnection, &window, [&service] { service.StopTextingService(); });
        service.model().setEntries({entry(
            QStringLiteral("Calm"), QStringLiteral("http://127.0.0.1:%1/calm").arg(silent.serverPort()))});
        service.Page_All();
        QCOMPARE(service.entries()[0][Status], "Retrieve Failure");
        QVERIFY(silent.hasPendingConnections());

        // Switched off in the View menu: in use at once and written to the settings file at once.
        QAction* item = window.menuItem(QStringLiteral("ddmNotifyFailures"));
        QVERIFY(item);
        QCOMPARE(item->text(), "Notify Failures");
        QVERIFY(item->isCheckable());
        QVERIFY(item->isChecked());
        item->trigger();
        QVERIFY(!item->isChecked());
        QCOMPARE(appSettings().NotifyFailures, "0");
        QCOMPARE(QSettings(SettingsStore::defaultPath(), QSettings::IniFormat)
                     .value(QStringLiteral("Configuration/NotifyFailures"))
                     .toString(),
                 "0");
        QCOMPARE(MessageBox::takeShown().size(), 0);
        service.model().setEntries({entry(QStringLiteral("Tide"), nobody + QStringLiteral("tide"))});
        service.Page_All();
        QCOMPARE(service.entries()[0][Status], "Retrieve Failure");

        // On again: the next failure arrives, and neither the stopped one nor the one while off ever did.
        item->trigger();
        QCOMPARE(appSettings().NotifyFailures, "1");
        service.model().setEntries({entry(QStringLiteral("Swell"), nobody + QStringLiteral("swell"))});
        service.Page_All();
        QTRY_COMPARE(notificationService.notices().size(), 3);
        QCOMPARE(notices[2]["body"].toString().section(u'\n', 0, 0), "&quot;Swell&quot; (127.0.0.1)");
    }

    void menuItem_showsTheStoredSwitch_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("checked");
        QTest::newRow("1") << "1" << true;
        QTest::newRow("0") << "0" << false;
        QTest::newRow("2") << "2" << false;
        QTest::newRow("a word") << "on" << false;
    }
    void menuItem_showsTheStoredSwitch()
    {
        QFETCH(QString, stored);
        QFETCH(bool, checked);
        TestHome home;
        appSettings().NotifyFailures = stored;
        TestMainWindow window;
        QAction* item = window.menuItem(QStringLiteral("ddmNotifyFailures"));
        QVERIFY(item);
        QCOMPARE(item->isChecked(), checked);
        // It stands after Setup Wizard and Sent Messages.
        QMenu* view = nullptr;
        for (QAction* menu : window.menuBar()->actions()) {
            if (menu->text() == u"&View")
                view = menu->menu();
        }
        QVERIFY(view);
        const QList<QAction*> items = view->actions();
        QCOMPARE(items.indexOf(item), items.indexOf(window.menuItem(QStringLiteral("ddmSentMessages"))) + 1);
        QCOMPARE(items.indexOf(window.menuItem(QStringLiteral("ddmSentMessages"))),
                 items.indexOf(window.menuItem(QStringLiteral("ddmWizard"))) + 1);
    }
};

QTEST_MAIN(TestFailureNoticesWindow)
#include "tst_failure_notices_window.moc"
