#pragma once

#include <QList>
#include <QString>

// A second client on the display, standing for another program: it owns raw X windows the program under
// test knows nothing about. Xlib stays out of this header: its macros clash with Qt's.
class X11Client
{
public:
    using XWindow = unsigned long;

    X11Client();
    ~X11Client();
    X11Client(const X11Client&) = delete;
    X11Client& operator=(const X11Client&) = delete;

    bool ok() const { return m_display != nullptr; }

    // A window with a WM_NAME (Latin-1) or, with `utf8`, only a _NET_WM_NAME. Unmapped unless `mapped`.
    XWindow createWindow(const QString& title, bool mapped = false, XWindow parent = 0, bool utf8 = false);
    void setClass(XWindow w, const char* name, const char* cls);
    bool isViewable(XWindow w) const;
    // What a window manager's close button does: asks the client to close the window.
    void requestClose(XWindow w);
    void destroy(XWindow w);
    // A person typing Return into the window: it gets the input focus, then XTest presses the key.
    void pressReturn(XWindow w);
    // A person pressing a shortcut in the window: it gets the input focus, XTest presses the keys (X keysyms,
    // modifiers first) in order and lets them go in the opposite order.
    void pressKeys(XWindow w, const QList<unsigned long>& keysyms);
    // A person clicking the right mouse button at a point of the screen.
    void clickRight(int x, int y);
    // The keyboard focus moves to the window (it must be shown).
    void setInputFocus(XWindow w);
    // What a window manager does: WM_STATE on the client window it manages, and the active window named on
    // the root (0 removes the name again).
    void markAsManaged(XWindow w);
    void setActiveWindowHint(XWindow w);

private:
    void* m_display;
};
