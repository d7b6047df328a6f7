// Notices delivered over a session bus of the test's own: to a stand-in notification service, or, when
// there is none (or no bus, or the service does not answer), to the fallback; the caller never waits.

#include "support/private_session_bus.h"
#include "ui/desktop_notifications.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

const DesktopNotice kNotice{
    QStringLiteral("Browser Failure"),
    QStringLiteral("\"Rain & <wind>\" (news.example)\nForwarding at 10/03/2026 14:05:09")};

// Restores DBUS_SESSION_BUS_ADDRESS and XDG_RUNTIME_DIR when the test ends.
class BusEnvironment
{
public:
    BusEnvironment()
        : m_address(qgetenv("DBUS_SESSION_BUS_ADDRESS")),
          m_hadAddress(qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS")),
          m_runtime(qgetenv("XDG_RUNTIME_DIR")), m_hadRuntime(qEnvironmentVariableIsSet("XDG_RUNTIME_DIR"))
    {}
    ~BusEnvironment()
    {
        restore("DBUS_SESSION_BUS_ADDRESS", m_address, m_hadAddress);
        restore("XDG_RUNTIME_DIR", m_runtime, m_hadRuntime);
    }

private:
    static void restore(const char* name, const QByteArray& value, bool had)
    {
        if (had)
            qputenv(name, value);
        else
            qunsetenv(name);
    }
    QByteArray m_address;
    bool m_hadAddress;
    QByteArray m_runtime;
    bool m_hadRuntime;
};

struct Fallback
{
    QList<DesktopNotice> notices;
    std::function<void(const DesktopNotice&)> function()
    {
        return [this](const DesktopNotice& notice) { notices.append(notice); };
    }
};

} // namespace

class TestDesktopNotifications : public QObject
{
    Q_OBJECT

private slots:
    void notice_reachesTheNotificationService()
    {
        BusEnvironment environment;
        NotificationBus onBus;
        const QString error = onBus.start();
        QVERIFY2(error.isEmpty(), qPrintable(error));
        NotificationServiceProcess& service = onBus.service;
        Fallback fallback;
        DesktopNotifications notifications(fallback.function());
        QCOMPARE(notifications.busAddress(), onBus.bus.address());
        QSignalSpy delivered(&notifications, &DesktopNotifications::delivered);

        notifications.show(kNotice);

        QTRY_COMPARE(service.notices().size(), 1);
        const QJsonObject notice = service.notices()[0];
        QCOMPARE(notice["app_name"].toString(), "Quillmote");
        QCOMPARE(notice["app_icon"].toString(), "quillmote");
        QCOMPARE(notice["summary"].toString(), "Browser Failure");
        // The body may be read as markup: the text is escaped.
        QCOMPARE(notice["body"].toString(),
                 "&quot;Rain &amp; &lt;wind&gt;&quot; (news.example)\nForwarding at 10/03/2026 14:05:09");
        QCOMPARE(notice["expire_timeout"].toInt(), DesktopNotifications::kExpireTimeout);
        QTRY_COMPARE(delivered.size(), 1);
        QCOMPARE(delivered[0][0].toUInt(), 1u);
        QCOMPARE(notifications.awaitingAnswer(), 0);
        QVERIFY(fallback.notices.isEmpty());
    }

    void noNotificationService_noticeGoesToTheFallback_data()
    {
        QTest::addColumn<QString>("bus");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a bus without the service") << "private"
                                                   << "org.freedesktop.DBus.Error.ServiceUnknown";
        QTest::newRow("a bus address where nothing listens") << "nothing there"
                                                             << "";
        QTest::newRow("no bus address, none in the runtime folder") << "none"
                                                                    << "no session bus";
    }
    void noNotificationService_noticeGoesToTheFallback()
    {
        QFETCH(QString, bus);
        QFETCH(QString, reason);
        BusEnvironment environment;
        QTemporaryDir folder;
        PrivateSessionBus privateBus;
        if (bus == u"private") {
            const QString error = privateBus.start();
            QVERIFY2(error.isEmpty(), qPrintable(error));
        } else if (bus == u"nothing there") {
            qputenv("DBUS_SESSION_BUS_ADDRESS", QFile::encodeName("unix:path=" + folder.path() + "/bus"));
        } else {
            qunsetenv("DBUS_SESSION_BUS_ADDRESS");
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(folder.path()));
        }
        Fallback fallback;
        DesktopNotifications notifications(fallback.function());
        QSignalSpy notDelivered(&notifications, &DesktopNotifications::notDelivered);

        notifications.show(kNotice);

        QTRY_COMPARE(fallback.notices.size(), 1);
        QCOMPARE(fallback.notices[0], kNotice);
        QCOMPARE(notDelivered.size(), 1);
        if (!reason.isEmpty())
            QCOMPARE(notDelivered[0][0].toString(), reason);
        QCOMPARE(notifications.awaitingAnswer(), 0);
    }

    void serviceThatNeverAnswers_doesNotHoldUpTheCaller()
    {
        BusEnvironment environment;
        NotificationBus onBus;
        const QString error = onBus.start(true);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        NotificationServiceProcess& service = onBus.service;
        Fallback fallback;
        DesktopNotifications notifications(fallback.function());

        notifications.show(kNotice);
        notifications.show(kNotice);

        // The caller goes on while both calls are out: the service has them and has answered neither.
        QTRY_COMPARE(service.notices().size(), 2);
        QCOMPARE(notifications.awaitingAnswer(), 2);
        QVERIFY(fallback.notices.isEmpty());
        // When the answer does not come in time, the notice goes to the fallback.
        QTRY_COMPARE_WITH_TIMEOUT(fallback.notices.size(), 2, 3 * DesktopNotifications::kAnswerTimeoutMs);
        QCOMPARE(notifications.awaitingAnswer(), 0);
    }

    void busThatNeverAnswers_doesNotHoldUpTheCaller()
    {
        BusEnvironment environment;
        QTemporaryDir folder;
        // A socket that takes the connection and says nothing: the bus's greeting never comes.
        QLocalServer stuckBus;
        QVERIFY(stuckBus.listen(folder.path() + "/bus"));
        QList<QLocalSocket*> connections;
        connect(&stuckBus, &QLocalServer::newConnection, this, [&] {
            while (QLocalSocket* socket = stuckBus.nextPendingConnection())
                connections.append(socket);
        });
        qputenv("DBUS_SESSION_BUS_ADDRESS", QFile::encodeName("unix:path=" + folder.path() + "/bus"));
        Fallback fallback;
        DesktopNotifications notifications(fallback.function());

        notifications.show(kNotice);

        // The caller's thread runs on while the notices' thread waits for the bus.
        QTRY_COMPARE(connections.size(), 1);
        QCOMPARE(notifications.awaitingAnswer(), 1);
        QVERIFY(fallback.notices.isEmpty());
        // The bus goes away: the notice goes to the fallback.
        for (QLocalSocket* socket : std::as_const(connections))
            socket->abort();
        QTRY_COMPARE_WITH_TIMEOUT(fallback.notices.size(), 1, 30000);
    }
};

QTEST_GUILESS_MAIN(TestDesktopNotifications)
#include "tst_desktop_notifications.moc"
