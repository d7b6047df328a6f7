/*
 * Keeps the dialog mode in one process-wide value that starts at EditEntry.
 */
#include "ui/capture_state.h"

namespace {
RetrievalDialogMode g_mode = RetrievalDialogMode::EditEntry;
}

RetrievalDialogMode retrievalDialogMode()
{
    return g_mode;
}

void setRetrievalDialogMode(RetrievalDialogMode mode)
{
    g_mode = mode;
}
