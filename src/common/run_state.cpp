/*
 * Gives the one process-wide RunState, made on the first call.
 */
#include "common/run_state.h"

RunState& runState()
{
    static RunState state;
    return state;
}
