#include "platform/native_windows.h"

#include "platform/x11/x11_support.h"

namespace platform {

using namespace x11;

namespace {

void sendRootMessage(Display* display, Window window, const char* type, long d0, long d1 = 0, long d2 = 0)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, type, False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = d0;
    event.xclient.data.l[1] = d1;
    event.xclient.data.l[2] = d2;
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &event);
}

} // namespace

bool canListNativeWindows()
{
    return qtDisplay() != nullptr;
}

QList<NativeWindow> topLevelNativeWindows()
{
    Display* display = qtDisplay();
    if (!display)
        return {};
    ErrorTrap trap(display);
    const Atom wmState = XInternAtom(display, "WM_STATE", False);
    QList<Window> top = children(display, DefaultRootWindow(display));
    QList<NativeWindow> result;
    result.reserve(top.size());
    // XQueryTree lists bottom to top; callers expect the topmost first.
    for (auto it = top.crbegin(); it != top.crend(); ++it) {
        Window window = *it;
        QString title = windowTitle(display, window);
        QString className = windowClassHint(display, window).className;
        if (title.isEmpty() && !hasProperty(display, window, wmState)) {
            if (Window client = clientWindow(display, window, wmState)) {
                title = windowTitle(display, client);
                className = windowClassHint(display, client).className;
                window = client;
            }
        }
        result.append({quintptr(window), title, className});
    }
    return result;
}

bool activateNativeWindow(quintptr id)
{
    Display* display = qtDisplay();
    if (!display || !id)
        return false;
    ErrorTrap trap(display);
    const Window window = Window(id);
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, window, &attributes))
        return false;
    // Mapping an iconic window asks for the normal state; a window manager then de-minimises it.
    XMapRaised(display, window);
    if (windowManagerRuns(display)) {
        constexpr long kRemove = 0;
        sendRootMessage(display, window, "_NET_WM_STATE", kRemove,
                        long(XInternAtom(display, "_NET_WM_STATE_MAXIMIZED_VERT", False)),
                        long(XInternAtom(display, "_NET_WM_STATE_MAXIMIZED_HORZ", False)));
        sendRootMessage(display, window, "_NET_WM_STATE", kRemove,
                        long(XInternAtom(display, "_NET_WM_STATE_HIDDEN", False)));
        constexpr long kFromPager = 2;
        sendRootMessage(display, window, "_NET_ACTIVE_WINDOW", kFromPager, CurrentTime);
    }
    XFlush(display);
    return true;
}

} // namespace platform
