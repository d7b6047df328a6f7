/*
 * Turns command frames into text and back, and maps a whole text to one of the six remote
 * commands. decodeCommandFrame is called again on the growing buffer of one connection until it
 * reports Complete or TooLarge. encodeCommandFrame writes the same layout for a sender. The names
 * in the table match remoteCommandFor's exact, case-sensitive comparison.
 */
#include "remote/command_frame.h"

#include <QtEndian>

#include <array>
#include <utility>

namespace {

// Searched front to back; the first exact match wins, so each name must appear once.
constexpr std::array<std::pair<const char16_t*, RemoteCommand>, 6> kCommands{{
    {u"PAGE START", RemoteCommand::Start},
    {u"PAGE STOP", RemoteCommand::Stop},
    {u"PAGE REFRESH", RemoteCommand::Refresh},
    {u"PAGE ALL", RemoteCommand::PageAll},
    {u"PAGE NEXT", RemoteCommand::PageNext},
    {u"PAGE PREVIOUS", RemoteCommand::PagePrevious},
}};

} // namespace

DecodedFrame decodeCommandFrame(const QByteArray& data)
{
    DecodedFrame frame;
    // Fewer than 8 bytes leaves the default Incomplete state, with caller and frameSize 0.
    if (data.size() < kCommandFrameHeaderSize)
        return frame;
    const quint32 count = qFromLittleEndian<quint32>(data.constData() + 4);
    // The count is judged before it is compared with the bytes present, so an oversized frame is
    // refused even when most of it has not arrived.
    if (count > kMaxCommandBytes) {
        frame.state = FrameState::TooLarge;
        return frame;
    }
    if (data.size() - kCommandFrameHeaderSize < qsizetype(count))
        return frame;
    // An odd count drops its last byte from the text but not from frameSize: a count of 5 gives 2
    // code units and a frameSize of 13.
    const qsizetype units = qsizetype(count) / 2;
    QString text(units, Qt::Uninitialized);
    const char* bytes = data.constData() + kCommandFrameHeaderSize;
    for (qsizetype i = 0; i < units; ++i)
        text[i] = QChar(qFromLittleEndian<quint16>(bytes + 2 * i));
    frame.state = FrameState::Complete;
    frame.text = text;
    frame.caller = qFromLittleEndian<quint32>(data.constData());
    frame.frameSize = kCommandFrameHeaderSize + qsizetype(count);
    return frame;
}

QByteArray encodeCommandFrame(const QString& text, std::optional<quint32> byteCount, quint32 caller)
{
    QByteArray frame(kCommandFrameHeaderSize + 2 * text.size(), Qt::Uninitialized);
    char* out = frame.data();
    qToLittleEndian<quint32>(caller, out);
    // A given byteCount replaces only the header's count; the body always holds the whole text, so
    // the count may disagree with the bytes that follow.
    qToLittleEndian<quint32>(byteCount.value_or(quint32(2 * text.size())), out + 4);
    for (qsizetype i = 0; i < text.size(); ++i)
        qToLittleEndian<quint16>(text.at(i).unicode(), out + kCommandFrameHeaderSize + 2 * i);
    return frame;
}

std::optional<RemoteCommand> remoteCommandFor(const QString& text)
{
    for (const auto& [name, command] : kCommands) {
        if (text == QStringView(name))
            return command;
    }
    return std::nullopt;
}
