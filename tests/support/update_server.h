#pragma once

#include "support/local_server.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

// tests/servers/update_server.py on 127.0.0.1 for the length of a test: HTTPS with its own certificate,
// serving the files of folder() under /download/. Commands change how the next requests are answered.
class UpdateServer
{
public:
    // Empty on success, else what went wrong.
    QString start()
    {
        if (!m_folder.isValid())
            return QStringLiteral("no temporary folder");
        QString error;
        const QStringList ready =
            m_server.start(QStringLiteral("update_server.py"), {m_folder.path()}, 2, &error);
        if (ready.isEmpty())
            return error;
        m_port = ready[0].toInt();
        m_certificate = ready[1];
        return {};
    }

    QString folder() const { return m_folder.path(); }
    QString base() const { return QStringLiteral("https://127.0.0.1:%1").arg(m_port); }
    QString certificate() const { return m_certificate; }

    // Sends one command ("delivery slow 8 20", "login alice pw") and waits until the server has taken it.
    bool command(const QString& line)
    {
        m_server.process().write(line.toUtf8() + '\n');
        const QString acknowledged = QStringLiteral("OK ") + line;
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 10000) {
            readLines();
            if (m_lines.removeOne(acknowledged))
                return true;
            m_server.process().waitForReadyRead(100);
        }
        return false;
    }

    // The requests logged since the last call: "<target> auth=<Authorization or ->".
    QStringList takeRequests()
    {
        while (m_server.process().waitForReadyRead(20)) {
        }
        readLines();
        QStringList requests;
        for (const QString& line : std::exchange(m_lines, {})) {
            if (line.startsWith(u"REQUEST "))
                requests.append(line.mid(8));
        }
        return requests;
    }

private:
    void readLines()
    {
        while (m_server.process().canReadLine())
            m_lines.append(QString::fromUtf8(m_server.process().readLine()).trimmed());
    }

    QTemporaryDir m_folder;
    LocalServerProcess m_server;
    int m_port = 0;
    QString m_certificate;
    QStringList m_lines;
};
