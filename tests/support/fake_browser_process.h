#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QProcess>
#include <QStringList>

// The stand-in browser in its own process: it owns its window and, after a copy, the clipboard. Closing its
// standard input ends it, so a failing test never leaves one behind.
class FakeBrowser
{
public:
    explicit FakeBrowser(const QStringList& arguments)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(FAKE_BROWSER_PATH), arguments);
    }
    ~FakeBrowser()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    FakeBrowser(const FakeBrowser&) = delete;
    FakeBrowser& operator=(const FakeBrowser&) = delete;

    // Waits until its window has the keyboard focus; returns that window, or 0 when it never got it.
    quintptr waitUntilFocused(int ms = 15000)
    {
        QDeadlineTimer deadline(ms);
        while (!deadline.hasExpired()) {
            if (m_process.canReadLine() ||
                m_process.waitForReadyRead(int(qMax<qint64>(deadline.remainingTime(), 1)))) {
                while (m_process.canReadLine()) {
                    const QByteArray line = m_process.readLine().trimmed();
                    if (line.startsWith("READY "))
                        return quintptr(line.mid(6).toULongLong());
                }
            }
            if (m_process.state() == QProcess::NotRunning)
                return 0;
        }
        return 0;
    }

    // Whether it reports a copy (a Ctrl+C reached it) within the time given.
    bool copies(int ms)
    {
        QDeadlineTimer deadline(ms);
        for (;;) {
            while (m_process.canReadLine()) {
                if (m_process.readLine().trimmed() == "COPIED")
                    return true;
            }
            if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning)
                return false;
            m_process.waitForReadyRead(int(qMax<qint64>(deadline.remainingTime(), 1)));
        }
    }

private:
    QProcess m_process;
};
