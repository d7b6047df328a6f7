#include "common/wait.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <QTimer>

bool waitProcessingEvents(const std::function<bool()>& done, int ms)
{
    QDeadlineTimer deadline(qMax(ms, 0), Qt::PreciseTimer);
    if (!QCoreApplication::instance()) {
        while (!done() && !deadline.hasExpired())
            QThread::msleep(static_cast<unsigned long>(qMin<qint64>(deadline.remainingTime(), 5)));
        return done();
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (done())
        return true;
    // A timer at the deadline guarantees that the blocking wait for events wakes up in time.
    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    while (!deadline.hasExpired()) {
        wake.start(static_cast<int>(qMax<qint64>(deadline.remainingTime(), 1)));
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        if (done())
            return true;
    }
    return done();
}

void pauseProcessingEvents(int ms)
{
    waitProcessingEvents([] { return false; }, ms);
}
