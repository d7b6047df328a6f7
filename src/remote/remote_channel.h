#pragma once

#include "remote/capture_message.h"
#include "remote/command_frame.h"

#include <QLocalServer>
#include <QObject>
#include <QString>

#include <functional>

class QLocalSocket;
class TextingService;

// The channel through which the remote-control add-on drives the running program: a local socket in the
// user's runtime folder that takes one command frame per connection (see command_frame.h), answers it with
// a 32-bit 0 at once and runs the command later, from the event loop, so that a long command (PAGE ALL) never
// holds the sender. A command is dropped, not kept for later, while a busy window is open.
class RemoteChannel final : public QObject
{
    Q_OBJECT

public:
    using Runner = std::function<void(RemoteCommand)>;
    using BusyCheck = std::function<bool()>;

    // `run` carries out one of the six commands; `isDialogOpen` says whether a busy window is open now.
    RemoteChannel(Runner run, BusyCheck isDialogOpen, QObject* parent = nullptr);
    ~RemoteChannel() override;

    // $XDG_RUNTIME_DIR/quillmote/remote (see runtimeFolder()).
    static QString defaultSocketPath();

    // Starts listening at `path` (folder 0700, socket 0600). A socket that answers belongs to a running copy
    // and is left alone (false); one that does not is a leftover of a copy that died, and is replaced.
    bool InstallCommandHook(const QString& path = defaultSocketPath());
    // Stops listening and removes the socket file.
    void RemoveCommandHook();
    bool isInstalled() const { return m_server.isListening(); }
    QString socketPath() const { return m_server.fullServerName(); }

    // Where deferred commands wait for their turn: the event loop's queue, unless a test holds them to run
    // them when it chooses.
    using Deferral = std::function<void(std::function<void()>)>;
    void setDeferral(Deferral defer) { m_defer = std::move(defer); }

    // Where a capture from the browser extension goes (a frame with kCaptureCallerValue), from the event
    // loop. A capture is answered 0 when it is taken and kCaptureRefused when it is not valid, no runner is
    // set or a busy window is open; it never runs as a command.
    using CaptureRunner = std::function<void(const BrowserCapture&)>;
    void setCaptureRunner(CaptureRunner runCapture) { m_runCapture = std::move(runCapture); }

    // How long a sender may take to deliver the bytes its frame announces.
    void setFrameTimeout(int milliseconds) { m_frameTimeout = milliseconds; }

signals:
    // A deferred command was taken from the queue: `ran` is false when its text names no command or a busy
    // window was open.
    void commandHandled(const QString& text, bool ran);
    // A deferred capture was taken from the queue: `opened` is false when it was no valid capture, no
    // capture runner was set or a busy window was open.
    void captureHandled(bool opened);

private:
    void acceptConnections();
    void CommandWindowProc(QLocalSocket* socket);
    void runDeferredCommand(const QString& text);
    void runDeferredCapture(const QString& json);
    bool mayOpenCapture(const QString& json, BrowserCapture* capture = nullptr) const;

    Runner m_run;
    BusyCheck m_isDialogOpen;
    CaptureRunner m_runCapture;
    QLocalServer m_server;
    Deferral m_defer;
    int m_frameTimeout = 2000;
};

// True when the process at the other end of a connected local socket runs as this process's user.
bool peerIsSameUser(qintptr socketDescriptor);

// The six commands are the service's own: Start, Stop, Refresh and the three paging commands, with the
// refusals those commands make themselves while other work runs.
void runRemoteCommand(TextingService& service, RemoteCommand command);
