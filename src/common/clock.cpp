/*
 * Gives the one shared wall clock, made on the first call, which reads the current local time.
 */
#include "common/clock.h"

namespace {

class SystemClock final : public Clock
{
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

} // namespace

Clock& systemClock()
{
    static SystemClock clock;
    return clock;
}
