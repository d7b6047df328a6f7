#pragma once

#include "core/failure_notices.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>

class QThread;
class NotificationSender;

// Shows notices through the desktop's notification service (org.freedesktop.Notifications on the session
// bus). Everything that talks to the bus happens on a thread of its own: show() only hands the notice over,
// so neither a bus nor a notification service that does not answer can hold up the caller. A notice the
// service does not take (no bus, no such service, an error, no answer in time) goes to `fallback`, on the
// thread that made this object.
class DesktopNotifications final : public QObject, public DesktopNotifier
{
    Q_OBJECT

public:
    // The session bus of the environment (DBUS_SESSION_BUS_ADDRESS, else $XDG_RUNTIME_DIR/bus), read now.
    explicit DesktopNotifications(std::function<void(const DesktopNotice&)> fallback,
                                  QObject* parent = nullptr);
    ~DesktopNotifications() override;

    void show(const DesktopNotice& notice) override;

    // Notices handed to the bus whose answer has not come yet.
    int awaitingAnswer() const { return m_awaiting.load(); }

    // The session bus address in use; empty when there is none.
    QString busAddress() const { return m_address; }

    static constexpr const char* kService = "org.freedesktop.Notifications";
    // How long a notice is shown; the service's own default.
    static constexpr int kExpireTimeout = -1;
    // How long the service may take to answer before the notice goes to the fallback.
    static constexpr int kAnswerTimeoutMs = 10000;

signals:
    // The notification service took the notice and gave it this number.
    void delivered(uint id);
    // The notice went to the fallback, and why.
    void notDelivered(const QString& reason);

private:
    std::function<void(const DesktopNotice&)> m_fallback;
    QString m_address;
    QThread* m_thread = nullptr;
    NotificationSender* m_sender = nullptr;
    std::atomic<int> m_awaiting{0};
};
