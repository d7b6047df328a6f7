/*
 * Where other programs' windows cannot be seen, no browser frame is found and no keystroke is
 * sent.
 */
#include "platform/browser_frame.h"

namespace platform {

BrowserFrame focusedBrowserFrame()
{
    // Id 0, so the frame tests false.
    return {};
}

bool sendCopyKeystroke()
{
    return false;
}

} // namespace platform
