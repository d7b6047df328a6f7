/*
 * Drives the X server through a second connection of its own, so every window it makes belongs to
 * a client other than the program under test. Each method sends its Xlib requests and then calls
 * XSync, so by the time it returns the server has handled them and the test can look for the
 * effect. Key presses and the mouse click go through the XTest extension. The window-manager marks
 * (WM_STATE and _NET_ACTIVE_WINDOW) are written as plain properties. An error handler that
 * swallows X errors is installed at construction, so acting on a vanished window does not end the
 * test.
 */
#include "support/x11_client.h"

#include <QByteArray>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

// m_display is kept as void* so the header needs no Xlib; this casts it back. Only the destructor
// checks it for null, so a test must check ok() before calling anything else.
#define DPY static_cast<Display*>(m_display)

namespace {
// A window may be unmapped or gone by the time the test acts on it; that is what the test then sees.
int ignoreErrors(Display*, XErrorEvent*)
{
    // Returning instead of exiting lets Xlib go on after an error such as BadWindow.
    return 0;
}
} // namespace

// XOpenDisplay(nullptr) uses the DISPLAY environment variable and gives null when no server can be
// reached, which ok() then reports.
X11Client::X11Client() : m_display(XOpenDisplay(nullptr))
{
    XSetErrorHandler(ignoreErrors);
}

X11Client::~X11Client()
{
    if (m_display)
        XCloseDisplay(DPY);
}

X11Client::XWindow X11Client::createWindow(const QString& title, bool mapped, XWindow parent, bool utf8)
{
    // A 50x30 window at 0,0 with no border; a parent of 0 puts it under the root window.
    const Window w = XCreateSimpleWindow(DPY, parent ? parent : DefaultRootWindow(DPY), 0, 0, 50, 30, 0, 0, 0);
    // In UTF-8 mode no WM_NAME is written, so the title can only be found through _NET_WM_NAME.
    if (utf8) {
        const QByteArray bytes = title.toUtf8();
        XChangeProperty(DPY, w, XInternAtom(DPY, "_NET_WM_NAME", False), XInternAtom(DPY, "UTF8_STRING", False),
                        8, PropModeReplace, reinterpret_cast<const unsigned char*>(bytes.constData()),
                        int(bytes.size()));
    } else if (!title.isNull()) {
        // A null title leaves WM_NAME unset, while an empty one stores an empty name; toLatin1
        // turns characters outside Latin-1 into '?'.
        const QByteArray bytes = title.toLatin1();
        XStoreName(DPY, w, bytes.constData());
    }
    if (mapped)
        XMapWindow(DPY, w);
    // Syncing before returning the id means the window already exists on the server when the
    // program under test looks for it.
    XSync(DPY, False);
    return w;
}

void X11Client::setClass(XWindow w, const char* name, const char* cls)
{
    // The const_cast only matches XClassHint's non-const char* fields.
    XClassHint hint{const_cast<char*>(name), const_cast<char*>(cls)};
    XSetClassHint(DPY, w, &hint);
    XSync(DPY, False);
}

bool X11Client::isViewable(XWindow w) const
{
    XWindowAttributes attributes{};
    // XGetWindowAttributes fails for a window that is gone, which yields false. IsViewable also
    // needs every ancestor to be mapped.
    return XGetWindowAttributes(DPY, w, &attributes) && attributes.map_state == IsViewable;
}

void X11Client::requestClose(XWindow w)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = w;
    event.xclient.message_type = XInternAtom(DPY, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    // This is the ICCCM WM_DELETE_WINDOW message: l[0] holds the protocol atom and l[1] the
    // timestamp. With an empty event mask, XSendEvent delivers it to the client that created the
    // window.
    event.xclient.data.l[0] = long(XInternAtom(DPY, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(DPY, w, False, NoEventMask, &event);
    XSync(DPY, False);
}

void X11Client::destroy(XWindow w)
{
    XDestroyWindow(DPY, w);
    XSync(DPY, False);
}

void X11Client::pressReturn(XWindow w)
{
    // The focus is set and synced first so that the fake key events that follow go to this window.
    XSetInputFocus(DPY, w, RevertToParent, CurrentTime);
    XSync(DPY, False);
    const KeyCode code = XKeysymToKeycode(DPY, XK_Return);
    XTestFakeKeyEvent(DPY, code, True, CurrentTime);
    XTestFakeKeyEvent(DPY, code, False, CurrentTime);
    XSync(DPY, False);
}

void X11Client::pressKeys(XWindow w, const QList<unsigned long>& keysyms)
{
    XSetInputFocus(DPY, w, RevertToParent, CurrentTime);
    XSync(DPY, False);
    QList<KeyCode> codes;
    for (const unsigned long keysym : keysyms)
        codes.append(XKeysymToKeycode(DPY, KeySym(keysym)));
    // For {Control_L, q} this sends Control down, q down, then the loop below sends q up and
    // Control up.
    for (const KeyCode code : std::as_const(codes))
        XTestFakeKeyEvent(DPY, code, True, CurrentTime);
    for (auto it = codes.crbegin(); it != codes.crend(); ++it)
        XTestFakeKeyEvent(DPY, *it, False, CurrentTime);
    XSync(DPY, False);
}

void X11Client::clickRight(int x, int y)
{
    // Screen -1 means the current screen: the pointer moves to x,y and then button 3 is pressed
    // and released there.
    XTestFakeMotionEvent(DPY, -1, x, y, CurrentTime);
    XTestFakeButtonEvent(DPY, 3, True, CurrentTime);
    XTestFakeButtonEvent(DPY, 3, False, CurrentTime);
    XSync(DPY, False);
}

void X11Client::setInputFocus(XWindow w)
{
    XSetInputFocus(DPY, w, RevertToParent, CurrentTime);
    XSync(DPY, False);
}

void X11Client::markAsManaged(XWindow w)
{
    const Atom wmState = XInternAtom(DPY, "WM_STATE", False);
    // Format-32 property data must be passed as longs. The two items are the state (NormalState)
    // and the icon window (None).
    const long state[2] = {NormalState, None};
    XChangeProperty(DPY, w, wmState, wmState, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(state), 2);
    XSync(DPY, False);
}

void X11Client::setActiveWindowHint(XWindow w)
{
    const Atom active = XInternAtom(DPY, "_NET_ACTIVE_WINDOW", False);
    // A window of 0 deletes _NET_ACTIVE_WINDOW from the root instead of writing it.
    if (w) {
        const long value = long(w);
        XChangeProperty(DPY, DefaultRootWindow(DPY), active, XA_WINDOW, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&value), 1);
    } else {
        XDeleteProperty(DPY, DefaultRootWindow(DPY), active);
    }
    XSync(DPY, False);
}
