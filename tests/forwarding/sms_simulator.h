#pragma once

#include "support/local_server.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QTemporaryDir>

// tests/servers/sms_sim.py on 127.0.0.1 for the length of a test case: plain HTTP and HTTPS (self-signed) on
// free ports, messages logged in a temporary folder.
class SmsSimulator
{
public:
    // Empty on success, else what went wrong. `options` go to the simulator as they are (see its --help):
    // "--signin-delay", "3" for a slow sign-in, for instance.
    QString start(const QStringList& options = {})
    {
        if (!m_dir.isValid())
            return QStringLiteral("no temporary folder");
        QString error;
        const QStringList ports = m_server.start(
            QStringLiteral("sms_sim.py"),
            QStringList{QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--https"),
                        QStringLiteral("--workdir"), m_dir.path(), QStringLiteral("--log"), logPath(),
                        QStringLiteral("--stop-on-eof"), QStringLiteral("--lifetime"), QStringLiteral("900")} +
                options,
            2, &error);
        if (ports.isEmpty())
            return error;
        m_httpPort = ports[0].toInt();
        m_httpsPort = ports[1].toInt();
        return {};
    }

    void stop() { m_server.stop(); }

    QString http(const QString& path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_httpPort).arg(path);
    }
    QString https(const QString& path) const
    {
        return QStringLiteral("https://127.0.0.1:%1%2").arg(m_httpsPort).arg(path);
    }
    QString logPath() const { return m_dir.filePath(QStringLiteral("messages.jsonl")); }

    // A provider script for the simulator, written into `folder`: logs on with the user name and password,
    // then sends the message to the destination. Returns its path.
    QString writeProviderScript(const QString& folder) const
    {
        const QString path = folder + QStringLiteral("/SMS Simulator Logon Script.txt");
        QFile script(path);
        if (script.open(QIODevice::WriteOnly)) {
            script.write(QStringList{
                QStringLiteral("[Provider]"), http(QStringLiteral("/logon")), QStringLiteral("[UserName]"),
                QStringLiteral("VK_TAB"), QStringLiteral("[Password]"), QStringLiteral("VK_SUBMIT"),
                QStringLiteral("VK_TAB"), QStringLiteral("[Destination]"), QStringLiteral("VK_TAB"),
                QStringLiteral("[Message]"), QStringLiteral("VK_SUBMIT")}
                             .join(QStringLiteral("\r\n"))
                             .toUtf8());
        }
        return path;
    }

    // The messages received so far: user, password, destination, message.
    QList<QJsonObject> messages() const
    {
        QList<QJsonObject> out;
        QFile log(logPath());
        if (!log.open(QIODevice::ReadOnly))
            return out;
        for (const QByteArray& line : log.readAll().split('\n')) {
            if (!line.trimmed().isEmpty())
                out << QJsonDocument::fromJson(line).object();
        }
        return out;
    }

    // The requests received since the last call: "GET /logon cookie=no", ...
    QStringList takeRequests()
    {
        m_output += QString::fromUtf8(m_server.process().readAllStandardOutput());
        QStringList requests;
        for (const QString& line : m_output.split(u'\n', Qt::SkipEmptyParts)) {
            if (line.startsWith(u"REQUEST "))
                requests << line.mid(8);
        }
        m_output.clear();
        return requests;
    }

private:
    QTemporaryDir m_dir;
    LocalServerProcess m_server;
    QString m_output;
    int m_httpPort = 0;
    int m_httpsPort = 0;
};
