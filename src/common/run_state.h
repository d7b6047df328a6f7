#pragma once

// Program-wide flags that keep the scheduler, the paging commands, downloads, forwarding and updates apart.
// Everything runs on the one user-interface thread; long operations look at these while they wait.
enum ActivityState : int {
    ActivityIdle = 0,
    ActivityRun = 1,      // a scheduler run, a Refresh List or a paging command
    ActivityRetrieve = 2, // Retrieve
    ActivityForward = 3,  // ForwardMessage
};

struct RunState
{
    // Set by Stop Texting Service, cleared by Start Texting Service. A download or forwarding that finds it
    // set shows "Status: Stopped", clears it and ends with failure.
    bool StopRequested = false;
    int Activity = ActivityIdle;
    // 1 while an automatic update runs: Start, Stop, Refresh and the paging commands then do nothing.
    bool UpdateInProgress = false;
};

RunState& runState();
