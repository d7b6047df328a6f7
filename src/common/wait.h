#pragma once

#include <QDeadlineTimer>

#include <chrono>
#include <functional>

struct RunState;

enum class WaitEnd { Done, TimedOut, Stopped };

// The program's one wait. Handles events (timers, network replies, window messages, the user's commands)
// until `done` answers true (asked at once and after every batch of events), the deadline passes, or a stop
// is asked for on `stop` when one is given, whichever comes first. The thread sleeps between events instead
// of spinning. A stop request is left in place for the caller to act on. Without an application object
// there are no events: `done` is asked every few milliseconds.
WaitEnd waitFor(const std::function<bool()>& done, QDeadlineTimer deadline, const RunState* stop = nullptr);

// A pause of about `ms` milliseconds that handles events meanwhile; it ends early on a stop.
WaitEnd pauseFor(int ms, const RunState* stop = nullptr);
// The same to the microsecond. The event loop's timers count whole milliseconds: a pause shorter than one
// handles what is pending, sleeps the rest of its time and then handles what arrived meanwhile.
WaitEnd pauseFor(std::chrono::microseconds pause, const RunState* stop = nullptr);

// One pass of the event loop: handles what is pending, or sleeps until something arrives, `longestMs` at
// most.
void handleEventsOnce(int longestMs);
