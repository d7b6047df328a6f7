#pragma once

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

// One of the Python servers in tests/servers/ in its own process on 127.0.0.1. Its first line on stdout is
// "READY" and the fields that say where it listens; closing its standard input ends it, so a failing test
// never leaves one behind.
class LocalServerProcess
{
public:
    ~LocalServerProcess() { stop(); }

    // Starts tests/servers/<script> and waits for its READY line; returns the fields after "READY", `count`
    // of them, or nothing with `error` set.
    QStringList start(const QString& script, const QStringList& arguments, int count, QString* error)
    {
        const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
        if (python.isEmpty()) {
            *error = QStringLiteral("python3 is needed for ") + script;
            return {};
        }
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start(python, QStringList{qEnvironmentVariable("QUILLMOTE_SOURCE_DIR") +
                                            QStringLiteral("/tests/servers/") + script} +
                                    arguments);
        if (!m_process.waitForStarted()) {
            *error = script + QStringLiteral(" did not start");
            return {};
        }
        // Making a certificate takes a moment.
        while (!m_process.canReadLine() && m_process.state() == QProcess::Running)
            m_process.waitForReadyRead(30000);
        QStringList ready = QString::fromUtf8(m_process.readLine()).trimmed().split(u' ');
        if (ready.size() != count + 1 || ready[0] != u"READY") {
            *error = script + QStringLiteral(" said: ") + ready.join(u' ') +
                     QString::fromUtf8(m_process.readAllStandardError());
            return {};
        }
        ready.removeFirst();
        return ready;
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

    QProcess& process() { return m_process; }

private:
    QProcess m_process;
};
