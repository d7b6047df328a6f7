#include "common/wait.h"

#include "common/run_state.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <limits>
#include <optional>

WaitEnd waitFor(const std::function<bool()>& done, QDeadlineTimer deadline, const RunState* stop)
{
    // A deadline that never passes still wakes the loop now and then, so that `done` and the stop are asked.
    const auto wakeAfter = [&]() -> qint64 {
        const qint64 left = deadline.remainingTime();
        return left < 0 ? 100 : qMax<qint64>(1, left);
    };
    const auto ended = [&]() -> std::optional<WaitEnd> {
        if (done())
            return WaitEnd::Done;
        if (stop && stop->StopRequested)
            return WaitEnd::Stopped;
        if (deadline.hasExpired())
            return WaitEnd::TimedOut;
        return std::nullopt;
    };
    // What is left of the deadline when it is less than a millisecond away (the event loop's timers cannot
    // wake up that precisely), in microseconds; 0 otherwise.
    const auto subMillisecondLeft = [&]() -> unsigned long {
        const qint64 leftNs = deadline.remainingTimeNSecs();
        return leftNs > 0 && leftNs < 1000000 ? static_cast<unsigned long>(qMax<qint64>(1, leftNs / 1000)) : 0;
    };
    if (!QCoreApplication::instance()) {
        for (;;) {
            if (const auto end = ended())
                return *end;
            if (const unsigned long us = subMillisecondLeft())
                QThread::usleep(us);
            else
                QThread::msleep(static_cast<unsigned long>(qMin<qint64>(wakeAfter(), 5)));
        }
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    // A timer at the deadline guarantees that the blocking wait for events wakes up in time.
    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    for (;;) {
        if (const auto end = ended())
            return *end;
        if (const unsigned long us = subMillisecondLeft()) {
            // A sleep, not a spin: events that arrive meanwhile wait at most this long.
            QThread::usleep(us);
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            continue;
        }
        wake.start(static_cast<int>(qMin<qint64>(wakeAfter(), std::numeric_limits<int>::max())));
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
}

WaitEnd pauseFor(int ms, const RunState* stop)
{
    return waitFor([] { return false; }, QDeadlineTimer(qMax(ms, 0), Qt::PreciseTimer), stop);
}

WaitEnd pauseFor(std::chrono::microseconds pause, const RunState* stop)
{
    return waitFor([] { return false; },
                   QDeadlineTimer(qMax(pause, std::chrono::microseconds(0)), Qt::PreciseTimer), stop);
}

void handleEventsOnce(int longestMs)
{
    // Done after the first batch that the blocking wait brings (or at the time limit).
    int batches = 0;
    waitFor([&] { return ++batches > 1; }, QDeadlineTimer(qMax(longestMs, 0), Qt::PreciseTimer));
}
