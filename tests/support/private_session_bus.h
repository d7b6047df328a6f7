#pragma once

// A session bus of the test's own (dbus-daemon), with a stand-in notification service on it
// (tests/support/notification_service.cpp), so that no test reaches the desktop's bus.

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

// dbus-daemon on a socket in a temporary folder, with no services to start on demand, for the life of the
// object; DBUS_SESSION_BUS_ADDRESS points at it meanwhile.
class PrivateSessionBus
{
public:
    ~PrivateSessionBus()
    {
        if (m_started) {
            if (m_savedAddress.isNull())
                qunsetenv("DBUS_SESSION_BUS_ADDRESS");
            else
                qputenv("DBUS_SESSION_BUS_ADDRESS", m_savedAddress);
        }
        m_daemon.kill();
        m_daemon.waitForFinished();
    }

    // Empty on success, else what went wrong.
    QString start()
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty())
            return QStringLiteral("dbus-daemon is needed (scripts/install-deps --tests)");
        const QString config = m_dir.path() + QStringLiteral("/bus.conf");
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly))
            return QStringLiteral("cannot write ") + config;
        file.write(
            QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration "
                           "1.0//EN\" \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                           "<busconfig><type>session</type><listen>unix:dir=%1</listen>"
                           "<auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\"/>"
                           "<allow receive_sender=\"*\"/><allow own=\"*\"/></policy></busconfig>\n")
                .arg(m_dir.path())
                .toUtf8());
        file.close();
        m_daemon.start(daemon, {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                                QStringLiteral("--print-address")});
        if (!m_daemon.waitForStarted())
            return QStringLiteral("dbus-daemon did not start");
        while (!m_daemon.canReadLine() && m_daemon.state() == QProcess::Running)
            m_daemon.waitForReadyRead(10000);
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        if (m_address.isEmpty())
            return QStringLiteral("dbus-daemon gave no address: ") +
                   QString::fromUtf8(m_daemon.readAllStandardError());
        m_savedAddress = qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS")
                             ? qgetenv("DBUS_SESSION_BUS_ADDRESS")
                             : QByteArray();
        m_started = true;
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_address.toUtf8());
        return {};
    }

    QString address() const { return m_address; }

private:
    QTemporaryDir m_dir;
    QProcess m_daemon;
    QString m_address;
    QByteArray m_savedAddress;
    bool m_started = false;
};

// The stand-in notification service, on the bus DBUS_SESSION_BUS_ADDRESS names, and the notices it received.
class NotificationServiceProcess
{
public:
    ~NotificationServiceProcess()
    {
        m_process.kill();
        m_process.waitForFinished();
    }

    // Starts it and waits until it owns the service's name. Empty on success, else what went wrong.
    QString start(bool neverAnswer = false)
    {
        const QString program =
            QCoreApplication::applicationDirPath() + QStringLiteral("/quillmote-test-notification-service");
        m_process.start(program, neverAnswer ? QStringList{QStringLiteral("--never-answer")} : QStringList{});
        if (!m_process.waitForStarted())
            return program + QStringLiteral(" did not start");
        while (!m_process.canReadLine() && m_process.state() == QProcess::Running)
            m_process.waitForReadyRead(10000);
        const QByteArray ready = m_process.readLine().trimmed();
        if (ready != R"({"ready":true})")
            return QStringLiteral("the stand-in said: ") + QString::fromUtf8(ready) +
                   QString::fromUtf8(m_process.readAllStandardError());
        return {};
    }

    // The Notify calls received so far, each with app_name, app_icon, summary, body and expire_timeout.
    const QList<QJsonObject>& notices()
    {
        while (m_process.canReadLine()) {
            const QJsonObject line = QJsonDocument::fromJson(m_process.readLine()).object();
            if (line.contains(QStringLiteral("summary")))
                m_notices.append(line);
        }
        return m_notices;
    }

private:
    QProcess m_process;
    QList<QJsonObject> m_notices;
};

// A bus of the test's own with the stand-in notification service on it.
struct NotificationBus
{
    // Empty on success, else what went wrong.
    QString start(bool neverAnswer = false)
    {
        const QString error = bus.start();
        return error.isEmpty() ? service.start(neverAnswer) : error;
    }

    PrivateSessionBus bus;
    NotificationServiceProcess service;
};
