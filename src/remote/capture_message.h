#pragma once

#include <QByteArray>
#include <QString>

// A capture sent by the browser extension: the highlighted text, the page's address and its title. It
// reaches quillmote-capture-host as a browser native message (a 32-bit length in the machine's byte order,
// then that many bytes of UTF-8 JSON) and travels on to the running program as a command frame with its own
// caller value, so that it can never be taken for one of the remote commands.
struct BrowserCapture
{
    QString text;
    QString url;
    QString title;
};

// The largest native message taken; a length above it is refused unread.
inline constexpr quint32 kMaxNativeMessageBytes = 64 * 1024;
// A capture is a passage of a page, its address and its title, not a page.
inline constexpr qsizetype kMaxCaptureTextLength = 4000;
inline constexpr qsizetype kMaxCaptureUrlLength = 2048;
inline constexpr qsizetype kMaxCaptureTitleLength = 1000;
// The caller value of a capture frame ("QMCP"); the remote commands' frames carry 0.
inline constexpr quint32 kCaptureCallerValue = 0x504d4351u;
// The program's answer to a capture it does not take (it answers 0 to one it takes).
inline constexpr quint32 kCaptureRefused = 1;

enum class NativeMessageState {
    Incomplete, // fewer bytes than the length and its count announce: wait for more
    Complete,   // a valid capture
    Refused     // too large, not JSON, or not a capture: answered with `error`
};

struct NativeMessage
{
    NativeMessageState state = NativeMessageState::Incomplete;
    BrowserCapture capture;
    QString error;
    // Bytes of the input the message occupies (length and counted bytes); 0 when the length itself was
    // refused, as nothing after it can be trusted to start a message.
    qsizetype messageSize = 0;
};

// Reads one native message from the bytes received so far and checks that it is a capture.
NativeMessage readNativeMessage(const QByteArray& data);

// A capture from JSON: an object with a non-empty string "text", an http or https "url" with a host and an
// optional string "title", nothing else, each within its length. Sets `error` and gives nothing otherwise.
bool captureFromJson(const QByteArray& json, BrowserCapture& capture, QString& error);

// The JSON of a capture (compact UTF-8), as it travels in the capture frame.
QByteArray captureJson(const BrowserCapture& capture);

// A native message (length in the machine's byte order, then the bytes) carrying `json`.
QByteArray encodeNativeMessage(const QByteArray& json);

// The host's answers to the browser.
QByteArray nativeReplyOk();
QByteArray nativeReplyError(const QString& error);
