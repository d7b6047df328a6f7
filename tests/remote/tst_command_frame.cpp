// The command frame on its own: what a run of received bytes holds, and which texts name a command.

#include "remote/command_frame.h"

#include <QTest>
#include <QtEndian>

namespace {

// Builds only the 8-byte header: the first four bytes hold 7 and the next four hold count, both
// little-endian. The decoder takes the text length from the second word.
QByteArray header(quint32 count)
{
    QByteArray bytes(8, '\0');
    qToLittleEndian<quint32>(7, bytes.data());
    qToLittleEndian<quint32>(count, bytes.data() + 4);
    return bytes;
}

// Strips the header from a full encoded frame, leaving just the text bytes. Each character takes
// two bytes, so "PAGE NEXT" (9 characters) becomes 18 bytes, which is why the rows below use
// header(18).
QByteArray utf16le(const QString& text)
{
    return encodeCommandFrame(text).mid(kCommandFrameHeaderSize);
}

} // namespace

// Registering FrameState with the meta-type system lets it serve as a data column in the table
// below.
Q_DECLARE_METATYPE(FrameState)

class TestCommandFrame : public QObject
{
    Q_OBJECT

private slots:
    // Incomplete and TooLarge rows always expect an empty text and frameSize 0. Complete rows
    // expect frameSize = 8 + count, for example 8 + 18 = 26, 8 + 19 = 27, 8 + 20 = 28, and 8 + 0 =
    // 8 for an empty text.
    void decode_readsOnlyWhatTheCountAndTheBytesAllow_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<FrameState>("state");
        QTest::addColumn<QString>("text");
        QTest::addColumn<qsizetype>("frameSize");

        const QByteArray next = utf16le(QStringLiteral("PAGE NEXT"));
        QTest::newRow("nothing yet") << QByteArray() << FrameState::Incomplete << QString() << qsizetype(0);
        // Five bytes cannot hold the count yet, so nothing can be judged.
        QTest::newRow("half a header")
            << header(18).left(5) << FrameState::Incomplete << QString() << qsizetype(0);
        QTest::newRow("header only") << header(18) << FrameState::Incomplete << QString() << qsizetype(0);
        // 8 + 17 = 25 bytes arrive against the 26 announced, so the frame still waits.
        QTest::newRow("text short by one byte")
            << header(18) + next.left(17) << FrameState::Incomplete << QString() << qsizetype(0);
        QTest::newRow("whole") << header(18) + next << FrameState::Complete << QStringLiteral("PAGE NEXT")
                               << qsizetype(26);
        // The trailing "xyz" is outside the 18 counted bytes. frameSize stays 26, the length of
        // this frame alone.
        QTest::newRow("bytes after the frame are not its") << header(18) + next + "xyz" << FrameState::Complete
                                                           << QStringLiteral("PAGE NEXT") << qsizetype(26);
        // Count 19 is met by 18 text bytes plus 'x'. Only whole two-byte units make characters, so
        // the text is the 9 characters and the 19th byte is dropped, yet frameSize still covers
        // all 8 + 19 = 27 bytes.
        QTest::newRow("odd count: the last byte is not used")
            << header(19) + next + 'x' << FrameState::Complete << QStringLiteral("PAGE NEXT") << qsizetype(27);
        // Count 20 takes in two zero bytes, which decode as a QChar(0) kept at the end of the
        // text. The commandFor rows show that such a text names no command.
        QTest::newRow("counted terminating zero stays in the text")
            << header(20) + next + QByteArray(2, '\0') << FrameState::Complete
            << QStringLiteral("PAGE NEXT") + QChar(0) << qsizetype(28);
        QTest::newRow("empty text") << header(0) << FrameState::Complete << QString() << qsizetype(8);
        // A count equal to kMaxCommandBytes is still allowed, so with only 18 bytes present the
        // frame is Incomplete rather than TooLarge.
        QTest::newRow("largest count, bytes missing")
            << header(kMaxCommandBytes) + next << FrameState::Incomplete << QString() << qsizetype(0);
        // One byte over the limit is refused from the header alone, without waiting for any text
        // bytes.
        QTest::newRow("count over 64 KiB")
            << header(kMaxCommandBytes + 1) << FrameState::TooLarge << QString() << qsizetype(0);
        // The largest quint32 is refused just like any count over the limit, even though 18 bytes
        // follow.
        QTest::newRow("count of 4 GiB")
            << header(0xffffffffu) + next << FrameState::TooLarge << QString() << qsizetype(0);
    }
    // Every row checks all three results of the same decode, so a wrong frameSize fails even when
    // the text is right.
    void decode_readsOnlyWhatTheCountAndTheBytesAllow()
    {
        QFETCH(QByteArray, data);
        QFETCH(FrameState, state);
        QFETCH(QString, text);
        QFETCH(qsizetype, frameSize);

        const DecodedFrame frame = decodeCommandFrame(data);
        QCOMPARE(frame.state, state);
        QCOMPARE(frame.text, text);
        QCOMPARE(frame.frameSize, frameSize);
    }

    // The text has 16 characters, and 'é' and '€' each take a single UTF-16 unit. That gives a
    // count of 32 and a frame of 40 bytes, and the decode must return the same string.
    void encode_thenDecode_givesTheTextBack()
    {
        const QString text = QStringLiteral("PAGE PREVIOUS \u00e9\u20ac");
        const QByteArray frame = encodeCommandFrame(text);
        QCOMPARE(frame.size(), 8 + 2 * text.size());
        QCOMPARE(qFromLittleEndian<quint32>(frame.constData() + 4), quint32(2 * text.size()));
        QCOMPARE(decodeCommandFrame(frame).text, text);
        // A wrong count is sent as given, the text unchanged.
        QCOMPARE(qFromLittleEndian<quint32>(encodeCommandFrame(text, 22).constData() + 4), 22u);
    }

    // The command column is an int so that -1 can mean no command. Only an exact, whole,
    // upper-case text matches; blanks, a trailing zero, a bare prefix or an empty text all give
    // nothing.
    void commandFor_matchesWholeTextExactly_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("command"); // -1: none

        QTest::newRow("start") << QStringLiteral("PAGE START") << int(RemoteCommand::Start);
        QTest::newRow("stop") << QStringLiteral("PAGE STOP") << int(RemoteCommand::Stop);
        QTest::newRow("refresh") << QStringLiteral("PAGE REFRESH") << int(RemoteCommand::Refresh);
        QTest::newRow("all") << QStringLiteral("PAGE ALL") << int(RemoteCommand::PageAll);
        QTest::newRow("next") << QStringLiteral("PAGE NEXT") << int(RemoteCommand::PageNext);
        QTest::newRow("previous") << QStringLiteral("PAGE PREVIOUS") << int(RemoteCommand::PagePrevious);
        QTest::newRow("lower case") << QStringLiteral("page next") << -1;
        // This is the text a 22-byte "PAGE START" frame decodes to, as in the decode row with the
        // counted zero.
        QTest::newRow("trailing zero") << QStringLiteral("PAGE START") + QChar(0) << -1;
        QTest::newRow("trailing blank") << QStringLiteral("PAGE NEXT ") << -1;
        QTest::newRow("leading blank") << QStringLiteral(" PAGE NEXT") << -1;
        QTest::newRow("empty") << QString() << -1;
        QTest::newRow("prefix") << QStringLiteral("PAGE") << -1;
    }
    // has_value must agree with command >= 0, and the value is compared only when one was found.
    void commandFor_matchesWholeTextExactly()
    {
        QFETCH(QString, text);
        QFETCH(int, command);

        const std::optional<RemoteCommand> found = remoteCommandFor(text);
        QCOMPARE(found.has_value(), command >= 0);
        if (found)
            QCOMPARE(int(*found), command);
    }
};

// Only QCoreApplication is needed, because nothing here opens a window.
QTEST_GUILESS_MAIN(TestCommandFrame)
#include "tst_command_frame.moc"
