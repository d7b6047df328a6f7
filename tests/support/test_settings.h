#pragma once

#include "common/settings.h"

// What the program's start-up gives the service and the windows, for a test program: its settings, one
// record per test program like the real program's.
inline Settings& appSettings()
{
    static Settings settings;
    return settings;
}
