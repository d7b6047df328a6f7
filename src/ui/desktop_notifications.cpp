#include "ui/desktop_notifications.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFileInfo>
#include <QThread>
#include <QVariantMap>

#include <optional>

namespace {

const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kAppName = QStringLiteral("Quillmote");
const QString kIconName = QStringLiteral("quillmote");
// How long the end of the program waits for the notices' thread to finish talking to the bus.
constexpr unsigned long kStopWaitMs = 3000;

// A file path as a D-Bus address value: bytes outside the plain set percent-encoded.
QString addressValue(const QString& path)
{
    QString value;
    for (const char byte : path.toUtf8()) {
        const auto c = static_cast<unsigned char>(byte);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            QByteArrayView("-_/.\\*").contains(byte))
            value += QLatin1Char(byte);
        else
            value += QStringLiteral("%%1").arg(c, 2, 16, QLatin1Char('0'));
    }
    return value;
}

QString sessionBusAddress()
{
    const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    if (!address.isEmpty())
        return address;
    // Where a desktop session without the variable keeps its bus.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QString socket = runtime + QStringLiteral("/bus");
    if (!runtime.isEmpty() && QFileInfo(socket).exists())
        return QStringLiteral("unix:path=") + addressValue(socket);
    return {};
}

} // namespace

// Talks to the bus, on the notices' own thread: connects at the first notice, then sends each one without
// waiting for its answer.
class NotificationSender final : public QObject
{
    Q_OBJECT

public:
    NotificationSender(QString address, QString connectionName)
        : m_address(std::move(address)), m_name(std::move(connectionName))
    {}
    ~NotificationSender() override
    {
        if (m_bus)
            QDBusConnection::disconnectFromBus(m_name);
    }

    void send(const DesktopNotice& notice)
    {
        QString reason;
        if (!connected(reason)) {
            emit failed(notice, reason);
            return;
        }
        QDBusMessage call = QDBusMessage::createMethodCall(
            QString::fromLatin1(DesktopNotifications::kService), kPath,
            QString::fromLatin1(DesktopNotifications::kService), QStringLiteral("Notify"));
        const QVariantMap hints{{QStringLiteral("desktop-entry"), kIconName}};
        // The body may be read as markup: the entry's text is shown as it stands.
        call << kAppName << uint(0) << kIconName << notice.summary << notice.body.toHtmlEscaped()
             << QStringList() << hints << int(DesktopNotifications::kExpireTimeout);
        auto* watcher =
            new QDBusPendingCallWatcher(m_bus->asyncCall(call, DesktopNotifications::kAnswerTimeoutMs), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, notice](QDBusPendingCallWatcher* w) {
            w->deleteLater();
            const QDBusPendingReply<uint> reply = *w;
            if (reply.isError())
                emit failed(notice, reply.error().name());
            else
                emit sent(reply.value());
        });
    }

signals:
    void sent(uint id);
    void failed(const DesktopNotice& notice, const QString& reason);

private:
    bool connected(QString& reason)
    {
        if (m_address.isEmpty()) {
            reason = QStringLiteral("no session bus");
            return false;
        }
        if (!m_bus)
            m_bus = QDBusConnection::connectToBus(m_address, m_name);
        if (!m_bus->isConnected()) {
            reason = m_bus->lastError().name();
            if (reason.isEmpty())
                reason = QStringLiteral("the session bus cannot be reached");
            return false;
        }
        return true;
    }

    QString m_address;
    QString m_name;
    std::optional<QDBusConnection> m_bus;
};

DesktopNotifications::DesktopNotifications(std::function<void(const DesktopNotice&)> fallback, QObject* parent)
    : QObject(parent), m_fallback(std::move(fallback)), m_address(sessionBusAddress())
{
    qRegisterMetaType<DesktopNotice>();
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("Desktop notices"));
    m_sender =
        new NotificationSender(m_address, QStringLiteral("quillmote-notices-%1").arg(quintptr(this), 0, 16));
    m_sender->moveToThread(m_thread);
    // The sender is deleted on its own thread as the thread ends, and its bus connection with it.
    connect(m_thread, &QThread::finished, m_sender, &QObject::deleteLater);
    connect(m_sender, &NotificationSender::sent, this, [this](uint id) {
        --m_awaiting;
        emit delivered(id);
    });
    connect(m_sender, &NotificationSender::failed, this,
            [this](const DesktopNotice& notice, const QString& reason) {
                --m_awaiting;
                emit notDelivered(reason);
                if (m_fallback)
                    m_fallback(notice);
            });
    m_thread->start();
}

DesktopNotifications::~DesktopNotifications()
{
    disconnect(m_sender, nullptr, this, nullptr);
    m_thread->quit();
    if (m_thread->wait(kStopWaitMs)) {
        delete m_thread;
        return;
    }
    // The bus holds the thread (a connection that does not answer); it is left to end with the program
    // rather than to hold up the exit.
    qInfo("Desktop notices: the session bus did not let go; not waiting for it");
}

void DesktopNotifications::show(const DesktopNotice& notice)
{
    ++m_awaiting;
    QMetaObject::invokeMethod(
        m_sender, [sender = m_sender, notice] { sender->send(notice); }, Qt::QueuedConnection);
}

#include "desktop_notifications.moc"
