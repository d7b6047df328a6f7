#pragma once

#include <QDateTime>

// Where the program reads the current moment; tests replace it.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
};

// The local wall clock.
Clock& systemClock();
