// The browser extension's captures: the native messages quillmote-capture-host reads (framing, size, JSON,
// fields, addresses), and the capture frame on the program's command socket (taken, refused, never a
// command).

#include "remote/capture_message.h"
#include "remote/command_frame.h"
#include "remote/remote_channel.h"
#include "support/native_message_text.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <cstring>

// Registered so NativeMessageState can serve as a QTest data column.
Q_DECLARE_METATYPE(NativeMessageState)

namespace {

// Compact JSON with text and url only, so a capture built here has an empty title.
QByteArray capture(const QString& text, const QString& url)
{
    return QJsonDocument(QJsonObject{{"text", text}, {"url", url}}).toJson(QJsonDocument::Compact);
}

// Sends one frame and gives the program's 32-bit answer, or nothing when none came.
std::optional<quint32> sendFrame(const QString& path, const QByteArray& frame)
{
    QLocalSocket socket;
    socket.connectToServer(path);
    // Two seconds to connect; no server there means no answer at all.
    if (!socket.waitForConnected(2000))
        return std::nullopt;
    socket.write(frame);
    socket.flush();
    // The channel lives in this thread: let its event loop run while waiting.
    (void)QTest::qWaitFor(
        [&socket] { return socket.bytesAvailable() >= 4 || socket.state() != QLocalSocket::ConnectedState; },
        3000);
    // Fewer than four bytes means the channel closed or timed out without answering.
    if (socket.bytesAvailable() < 4)
        return std::nullopt;
    // The answer is read as a little-endian 32-bit value from the first four bytes.
    return qFromLittleEndian<quint32>(socket.read(4).constData());
}

} // namespace

// m_dir lives as long as the test object, so every test function listens on the same socket path,
// one after another.
class TestCaptureMessage : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString socketPath() const { return m_dir.path() + QStringLiteral("/quillmote/remote"); }

private slots:
    void readNativeMessage_checksFramingAndFields_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<NativeMessageState>("state");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("title");

        // ok rows frame the JSON with its true length; title defaults to empty when a row gives
        // none.
        const auto ok = [](const char* name, const QByteArray& json, const QString& text, const QString& url,
                           const QString& title = QString()) {
            QTest::newRow(name) << framed(json) << NativeMessageState::Complete << text << url << title;
        };
        const auto refused = [](const char* name, const QByteArray& input) {
            QTest::newRow(name) << input << NativeMessageState::Refused << QString() << QString() << QString();
        };
        const auto incomplete = [](const char* name, const QByteArray& input) {
            QTest::newRow(name) << input << NativeMessageState::Incomplete << QString() << QString()
                                << QString();
        };

        ok("text and address", j("{'text':'River news','url':'https://news.example.test/a?b=1#c'}"),
           "River news", "https://news.example.test/a?b=1#c");
        ok("with a title", j("{'title':'News','text':'x','url':'http://a.example.test:8080/'}"), "x",
           "http://a.example.test:8080/", "News");
        ok("empty title", j("{'text':'x','url':'http://a.example.test/','title':''}"), "x",
           "http://a.example.test/");
        // The raw UTF-8 bytes in the JSON must decode to the same characters as the expected
        // string, and the CR, LF and tab escapes must survive.
        ok("line breaks and other scripts",
           "{\"text\":\"a\\r\\nb\\t\xc3\xa9\xe6\x97\xa5\",\"url\":\"https://x.test/\"}",
           QStringLiteral("a\r\nb\t\u00e9\u65e5"), "https://x.test/");
        // Exactly kMaxCaptureTextLength characters are taken; one more is refused further down.
        ok("text at its limit", capture(QString(kMaxCaptureTextLength, u'a'), "https://x.test/"),
           QString(kMaxCaptureTextLength, u'a'), "https://x.test/");
        // Blanks after the JSON fill the message up to the largest size taken.
        {
            const QByteArray json = capture("x", "https://x.test/");
            // Trailing spaces bring the body to exactly kMaxNativeMessageBytes; the JSON parser
            // accepts the whitespace, and one byte more is refused below.
            ok("message at the size limit", json + QByteArray(kMaxNativeMessageBytes - json.size(), ' '), "x",
               "https://x.test/");
        }
        // Only the first of two framed messages is read; messageSize, checked at the end, tells
        // where the second begins.
        QTest::newRow("a second message follows")
            << framed(capture("one", "https://x.test/")) + framed(capture("two", "https://x.test/"))
            << NativeMessageState::Complete << "one"
            << "https://x.test/" << QString();

        // Too little input is Incomplete rather than Refused, so a reader can wait for more bytes.
        incomplete("nothing", QByteArray());
        incomplete("part of the length", QByteArray("\x05\x00", 2));
        incomplete("truncated", framed(capture("x", "https://x.test/")).chopped(3));
        // The second argument of framed sets the announced length apart from the body, here 200
        // bytes while the body is shorter.
        incomplete("length announces more", framed(capture("x", "https://x.test/"), 200));

        // A length over the limit is refused before any body arrives.
        refused("larger than the limit", framed("{}", kMaxNativeMessageBytes + 1));
        refused("largest length", QByteArray(4, '\xff'));
        // A zero-length message is refused, not treated as incomplete.
        refused("empty message", framed(QByteArray()));
        refused("not JSON", framed("text=x&url=https://x.test/"));
        refused("JSON cut short", framed(j("{'text':'x','url':'https://x.test/'")));
        refused("array", framed(j("['x','https://x.test/']")));
        refused("string", framed(j("'x'")));
        refused("missing text", framed(j("{'url':'https://x.test/'}")));
        refused("missing url", framed(j("{'text':'x'}")));
        refused("text a number", framed(j("{'text':5,'url':'https://x.test/'}")));
        refused("text an object", framed(j("{'text':{'a':1},'url':'https://x.test/'}")));
        refused("text empty", framed(capture("", "https://x.test/")));
        refused("text blank", framed(capture(" \n\t", "https://x.test/")));
        refused("text too long", framed(capture(QString(kMaxCaptureTextLength + 1, u'a'), "https://x.test/")));
        refused("url an array", framed(j("{'text':'x','url':['https://x.test/']}")));
        refused("title a number", framed(j("{'text':'x','url':'https://x.test/','title':1}")));
        refused("title null", framed(j("{'text':'x','url':'https://x.test/','title':null}")));
        // Keys beyond text, url and title make the whole message refused.
        refused("extra field", framed(j("{'text':'x','url':'https://x.test/','run':'rm -rf ~'}")));
        // Only http and https addresses with a host are taken; the following rows try other
        // schemes and malformed forms.
        refused("javascript address", framed(capture("x", "javascript:alert(1)")));
        refused("file address", framed(capture("x", "file:///etc/passwd")));
        refused("data address", framed(capture("x", "data:text/html,<b>x</b>")));
        refused("ftp address", framed(capture("x", "ftp://x.test/")));
        refused("address without host", framed(capture("x", "https:///path")));
        refused("address without host, one slash", framed(capture("x", "http:/path")));
        refused("relative address", framed(capture("x", "/news/a")));
        refused("blank in the host", framed(capture("x", "https://exa mple.test/")));
        refused("empty address", framed(capture("x", "")));
        // The address is longer than kMaxCaptureUrlLength by the 15 characters of its prefix.
        refused("address too long",
                framed(capture("x", "https://x.test/" + QString(kMaxCaptureUrlLength, u'a'))));
    }
    void readNativeMessage_checksFramingAndFields()
    {
        QFETCH(QByteArray, input);
        QFETCH(NativeMessageState, state);
        QFETCH(QString, text);
        QFETCH(QString, url);
        QFETCH(QString, title);

        const NativeMessage message = readNativeMessage(input);
        QCOMPARE(message.state, state);
        // Every refusal carries an error text.
        if (state == NativeMessageState::Refused)
            QVERIFY(!message.error.isEmpty());
        if (state != NativeMessageState::Complete) {
            // No capture text leaks out of an incomplete or refused message.
            QVERIFY(message.capture.text.isEmpty());
            return;
        }
        QVERIFY(message.error.isEmpty());
        QCOMPARE(message.capture.text, text);
        QCOMPARE(message.capture.url, url);
        QCOMPARE(message.capture.title, title);
        // The length prefix is in the host's byte order, as native messaging frames it.
        quint32 length = 0;
        std::memcpy(&length, input.constData(), 4);
        // messageSize is the 4-byte prefix plus the announced length; for the second-message row
        // it points at the start of the second frame.
        QCOMPARE(message.messageSize, 4 + qsizetype(length));
    }

    // A refused length gives messageSize 0 because the reader cannot tell where the next message
    // would begin, while "[]" with its 2 bytes is skipped whole as 4 plus 2, that is 6.
    void refusedLength_saysWhereNoMessageBegins()
    {
        // After a length that is refused the rest of the input cannot be read as messages.
        QCOMPARE(readNativeMessage(framed("{}", kMaxNativeMessageBytes + 1)).messageSize, 0);
        // A refused message of a good length is skipped whole.
        QCOMPARE(readNativeMessage(framed("[]")).messageSize, 6);
    }

    void largestCapture_fitsInOneFrame()
    {
        // Every character escaped as \u00XX by the JSON writer: the frame still fits.
        const BrowserCapture largest{QString(kMaxCaptureTextLength, QChar(1)),
                                     "https://x.test/" + QString(kMaxCaptureUrlLength - 15, u'a'),
                                     QString(kMaxCaptureTitleLength, QChar(1))};
        // kCaptureCallerValue in the caller field is what marks a frame as a capture.
        const QByteArray frame =
            encodeCommandFrame(QString::fromUtf8(captureJson(largest)), std::nullopt, kCaptureCallerValue);
        const DecodedFrame decoded = decodeCommandFrame(frame);
        QCOMPARE(decoded.state, FrameState::Complete);
        QCOMPARE(decoded.caller, kCaptureCallerValue);
        BrowserCapture read;
        QString error;
        QVERIFY2(captureFromJson(decoded.text.toUtf8(), read, error), qPrintable(error));
        QCOMPARE(read.text, largest.text);
        QCOMPARE(read.url, largest.url);
        QCOMPARE(read.title, largest.title);
    }

    void captureFrame_reachesTheCaptureRunner_neverTheCommands_data()
    {
        // Caller 0 is the value a command frame carries.
        QTest::addColumn<quint32>("caller");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<bool>("withRunner");
        QTest::addColumn<bool>("opened");
        QTest::addColumn<quint32>("answer");

        // captureJson takes text, url and title in that order.
        const QString valid =
            QString::fromUtf8(captureJson({"River news", "https://news.example.test/a", "News"}));
        // Answer 0 means the frame was taken; kCaptureRefused means the channel turned the capture
        // away at arrival.
        QTest::newRow("valid capture") << kCaptureCallerValue << valid << false << true << true << 0u;
        QTest::newRow("busy window") << kCaptureCallerValue << valid << true << true << false
                                     << kCaptureRefused;
        QTest::newRow("no capture runner")
            << kCaptureCallerValue << valid << false << false << false << kCaptureRefused;
        QTest::newRow("not JSON") << kCaptureCallerValue << "River news" << false << true << false
                                  << kCaptureRefused;
        // A command's text sent with the capture caller value is not capture JSON, so it is
        // refused.
        QTest::newRow("a command as a capture")
            << kCaptureCallerValue << "PAGE NEXT" << false << true << false << kCaptureRefused;
        QTest::newRow("javascript address")
            << kCaptureCallerValue << QString::fromUtf8(capture("x", "javascript:alert(1)")) << false << true
            << false << kCaptureRefused;
        // A capture's JSON with a command's caller value is a text that names no command.
        QTest::newRow("a capture as a command") << 0u << valid << false << true << false << 0u;
    }
    void captureFrame_reachesTheCaptureRunner_neverTheCommands()
    {
        QFETCH(quint32, caller);
        QFETCH(QString, text);
        QFETCH(bool, busy);
        QFETCH(bool, withRunner);
        QFETCH(bool, opened);
        QFETCH(quint32, answer);

        QList<RemoteCommand> commands;
        QList<BrowserCapture> captures;
        // The busy callback is read on every call, so a row's busy value governs what happens when
        // the frame arrives.
        RemoteChannel channel([&commands](RemoteCommand command) { commands.append(command); },
                              [&busy] { return busy; });
        if (withRunner)
            channel.setCaptureRunner([&captures](const BrowserCapture& capture) { captures.append(capture); });
        // Listens on the socket path in this thread, which is why sendFrame keeps the event loop
        // running while it waits.
        QVERIFY(channel.InstallCommandHook(socketPath()));
        QSignalSpy commandsHandled(&channel, &RemoteChannel::commandHandled);
        QSignalSpy capturesHandled(&channel, &RemoteChannel::captureHandled);

        // A missing answer gives nullopt, which never equals the expected value.
        QCOMPARE(sendFrame(socketPath(), encodeCommandFrame(text, std::nullopt, caller)), answer);
        // The first argument of captureHandled says whether the capture was opened.
        if (caller == kCaptureCallerValue && answer == 0) {
            QTRY_COMPARE(capturesHandled.size(), 1);
            QCOMPARE(capturesHandled.at(0).at(0).toBool(), opened);
        } else if (caller == 0) {
            // The capture JSON sent as a command is handled as a command, and commandHandled's
            // second argument is false for it.
            QTRY_COMPARE(commandsHandled.size(), 1);
            QCOMPARE(commandsHandled.at(0).at(1).toBool(), false);
        }
        // Whatever was queued has run by now; nothing else is.
        QCoreApplication::processEvents();
        // No row reaches the command callback, not even the capture sent with caller 0.
        QVERIFY(commands.isEmpty());
        QCOMPARE(captures.size(), opened ? 1 : 0);
        if (opened) {
            QCOMPARE(captures[0].text, "River news");
            QCOMPARE(captures[0].url, "https://news.example.test/a");
            QCOMPARE(captures[0].title, "News");
        }
        // A capture refused at arrival never emits captureHandled.
        if (caller == kCaptureCallerValue && answer != 0)
            QCOMPARE(capturesHandled.size(), 0);
    }

    void busyAfterArrival_dropsTheCapture()
    {
        // The capture was taken, then a busy window opened before its turn came.
        bool busy = false;
        QList<BrowserCapture> captures;
        RemoteChannel channel([](RemoteCommand) {}, [&busy] { return busy; });
        channel.setCaptureRunner([&captures](const BrowserCapture& capture) { captures.append(capture); });
        QList<std::function<void()>> held;
        // The deferral keeps the queued capture in held, so the test can turn the window busy
        // before it runs.
        channel.setDeferral([&held](std::function<void()> run) { held.append(std::move(run)); });
        QVERIFY(channel.InstallCommandHook(socketPath()));
        QSignalSpy handled(&channel, &RemoteChannel::captureHandled);

        const QByteArray frame = encodeCommandFrame(QString::fromUtf8(capture("x", "https://x.test/")),
                                                    std::nullopt, kCaptureCallerValue);
        // The window is not busy at arrival, so the frame is taken with answer 0.
        QCOMPARE(sendFrame(socketPath(), frame), 0u);
        QCOMPARE(held.size(), 1);
        busy = true;
        // Running the held job checks busy again and drops the capture instead of opening it.
        held.takeFirst()();
        QCOMPARE(handled.size(), 1);
        QCOMPARE(handled.at(0).at(0).toBool(), false);
        QVERIFY(captures.isEmpty());
    }
};

// Runs with a QCoreApplication and no GUI, which the local socket and signal spies need.
QTEST_GUILESS_MAIN(TestCaptureMessage)
#include "tst_capture_message.moc"
