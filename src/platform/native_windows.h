#pragma once

#include <QList>
#include <QString>

// Other programs' top-level windows, where the window system lets us see them (X11). Elsewhere (offscreen,
// Wayland) the lists are empty and only the program's own windows can be found.
namespace platform {

struct NativeWindow
{
    quintptr id = 0;
    QString title;
    QString className;
};

// True when other clients' windows can be listed on this display.
bool canListNativeWindows();

// Every top-level window of every client, visible or hidden, in stacking order from the top.
QList<NativeWindow> topLevelNativeWindows();

// Brings the window to the front and restores it to its normal size; false when it cannot be reached.
bool activateNativeWindow(quintptr id);

} // namespace platform
