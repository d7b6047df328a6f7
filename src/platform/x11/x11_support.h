#pragma once

// Xlib helpers the X11 stand-ins share. Internal to src/platform/x11: include it after any Qt header, since
// Xlib's macros (Bool, None, Status...) clash with Qt's names.

#include <QList>
#include <QString>

#include <X11/Xlib.h>

namespace platform::x11 {

// Qt's own X connection, so our requests are ordered with Qt's; nullptr where the program does not run on X11.
Display* qtDisplay();

// Windows can vanish while we look at them; their errors are expected and must not end the program. While a
// trap lives, X errors are ignored; it waits for the server's answers before it restores the old handler.
class ErrorTrap
{
public:
    explicit ErrorTrap(Display* display);
    ~ErrorTrap();
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;

private:
    Display* m_display;
    XErrorHandler m_previous;
};

struct ClassHint
{
    QString instance;
    QString className;
};

QString propertyText(Display* display, Window window, Atom property, Atom type);
bool hasProperty(Display* display, Window window, Atom property);
// _NET_WM_NAME, else WM_NAME; at most 255 characters.
QString windowTitle(Display* display, Window window);
// Both parts of WM_CLASS; empty where the window has none.
ClassHint windowClassHint(Display* display, Window window);
// The direct children, bottom of the stack first.
QList<Window> children(Display* display, Window window);
// The parent, or 0 at the root or when the window is gone.
Window parentWindow(Display* display, Window window);
// Under a reparenting window manager the root's child is a frame; the client inside carries WM_STATE.
Window clientWindow(Display* display, Window frame, Atom wmState, int depth = 0);
bool windowManagerRuns(Display* display);

} // namespace platform::x11
