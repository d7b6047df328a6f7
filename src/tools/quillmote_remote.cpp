// quillmote-remote: sends one command to the running program over its remote command socket, as the
// remote-control add-on does. Prints nothing when the program took the command.
#include "remote/command_frame.h"
#include "remote/remote_channel.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QLocalSocket>
#include <QTextStream>

#include <cstdio>

namespace {

constexpr int kTimeout = 5000;

int fail(const QString& message)
{
    QTextStream(stderr) << "quillmote-remote: " << message << '\n';
    return 1;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quillmote-remote"));
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Sends a command (\"PAGE NEXT\", \"PAGE START\", ...) to the running Quillmote."));
    parser.addHelpOption();
    const QCommandLineOption rawCount(QStringLiteral("raw-count"),
                                      QStringLiteral("Announce <bytes> as the text's byte count instead of its "
                                                     "real size."),
                                      QStringLiteral("bytes"));
    const QCommandLineOption socketOption(
        QStringLiteral("socket"),
        QStringLiteral("The program's command socket (default: %1).").arg(RemoteChannel::defaultSocketPath()),
        QStringLiteral("path"));
    const QCommandLineOption zeroOption(
        QStringLiteral("zero-terminated"),
        QStringLiteral("Send a terminating zero after the text, counted with it."));
    parser.addOption(rawCount);
    parser.addOption(zeroOption);
    parser.addOption(socketOption);
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("The command text."));
    parser.process(app);
    if (parser.positionalArguments().size() != 1)
        return fail(QStringLiteral("give exactly one command text, e.g. \"PAGE NEXT\""));

    std::optional<quint32> count;
    if (parser.isSet(rawCount)) {
        bool ok = false;
        count = parser.value(rawCount).toUInt(&ok);
        if (!ok)
            return fail(QStringLiteral("--raw-count needs a whole number of bytes"));
    }
    const QString path =
        parser.isSet(socketOption) ? parser.value(socketOption) : RemoteChannel::defaultSocketPath();

    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(kTimeout)) {
        if (socket.error() == QLocalSocket::SocketAccessError)
            return fail(QStringLiteral("not allowed to reach the program's command socket %1").arg(path));
        return fail(QStringLiteral("no Quillmote is running for this user (nothing listens on %1)").arg(path));
    }
    QString text = parser.positionalArguments().constFirst();
    if (parser.isSet(zeroOption))
        text += QChar(0);
    socket.write(encodeCommandFrame(text, count));
    // The program answers as soon as it has the whole frame, and closes: the answer may already be here
    // when the writing is reported done, or come with the end of the connection.
    socket.waitForBytesWritten(kTimeout);
    while (socket.bytesAvailable() < 4) {
        if (!socket.waitForReadyRead(kTimeout) && socket.bytesAvailable() < 4)
            return fail(QStringLiteral("the program refused the command (no answer)"));
    }
    return 0;
}
