#include "platform/native_windows.h"

#include <QGuiApplication>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace platform {
namespace {

constexpr int kMaxTitle = 255;

Display* qtDisplay()
{
    if (!qGuiApp)
        return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->display() : nullptr;
}

// Windows can vanish while we walk the tree; their errors are expected and must not end the program.
int ignoreErrors(Display*, XErrorEvent*)
{
    return 0;
}

class ErrorTrap
{
public:
    explicit ErrorTrap(Display* display) : m_display(display), m_previous(XSetErrorHandler(ignoreErrors)) {}
    ~ErrorTrap()
    {
        XSync(m_display, False);
        XSetErrorHandler(m_previous);
    }

private:
    Display* m_display;
    XErrorHandler m_previous;
};

QString propertyText(Display* display, Window window, Atom property, Atom type)
{
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, property, 0, 1024, False, type, &actualType, &format, &count,
                           &after, &data) != Success ||
        !data)
        return QString();
    QString text;
    if (format == 8 && actualType == type)
        text = type == XA_STRING ? QString::fromLatin1(reinterpret_cast<const char*>(data), qsizetype(count))
                                 : QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(count));
    XFree(data);
    return text;
}

bool hasProperty(Display* display, Window window, Atom property)
{
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(display, window, property, 0, 0, False, AnyPropertyType, &actualType,
                                          &format, &count, &after, &data);
    if (data)
        XFree(data);
    return status == Success && actualType != None;
}

QString windowTitle(Display* display, Window window)
{
    const Atom netWmName = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    QString title = propertyText(display, window, netWmName, utf8);
    if (title.isEmpty()) {
        XTextProperty prop{};
        if (XGetWMName(display, window, &prop) && prop.value) {
            if (prop.encoding == XA_STRING)
                title = QString::fromLatin1(reinterpret_cast<const char*>(prop.value), qsizetype(prop.nitems));
            else
                title = QString::fromUtf8(reinterpret_cast<const char*>(prop.value), qsizetype(prop.nitems));
            XFree(prop.value);
        }
    }
    return title.left(kMaxTitle);
}

QString windowClass(Display* display, Window window)
{
    XClassHint hint{};
    if (!XGetClassHint(display, window, &hint))
        return QString();
    const QString name = QString::fromLocal8Bit(hint.res_class ? hint.res_class : "").left(kMaxTitle);
    if (hint.res_name)
        XFree(hint.res_name);
    if (hint.res_class)
        XFree(hint.res_class);
    return name;
}

QList<Window> children(Display* display, Window window)
{
    Window root = 0;
    Window parent = 0;
    Window* list = nullptr;
    unsigned int count = 0;
    QList<Window> result;
    if (!XQueryTree(display, window, &root, &parent, &list, &count))
        return result;
    result.reserve(count);
    for (unsigned int i = 0; i < count; ++i)
        result.append(list[i]);
    if (list)
        XFree(list);
    return result;
}

// Under a reparenting window manager the root's child is a frame; the client inside carries WM_STATE.
Window clientWindow(Display* display, Window frame, Atom wmState, int depth = 0)
{
    if (depth > 4)
        return 0;
    for (Window child : children(display, frame)) {
        if (hasProperty(display, child, wmState))
            return child;
    }
    for (Window child : children(display, frame)) {
        if (Window found = clientWindow(display, child, wmState, depth + 1))
            return found;
    }
    return 0;
}

bool windowManagerRuns(Display* display)
{
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    return hasProperty(display, DefaultRootWindow(display), check);
}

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
        QString className = windowClass(display, window);
        if (title.isEmpty() && !hasProperty(display, window, wmState)) {
            if (Window client = clientWindow(display, window, wmState)) {
                title = windowTitle(display, client);
                className = windowClass(display, client);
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
