// quillmote-capture-host: the browser extension's native-messaging host. The browser starts it and writes
// native messages to its standard input (a 32-bit length in the machine's byte order, then UTF-8 JSON); each
// message that is a capture ({"text", "url", "title"}, see capture_message.h) is handed to the running
// program over its command socket, which opens the Retrieval Settings dialog with it. Every message is
// answered on standard output with {"ok":true} or {"ok":false,"error":"..."}. Nothing it is sent is ever
// run: the program it starts when none is running is always quillmote, with no arguments.
#include "remote/capture_message.h"
#include "remote/command_frame.h"
#include "remote/remote_channel.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QLocalSocket>
#include <QLockFile>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <QtEndian>

#include "common/install_paths.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <unistd.h>

namespace {

constexpr int kAnswerTimeout = 5000;
// A program started for the capture needs its time to come up: the settings, the list, the main window.
constexpr int kStartTimeout = 30000;
constexpr int kStartPoll = 200;

const QString kNotRunning = QStringLiteral("Quillmote is not running");

// Reads up to `count` bytes; fewer only at the end of the input.
QByteArray readInput(qsizetype count)
{
    QByteArray bytes(count, Qt::Uninitialized);
    qsizetype done = 0;
    while (done < count) {
        const ssize_t got = ::read(STDIN_FILENO, bytes.data() + done, size_t(count - done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += got;
    }
    bytes.truncate(done);
    return bytes;
}

void reply(const QByteArray& json)
{
    const QByteArray message = encodeNativeMessage(json);
    std::fwrite(message.constData(), 1, size_t(message.size()), stdout);
    std::fflush(stdout);
}

enum class Delivery { Taken, Refused, NoProgram, NoAnswer };

Delivery deliver(const QString& socketPath, const BrowserCapture& capture)
{
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(kAnswerTimeout))
        return Delivery::NoProgram;
    socket.write(
        encodeCommandFrame(QString::fromUtf8(captureJson(capture)), std::nullopt, kCaptureCallerValue));
    socket.waitForBytesWritten(kAnswerTimeout);
    // The answer may come with the end of the connection.
    while (socket.bytesAvailable() < 4) {
        if (!socket.waitForReadyRead(kAnswerTimeout) && socket.bytesAvailable() < 4)
            return Delivery::NoAnswer;
    }
    const QByteArray answer = socket.read(4);
    return qFromLittleEndian<quint32>(answer.constData()) == 0 ? Delivery::Taken : Delivery::Refused;
}

// quillmote from beside this host, else from PATH. $QUILLMOTE_CAPTURE_PROGRAM replaces both (tests start a
// stand-in with it), but only a program named quillmote: the variable never makes the host run anything else,
// and when it names no such program nothing is started at all.
QString programPath()
{
    if (qEnvironmentVariableIsSet("QUILLMOTE_CAPTURE_PROGRAM")) {
        const QFileInfo chosen(qEnvironmentVariable("QUILLMOTE_CAPTURE_PROGRAM"));
        return chosen.isAbsolute() && chosen.fileName() == u"quillmote" && chosen.isFile() &&
                       chosen.isExecutable()
                   ? chosen.absoluteFilePath()
                   : QString();
    }
    const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/quillmote");
    if (QFileInfo(beside).isExecutable())
        return beside;
    return QStandardPaths::findExecutable(QStringLiteral("quillmote"));
}

// Starts quillmote without a shell and without any word of the capture, detached from the browser's pipes;
// it opens its main window instead of taking the browser's selection, and its socket comes up with it.
bool startProgram()
{
    const QString path = programPath();
    if (path.isEmpty())
        return false;
    QProcess process;
    process.setProgram(path);
    process.setArguments({});
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QUILLMOTE_OPEN_FOR_CAPTURE"), QStringLiteral("1"));
    process.setProcessEnvironment(environment);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    return process.startDetached();
}

// Hands the capture over, starting the program first when none listens. The error to answer, or none.
QString handOver(const QString& socketPath, const BrowserCapture& capture)
{
    Delivery delivery = deliver(socketPath, capture);
    if (delivery == Delivery::NoProgram) {
        // A copy that holds its lock but does not listen yet is still starting, or still in its own first
        // dialog; a second copy would only show its warning.
        {
            QLockFile instanceLock(runtimeFolder() + QStringLiteral("/instance.lock"));
            instanceLock.setStaleLockTime(0);
            if (!instanceLock.tryLock(0) && instanceLock.error() == QLockFile::LockFailedError)
                return QStringLiteral("Quillmote is starting or busy; try again in a moment");
        }
        if (!startProgram())
            return kNotRunning;
        const QDeadlineTimer deadline(kStartTimeout);
        while (delivery == Delivery::NoProgram && !deadline.hasExpired()) {
            QThread::msleep(kStartPoll);
            delivery = deliver(socketPath, capture);
        }
    }
    switch (delivery) {
    case Delivery::Taken:
        return QString();
    case Delivery::Refused:
        return QStringLiteral("Quillmote is busy with a dialog; close it and try again");
    case Delivery::NoAnswer:
        return QStringLiteral("Quillmote did not answer");
    case Delivery::NoProgram:
        break;
    }
    return kNotRunning;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quillmote-capture-host"));
    // Browsers give the host the extension's origin (and on Windows a window handle); the host needs neither,
    // and the socket can be set for tests only through the environment, never by the browser.
    const QString socketPath = qEnvironmentVariableIsSet("QUILLMOTE_CAPTURE_SOCKET")
                                   ? qEnvironmentVariable("QUILLMOTE_CAPTURE_SOCKET")
                                   : RemoteChannel::defaultSocketPath();
    for (;;) {
        const QByteArray header = readInput(4);
        if (header.isEmpty())
            return 0; // the browser closed the pipe
        NativeMessage message = readNativeMessage(header);
        if (message.state == NativeMessageState::Incomplete) {
            quint32 length = 0;
            std::memcpy(&length, header.constData(), std::min<size_t>(sizeof(length), size_t(header.size())));
            message = readNativeMessage(header + readInput(header.size() == 4 ? qsizetype(length) : 0));
        }
        if (message.state == NativeMessageState::Incomplete) {
            reply(nativeReplyError(QStringLiteral("the message ends before its announced length")));
            return 1;
        }
        if (message.state == NativeMessageState::Refused) {
            reply(nativeReplyError(message.error));
            // After a length that was refused, nothing says where the next message begins.
            if (message.messageSize == 0)
                return 1;
            continue;
        }
        const QString error = handOver(socketPath, message.capture);
        reply(error.isEmpty() ? nativeReplyOk() : nativeReplyError(error));
    }
}
