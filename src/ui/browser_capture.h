#pragma once

#include <QByteArray>
#include <QString>

namespace platform {
struct BrowserFrame;
}

// What the user had highlighted in the web browser that started the program, and the address of that page.
struct CapturedSelection
{
    QString text;
    QString pageAddress;
};

// Chromium offers the address of the page a copy came from under this clipboard format, as UTF-8.
inline constexpr char kSourceUrlFormat[] = "chromium/x-source-url";
// Mail pages shown in the browser never supply their address; the match is case-sensitive.
inline constexpr char16_t kMailTitleMark[] = u"Outlook";
// How long the browser gets to answer the copy keystroke.
inline constexpr int kCopyWaitMs = 1000;

// Copies the focused browser's selection through the clipboard: clears the clipboard and, when the focused
// window is a browser, sends it Control+C and waits (processing events) until the clipboard holds something
// again, at most kCopyWaitMs. The text is empty when no browser answered: nothing was highlighted, or no
// browser was in front. Whatever was on the clipboard before is gone afterwards. Needs a QGuiApplication.
CapturedSelection takeBrowserSelection();

// The page address a copy supplies: the copy's source address, but only when it came from a browser frame
// whose title is not empty and does not contain kMailTitleMark. Empty otherwise.
QString pageAddressFromCopy(const platform::BrowserFrame& frame, const QByteArray& sourceUrl);
