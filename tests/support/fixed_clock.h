#pragma once

#include "common/clock.h"

// A clock that says what the test tells it.
class FixedClock final : public Clock
{
public:
    explicit FixedClock(QDateTime moment = {}) : m_now(std::move(moment)) {}
    QDateTime now() const override { return m_now; }
    void set(const QDateTime& moment) { m_now = moment; }
    void advanceSecs(qint64 seconds) { m_now = m_now.addSecs(seconds); }

private:
    QDateTime m_now;
};

// A clock that runs like the wall clock from a moment the test chooses: a test that needs "now" away from
// midnight sets it to midday and runs at any hour.
class ShiftedClock final : public Clock
{
public:
    explicit ShiftedClock(const QDateTime& start) : m_offsetMs(QDateTime::currentDateTime().msecsTo(start)) {}
    QDateTime now() const override { return QDateTime::currentDateTime().addMSecs(m_offsetMs); }

private:
    qint64 m_offsetMs;
};
