#pragma once

#include "support/local_server.h"

#include <QByteArray>
#include <QTemporaryDir>

// tests/servers/page_server.py on 127.0.0.1 for the length of a test: plain HTTP and HTTPS on free ports.
class PageServer
{
public:
    // Empty on success, else what went wrong.
    QString start()
    {
        QString error;
        const QStringList ready = m_server.start(QStringLiteral("page_server.py"), {m_dir.path()}, 3, &error);
        if (ready.isEmpty())
            return error;
        m_httpPort = ready[0].toInt();
        return {};
    }

    void stop() { m_server.stop(); }

    int httpPort() const { return m_httpPort; }
    QString http(const QString& path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_httpPort).arg(path);
    }
    // The address at which the server answers with exactly this page.
    QString page(const QByteArray& html) const
    {
        return http(QStringLiteral("/html?body=")) + QString::fromLatin1(html.toPercentEncoding());
    }

private:
    QTemporaryDir m_dir;
    LocalServerProcess m_server;
    int m_httpPort = 0;
};
