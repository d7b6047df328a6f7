#pragma once

// The service's run state: what it is doing, and the stop token that its long operations look at while they
// wait. The service owns one and hands it to every job; everything runs on the one user-interface thread.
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

    // How many stop requests work has acted on: a job that sees it grow was ended by the user's stop.
    int StopsTaken = 0;

    // A stop that was asked for is used up by the wait that acts on it: true once per request.
    bool takeStopRequest()
    {
        const bool requested = StopRequested;
        StopRequested = false;
        if (requested)
            ++StopsTaken;
        return requested;
    }
};
