#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// One remote command as it travels over the command socket: a 32-bit caller value (0 for the commands; a
// capture from the browser extension has its own, see capture_message.h), a 32-bit byte count, then the text in
// UTF-16LE. Both numbers little-endian. The receiver answers every frame it takes with a 32-bit 0.
inline constexpr int kCommandFrameHeaderSize = 8;
// Commands are a few words; a frame that announces more than this is not one of ours and is dropped unread.
inline constexpr quint32 kMaxCommandBytes = 64 * 1024;

enum class RemoteCommand { Start, Stop, Refresh, PageAll, PageNext, PagePrevious };

enum class FrameState {
    Incomplete, // fewer bytes than the header and its count announce: wait for more
    Complete,   // the text is read
    TooLarge    // the count exceeds kMaxCommandBytes: drop the frame, whatever follows
};

struct DecodedFrame
{
    FrameState state = FrameState::Incomplete;
    QString text;
    quint32 caller = 0;
    // Bytes of `data` the frame occupies (header and counted bytes) when complete.
    qsizetype frameSize = 0;
};

// Reads one frame from the bytes received so far. The byte count is only compared with what is there: memory
// is never set aside for bytes that have not arrived. The text is count / 2 code units (a last odd byte is
// not used); a terminating zero that is counted stays in the text.
DecodedFrame decodeCommandFrame(const QByteArray& data);

// The frame that sends `text`; `byteCount` replaces the honest count when given (tests send wrong ones).
QByteArray encodeCommandFrame(const QString& text, std::optional<quint32> byteCount = std::nullopt,
                              quint32 caller = 0);

// The command a whole text names, compared exactly and case-sensitively ("PAGE NEXT"); none for any other
// text, an empty one, or one with a trailing zero or blank.
std::optional<RemoteCommand> remoteCommandFor(const QString& text);
