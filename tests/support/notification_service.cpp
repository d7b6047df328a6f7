// A stand-in desktop notification service for tests: owns org.freedesktop.Notifications on the session bus
// of its environment and prints each Notify it receives as one JSON line on standard output. Once the name is
// its own it prints {"ready":true}. With --never-answer it takes every Notify and never answers it.

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QVariantMap>

#include <cstdio>

namespace {

void printLine(const QJsonObject& object)
{
    std::fputs(QJsonDocument(object).toJson(QJsonDocument::Compact).constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace

class NotificationService : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    explicit NotificationService(bool neverAnswer) : m_neverAnswer(neverAnswer) {}

public slots:
    uint Notify(const QString& appName, uint replacesId, const QString& appIcon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int expireTimeout,
                const QDBusMessage& message)
    {
        Q_UNUSED(replacesId);
        Q_UNUSED(actions);
        Q_UNUSED(hints);
        printLine({{"app_name", appName},
                   {"app_icon", appIcon},
                   {"summary", summary},
                   {"body", body},
                   {"expire_timeout", expireTimeout}});
        if (m_neverAnswer) {
            // Kept, so that the bus does not answer in our place either.
            message.setDelayedReply(true);
            m_unanswered.append(message);
            return 0;
        }
        return ++m_lastId;
    }
    QStringList GetCapabilities() { return {QStringLiteral("body"), QStringLiteral("body-markup")}; }
    QString GetServerInformation(QString& vendor, QString& version, QString& specVersion)
    {
        vendor = QStringLiteral("Quillmote tests");
        version = QStringLiteral("1");
        specVersion = QStringLiteral("1.2");
        return QStringLiteral("notification stand-in");
    }
    void CloseNotification(uint id) { printLine({{"closed", qint64(id)}}); }

private:
    bool m_neverAnswer;
    uint m_lastId = 0;
    QList<QDBusMessage> m_unanswered;
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    NotificationService service(app.arguments().contains(QStringLiteral("--never-answer")));
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        std::fputs("no session bus\n", stderr);
        return 1;
    }
    if (!bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &service,
                            QDBusConnection::ExportAllSlots) ||
        !bus.registerService(QStringLiteral("org.freedesktop.Notifications"))) {
        std::fputs("cannot own org.freedesktop.Notifications\n", stderr);
        return 1;
    }
    printLine({{"ready", true}});
    return app.exec();
}

#include "notification_service.moc"
