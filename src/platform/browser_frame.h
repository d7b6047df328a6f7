#pragma once

#include <QString>

// The user's web browser as the capture sees it: the window that has the keyboard focus when the program
// starts, and the copy keystroke sent to it. Only X11 lets us see other programs' windows and type into them;
// elsewhere (offscreen, Wayland) no frame is ever found and no keystroke is sent.
namespace platform {

struct BrowserFrame
{
    quintptr id = 0;
    QString title;

    explicit operator bool() const { return id != 0; }
};

// True when a window's WM_CLASS (its instance or its class, either) names a web browser we know: Chromium,
// Chrome, Brave, Edge, Vivaldi, Opera, Firefox and their builds and channels. Letter case does not count; a
// profile suffix such as "chromium (work)" is ignored.
bool isBrowserWindowClass(const QString& instance, const QString& className);

// The focused top-level window when it is shown and belongs to a browser, else an empty frame. The title is
// the page's title followed by the browser's name, as the browser writes it.
BrowserFrame focusedBrowserFrame();

// Presses and releases Control+C for whatever window has the keyboard focus. False when no keystroke could be
// sent.
bool sendCopyKeystroke();

} // namespace platform
