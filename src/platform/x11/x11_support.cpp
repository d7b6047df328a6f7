#include <QGuiApplication>

#include "platform/x11/x11_support.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

namespace platform::x11 {
namespace {

constexpr int kMaxTitle = 255;

int ignoreErrors(Display*, XErrorEvent*)
{
    return 0;
}

} // namespace

Display* qtDisplay()
{
    if (!qGuiApp)
        return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->display() : nullptr;
}

ErrorTrap::ErrorTrap(Display* display) : m_display(display), m_previous(XSetErrorHandler(ignoreErrors)) {}

ErrorTrap::~ErrorTrap()
{
    XSync(m_display, False);
    XSetErrorHandler(m_previous);
}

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

ClassHint windowClassHint(Display* display, Window window)
{
    XClassHint hint{};
    if (!XGetClassHint(display, window, &hint))
        return {};
    ClassHint result{QString::fromLocal8Bit(hint.res_name ? hint.res_name : "").left(kMaxTitle),
                     QString::fromLocal8Bit(hint.res_class ? hint.res_class : "").left(kMaxTitle)};
    if (hint.res_name)
        XFree(hint.res_name);
    if (hint.res_class)
        XFree(hint.res_class);
    return result;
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

Window parentWindow(Display* display, Window window)
{
    Window root = 0;
    Window parent = 0;
    Window* list = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, window, &root, &parent, &list, &count))
        return 0;
    if (list)
        XFree(list);
    return window == root ? 0 : parent;
}

Window clientWindow(Display* display, Window frame, Atom wmState, int depth)
{
    if (depth > 4)
        return 0;
    const QList<Window> inside = children(display, frame);
    for (Window child : inside) {
        if (hasProperty(display, child, wmState))
            return child;
    }
    for (Window child : inside) {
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

} // namespace platform::x11
