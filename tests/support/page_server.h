#pragma once

#include <QByteArray>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>

// tests/servers/page_server.py on 127.0.0.1 for the length of a test: plain HTTP and HTTPS on free ports.
// Closing its standard input ends it, so a failing test never leaves one behind.
class PageServer
{
public:
    ~PageServer() { stop(); }

    // Empty on success, else what went wrong.
    QString start()
    {
        const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
        if (python.isEmpty())
            return QStringLiteral("python3 is needed for the page server");
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start(python, {qEnvironmentVariable("QUILLMOTE_SOURCE_DIR") +
                                     QStringLiteral("/tests/servers/page_server.py"),
                                 m_dir.path()});
        if (!m_process.waitForStarted())
            return QStringLiteral("the page server did not start");
        // Making the certificate takes a moment.
        while (!m_process.canReadLine() && m_process.state() == QProcess::Running)
            m_process.waitForReadyRead(20000);
        const QStringList ready = QString::fromUtf8(m_process.readLine()).trimmed().split(u' ');
        if (ready.size() != 4 || ready[0] != u"READY")
            return QStringLiteral("the page server said: ") + ready.join(u' ') +
                   QString::fromUtf8(m_process.readAllStandardError());
        m_httpPort = ready[1].toInt();
        return {};
    }

    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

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
    QProcess m_process;
    int m_httpPort = 0;
};
