#include "remote/remote_channel.h"

#include "common/install_paths.h"
#include "core/texting_service.h"

#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QTimer>
#include <QtEndian>

#include <sys/socket.h>
#include <unistd.h>

#include <utility>

namespace {

// The received bytes of a frame in progress, and whether it was answered, are kept on the socket itself.
constexpr char kReceivedProperty[] = "quillmoteReceived";
constexpr char kAnsweredProperty[] = "quillmoteAnswered";

// A copy that is alive accepts the connection at once, even when it is busy: the kernel queues it.
constexpr int kProbeTimeout = 500;

} // namespace

bool peerIsSameUser(qintptr socketDescriptor)
{
    ucred credentials{};
    socklen_t size = sizeof(credentials);
    if (::getsockopt(int(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return false;
    return credentials.uid == ::geteuid();
}

RemoteChannel::RemoteChannel(Runner run, BusyCheck isDialogOpen, QObject* parent)
    : QObject(parent), m_run(std::move(run)), m_isDialogOpen(std::move(isDialogOpen))
{
    connect(&m_server, &QLocalServer::newConnection, this, &RemoteChannel::acceptConnections);
}

RemoteChannel::~RemoteChannel()
{
    RemoveCommandHook();
}

QString RemoteChannel::defaultSocketPath()
{
    return runtimeFolder() + QStringLiteral("/remote");
}

bool RemoteChannel::InstallCommandHook(const QString& path)
{
    if (m_server.isListening())
        return true;
    ensureFolder(QFileInfo(path).path(), true);
    // Connect before listening: removing the file of a live socket would cut the running copy off from the
    // add-on without it noticing.
    {
        QLocalSocket probe;
        probe.connectToServer(path);
        if (probe.waitForConnected(kProbeTimeout)) {
            probe.abort();
            return false;
        }
    }
    QLocalServer::removeServer(path);
    if (!m_server.listen(path))
        return false;
    QFile::setPermissions(path, kPrivateFile);
    return true;
}

void RemoteChannel::RemoveCommandHook()
{
    // QLocalServer::close removes the socket file it made.
    if (m_server.isListening())
        m_server.close();
}

void RemoteChannel::acceptConnections()
{
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsSameUser(socket->socketDescriptor())) {
            // Another user's process: not a word read, no answer.
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // A sender that never finishes its frame is cut off; the window never waits for it.
        auto* deadline = new QTimer(socket);
        deadline->setSingleShot(true);
        connect(deadline, &QTimer::timeout, socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
        deadline->start(m_frameTimeout);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { CommandWindowProc(socket); });
        if (socket->bytesAvailable() > 0)
            CommandWindowProc(socket);
    }
}

void RemoteChannel::CommandWindowProc(QLocalSocket* socket)
{
    if (socket->property(kAnsweredProperty).toBool()) {
        socket->readAll();
        return;
    }
    // What arrived so far; never more than the largest frame, whatever the sender announces or sends.
    QByteArray received = socket->property(kReceivedProperty).toByteArray();
    const qsizetype room = kCommandFrameHeaderSize + kMaxCommandBytes - received.size();
    received += socket->read(room);
    const DecodedFrame frame = decodeCommandFrame(received);
    if (frame.state == FrameState::Incomplete) {
        socket->setProperty(kReceivedProperty, received);
        return;
    }
    socket->setProperty(kAnsweredProperty, true);
    socket->setProperty(kReceivedProperty, QVariant());
    // A command is answered 0 whatever becomes of it. A capture's sender tells the user whether the dialog
    // will open, so it hears 1 at once when the capture cannot be taken now.
    const bool isCapture = frame.state == FrameState::Complete && frame.caller == kCaptureCallerValue;
    const bool refusedCapture = isCapture && !mayOpenCapture(frame.text);
    char answer[4];
    qToLittleEndian<quint32>(refusedCapture ? kCaptureRefused : 0, answer);
    socket->write(answer, sizeof(answer));
    socket->flush();
    socket->disconnectFromServer();
    if (frame.state != FrameState::Complete || refusedCapture)
        return;
    // Each arrival queues its own text: two commands sent back to back run once each, in their order.
    const QString text = frame.text;
    std::function<void()> deferred;
    if (isCapture)
        deferred = [this, text] { runDeferredCapture(text); };
    else
        deferred = [this, text] { runDeferredCommand(text); };
    if (m_defer)
        m_defer(std::move(deferred));
    else
        QMetaObject::invokeMethod(this, std::move(deferred), Qt::QueuedConnection);
}

void RemoteChannel::runDeferredCommand(const QString& text)
{
    // The busy check comes first and always: every busy title is searched, even for a text that is no
    // command.
    const bool busy = m_isDialogOpen && m_isDialogOpen();
    const std::optional<RemoteCommand> command = remoteCommandFor(text);
    const bool run = !busy && command.has_value();
    if (run && m_run)
        m_run(*command);
    emit commandHandled(text, run);
}

bool RemoteChannel::mayOpenCapture(const QString& json, BrowserCapture* capture) const
{
    if (!m_runCapture || (m_isDialogOpen && m_isDialogOpen()))
        return false;
    // The host checked the capture, but whatever reaches the socket is checked again here.
    BrowserCapture read;
    QString error;
    if (!captureFromJson(json.toUtf8(), read, error))
        return false;
    if (capture)
        *capture = read;
    return true;
}

void RemoteChannel::runDeferredCapture(const QString& json)
{
    // A busy window may have opened since the capture arrived.
    BrowserCapture capture;
    const bool open = mayOpenCapture(json, &capture);
    // Told before the dialog opens: the runner returns only when the user has answered it.
    emit captureHandled(open);
    if (open)
        m_runCapture(capture);
}

void runRemoteCommand(TextingService& service, RemoteCommand command)
{
    switch (command) {
    case RemoteCommand::Start:
        service.StartTextingService();
        break;
    case RemoteCommand::Stop:
        service.StopTextingService();
        break;
    case RemoteCommand::Refresh:
        service.RefreshList();
        break;
    case RemoteCommand::PageAll:
        service.Page_All();
        break;
    case RemoteCommand::PageNext:
        service.Page_Next();
        break;
    case RemoteCommand::PagePrevious:
        service.Page_Previous();
        break;
    }
}
