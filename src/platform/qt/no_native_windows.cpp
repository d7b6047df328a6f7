/*
 * Where other clients' windows cannot be seen, nothing is listed and no window can be activated.
 */
#include "platform/native_windows.h"

namespace platform {

bool canListNativeWindows()
{
    return false;
}

QList<NativeWindow> topLevelNativeWindows()
{
    return {};
}

bool activateNativeWindow(quintptr)
{
    return false;
}

} // namespace platform
