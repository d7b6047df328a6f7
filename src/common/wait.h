#pragma once

#include <functional>

// Waits about `ms` milliseconds while the event loop goes on: timers, network replies, window messages and
// the user's commands are handled meanwhile. The thread sleeps between events instead of spinning.
void pauseProcessingEvents(int ms);

// Like pauseProcessingEvents, but returns as soon as `done` answers true (checked after every batch of
// events). Returns what `done` answered last.
bool waitProcessingEvents(const std::function<bool()>& done, int ms);
