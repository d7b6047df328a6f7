// The remote command channel without any window: frames sent over the real socket, the answer, the deferred
// commands and their order, the busy rule (a stand-in check), malformed frames, a second copy and a stale
// socket, another user, quillmote-remote, and the six commands reaching the texting service.

#include "common/clock.h"
#include "common/settings.h"
#include "core/texting_service.h"
#include "remote/command_frame.h"
#include "remote/remote_channel.h"
#include "support/test_home.h"

#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

// RemoteCommand is used inside a QList data column, so it must be a registered meta-type.
Q_DECLARE_METATYPE(RemoteCommand)

namespace {

// A sender outside Qt's event loop: the bytes are in the program's socket before it runs again, as when the
// add-on sends while the program is busy.
class RawSender
{
public:
    // Connects a plain blocking Unix stream socket to path. A failed connect is only recorded in
    // m_connected, so callers must check connected().
    explicit RawSender(const QString& path)
    {
        m_fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
        m_connected = ::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    }
    ~RawSender() { ::close(m_fd); }
    // Copying is disabled so that the descriptor is owned by one object and closed exactly once.
    RawSender(const RawSender&) = delete;
    RawSender& operator=(const RawSender&) = delete;

    bool connected() const { return m_connected; }
    // Succeeds only when one write call takes every byte; a short write counts as failure.
    bool send(const QByteArray& bytes)
    {
        return ::write(m_fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    }
    // The four answer bytes are there (not taken).
    bool answered() const
    {
        char answer[4];
        // MSG_PEEK leaves the bytes in place, so answered() and answer() can be called again and
        // again. MSG_DONTWAIT keeps each poll from blocking the event loop that the channel needs
        // to run.
        return ::recv(m_fd, answer, sizeof(answer), MSG_PEEK | MSG_DONTWAIT) == 4;
    }
    quint32 answer() const
    {
        char answer[4];
        // Returns 0xffffffff when fewer than four bytes are waiting, which keeps it distinct from
        // the answer of 0 that the tests expect.
        if (::recv(m_fd, answer, sizeof(answer), MSG_PEEK | MSG_DONTWAIT) != 4)
            return 0xffffffffu;
        return qFromLittleEndian<quint32>(answer);
    }
    // The program closed its end without a word.
    bool closedWithoutAnswer() const
    {
        char byte;
        // recv returns 0 only when the peer has closed and no data is pending. While the socket is
        // still open it fails with no data, so the result is false.
        return ::recv(m_fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
    }

private:
    int m_fd = -1;
    bool m_connected = false;
};

// Records what the channel runs and provides the busy result. Both lambdas capture this, so the
// Recorder must outlive the channel, and each test declares it before the channel.
struct Recorder
{
    QList<RemoteCommand> commands;
    bool busy = false;
    int busyChecks = 0;
    RemoteChannel::Runner runner()
    {
        return [this](RemoteCommand command) { commands.append(command); };
    }
    RemoteChannel::BusyCheck busyCheck()
    {
        return [this] {
            // Every check is counted, so a test can require exactly one busy check per frame.
            ++busyChecks;
            return busy;
        };
    }
};

QString remoteTool()
{
    // The tool's folder comes from QUILLMOTE_BIN_DIR. When that is unset, the path becomes
    // "/quillmote-remote".
    return qEnvironmentVariable("QUILLMOTE_BIN_DIR") + QStringLiteral("/quillmote-remote");
}

} // namespace

class TestRemoteChannel : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // The socket sits in a "quillmote" subfolder of the temporary folder, and the permission test
    // checks that subfolder as well.
    QString socketPath() const { return m_dir.path() + QStringLiteral("/quillmote/remote"); }

private slots:
    // An empty ran list means the frame is answered and reported but runs nothing.
    void frames_runTheCommandTheyName_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<RemoteCommand>>("ran");

        // Each row is encoded with the count that belongs to its own text.
        const auto row = [](const char* name, const QString& text, QList<RemoteCommand> ran) {
            QTest::newRow(name) << encodeCommandFrame(text) << text << ran;
        };
        row("start", QStringLiteral("PAGE START"), {RemoteCommand::Start});
        row("stop", QStringLiteral("PAGE STOP"), {RemoteCommand::Stop});
        row("refresh", QStringLiteral("PAGE REFRESH"), {RemoteCommand::Refresh});
        row("all", QStringLiteral("PAGE ALL"), {RemoteCommand::PageAll});
        row("next", QStringLiteral("PAGE NEXT"), {RemoteCommand::PageNext});
        row("previous", QStringLiteral("PAGE PREVIOUS"), {RemoteCommand::PagePrevious});
        row("lower case", QStringLiteral("page next"), {});
        row("empty", QString(), {});
        row("trailing blank", QStringLiteral("PAGE NEXT "), {});
        // 22 bytes: the terminating zero counted with the text.
        QTest::newRow("start with its zero counted")
            << encodeCommandFrame(QStringLiteral("PAGE START") + QChar(0), 22)
            << QStringLiteral("PAGE START") + QChar(0) << QList<RemoteCommand>{};
        // 19 bytes: the odd last byte is not used, what remains is a command.
        QTest::newRow("odd count") << encodeCommandFrame(QStringLiteral("PAGE STOP") + QChar(u'x'), 19)
                                   << QStringLiteral("PAGE STOP") << QList<RemoteCommand>{RemoteCommand::Stop};
    }
    // The full path for one frame: the answer 0, then one commandHandled carrying the decoded text
    // and whether a command ran, and exactly one busy check.
    void frames_runTheCommandTheyName()
    {
        QFETCH(QByteArray, frame);
        QFETCH(QString, text);
        QFETCH(QList<RemoteCommand>, ran);

        Recorder recorder;
        RemoteChannel channel(recorder.runner(), recorder.busyCheck());
        QVERIFY(channel.InstallCommandHook(socketPath()));
        QSignalSpy handled(&channel, &RemoteChannel::commandHandled);
        RawSender sender(socketPath());
        QVERIFY(sender.connected());
        QVERIFY(sender.send(frame));

        // The answer and the signal are awaited separately because neither is promised to come
        // before the other.
        QTRY_VERIFY(sender.answered());
        QCOMPARE(sender.answer(), 0u);
        QTRY_COMPARE(handled.size(), 1);
        QCOMPARE(handled.at(0).at(0).toString(), text);
        QCOMPARE(handled.at(0).at(1).toBool(), !ran.isEmpty());
        QCOMPARE(recorder.commands, ran);
        QCOMPARE(recorder.busyChecks, 1);
    }

    // While the busy check returns true, the frame is still answered and reported, but with false
    // and no run.
    void busyWindow_dropsTheCommand_andNothingRunsWhenItCloses()
    {
        Recorder recorder;
        RemoteChannel channel(recorder.runner(), recorder.busyCheck());
        QVERIFY(channel.InstallCommandHook(socketPath()));
        QSignalSpy handled(&channel, &RemoteChannel::commandHandled);

        recorder.busy = true;
        RawSender sender(socketPath());
        QVERIFY(sender.send(encodeCommandFrame(QStringLiteral("PAGE NEXT"))));
        QTRY_COMPARE(handled.size(), 1);
        QCOMPARE(sender.answer(), 0u); // the sender is answered all the same
        QCOMPARE(handled.at(0).at(1).toBool(), false);

        // The dialog closes; the dropped command was not kept for later. The next one runs.
        recorder.busy = false;
        // Lets any work still pending run, so that a dropped command kept back for later would
        // show up before the next frame.
        QCoreApplication::processEvents();
        RawSender after(socketPath());
        QVERIFY(after.send(encodeCommandFrame(QStringLiteral("PAGE STOP"))));
        QTRY_COMPARE(handled.size(), 2);
        QCOMPARE(recorder.commands, QList<RemoteCommand>{RemoteCommand::Stop});
    }

    void backToBack_eachCommandRunsOnce_inOrder()
    {
        Recorder recorder;
        RemoteChannel channel(recorder.runner(), recorder.busyCheck());
        QVERIFY(channel.InstallCommandHook(socketPath()));
        QSignalSpy handled(&channel, &RemoteChannel::commandHandled);

        // Both frames are waiting before the program takes the first from its queue.
        RawSender first(socketPath());
        // Three senders are opened and all write before control returns to the event loop, so
        // every frame is already waiting in the socket.
        RawSender second(socketPath());
        RawSender third(socketPath());
        QVERIFY(first.send(encodeCommandFrame(QStringLiteral("PAGE NEXT"))));
        QVERIFY(second.send(encodeCommandFrame(QStringLiteral("PAGE PREVIOUS"))));
        QVERIFY(third.send(encodeCommandFrame(QStringLiteral("PAGE ALL"))));
        QTRY_COMPARE(handled.size(), 3);
        // Each sender must get its own answer, not only the first one accepted.
        QVERIFY(first.answered() && second.answered() && third.answered());
        QCOMPARE(recorder.commands, (QList<RemoteCommand>{RemoteCommand::PageNext, RemoteCommand::PagePrevious,
                                                          RemoteCommand::PageAll}));
        // Nothing further is queued.
        QCoreApplication::processEvents();
        QCOMPARE(handled.size(), 3);
    }

    void bothArrivedBeforeTheFirstRuns_eachRunsItsOwnText()
    {
        // The deferred commands are held until both senders have their answers: the second arrival must not
        // change what the first one runs.
        Recorder recorder;
        RemoteChannel channel(recorder.runner(), recorder.busyCheck());
        QList<std::function<void()>> held;
        // Deferred work is collected here instead of being run, so the answers can be observed
        // before any command runs and the held calls can then be run by hand.
        channel.setDeferral([&held](std::function<void()> deferred) { held.append(std::move(deferred)); });
        QVERIFY(channel.InstallCommandHook(socketPath()));
        QSignalSpy handled(&channel, &RemoteChannel::commandHandled);

        RawSender first(socketPath());
        QVERIFY(first.send(encodeCommandFrame(QStringLiteral("PAGE NEXT"))));
        QTRY_VERIFY(first.answered());
        RawSender second(socketPath());
        QVERIFY(second.send(encodeCommandFrame(QStringLiteral("PAGE PREVIOUS"))));
        QTRY_VERIFY(second.answered());
        // Both senders were answered while nothing had run yet, so answering does not wait for the
        // command itself.
        QCOMPARE(handled.size(), 0); // answered before anything ran
        QCOMPARE(held.size(), 2);

        // Run in the order they arrived. Each call must run its own text, not the text of the
        // latest frame.
        for (const auto& deferred : std::as_const(held))
            deferred();
        QCOMPARE(recorder.commands,
                 (QList<RemoteCommand>{RemoteCommand::PageNext, RemoteCommand::PagePrevious}));
    }

    // The runner for PAGE ALL opens two more senders and waits for their answers with QTRY, which
    // spins the event loop inside the running command. Those frames must be answered right then
    // but run only after PAGE ALL returns, in order.
    void commandArrivingWhileOneRuns_runsOnceAfterIt()
    {
        // A long command (PAGE ALL) keeps the event loop going while it waits; two commands arrive meanwhile.
        Recorder recorder;
        std::unique_ptr<RawSender> second;
        std::unique_ptr<RawSender> third;
        const QString path = socketPath();
        RemoteChannel channel(
            [&](RemoteCommand command) {
                recorder.commands.append(command);
                if (command != RemoteCommand::PageAll)
                    return;
                // Held outside the lambda so that both sockets stay open after the runner returns
                // and their frames are not lost.
                second = std::make_unique<RawSender>(path);
                third = std::make_unique<RawSender>(path);
                second->send(encodeCommandFrame(QStringLiteral("PAGE NEXT")));
                third->send(encodeCommandFrame(QStringLiteral("PAGE STOP")));
                QTRY_VERIFY(second->answered() && third->answered());
            },
            recorder.busyCheck());
        QVERIFY(channel.InstallCommandHook(path));
        QSignalSpy handled(&channel, &RemoteChannel::commandHandled);

        RawSender first(path);
        QVERIFY(first.send(encodeCommandFrame(QStringLiteral("PAGE ALL"))));
        QTRY_COMPARE(handled.size(), 3);
        QCOMPARE(recorder.commands,
                 (QList<RemoteCommand>{RemoteCommand::PageAll, RemoteCommand::PageNext, RemoteCommand::Stop}));
    }

    void malformedFrames_areDropped_withoutHoldingOthers()
    {
        Recorder recorder;
        RemoteChannel channel(recorder.runner(), recorder.busyCheck());
        // A 200 ms limit lets the stalled frame be dropped quickly instead of holding up the test.
        channel.setFrameTimeout(200);
        QVERIFY(channel.InstallCommandHook(socketPath()));
        QSignalSpy handled(&channel, &RemoteChannel::commandHandled);

        // Announces 4 GiB: answered and closed at once, nothing set aside for it.
        RawSender huge(socketPath());
        // 0xfffffff0 is over the limit, so the frame is refused from its header and answered at
        // once.
        QVERIFY(huge.send(encodeCommandFrame(QStringLiteral("PAGE NEXT"), 0xfffffff0u)));
        // Announces more than it sends, and never finishes.
        RawSender stalled(socketPath());
        // Announces 40 bytes but sends only 18. It is never completed, so after the timeout it is
        // closed with no answer.
        QVERIFY(stalled.send(encodeCommandFrame(QStringLiteral("PAGE NEXT"), 40)));
        // Just over 64 KiB of real text.
        RawSender oversized(socketPath());
        // kMaxCommandBytes / 2 + 1 characters at two bytes each come to kMaxCommandBytes + 2
        // bytes, just over the limit.
        QVERIFY(oversized.send(encodeCommandFrame(QString(kMaxCommandBytes / 2 + 1, u'A'))));
        // Meanwhile a proper command goes through.
        RawSender proper(socketPath());
        QVERIFY(proper.send(encodeCommandFrame(QStringLiteral("PAGE STOP"))));

        // The proper frame is handled while the others are still pending, so malformed frames do
        // not block it.
        QTRY_COMPARE(handled.size(), 1);
        QCOMPARE(recorder.commands, QList<RemoteCommand>{RemoteCommand::Stop});
        QTRY_VERIFY(huge.answered());
        QTRY_VERIFY(oversized.answered());
        QTRY_VERIFY(stalled.closedWithoutAnswer());
        // No late command or signal may come from the refused or timed-out frames.
        QCoreApplication::processEvents();
        QCOMPARE(handled.size(), 1);
        QCOMPARE(recorder.commands, QList<RemoteCommand>{RemoteCommand::Stop});
    }

    void socketAndFolder_areTheUsersAlone()
    {
        Recorder recorder;
        RemoteChannel channel(recorder.runner(), recorder.busyCheck());
        QVERIFY(channel.InstallCommandHook(socketPath()));
        const QFileDevice::Permissions owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
        // Owner, group and others; the "User" flags only repeat the owner's for this process.
        const QFileDevice::Permissions all = QFileDevice::Permissions(0x7077);
        // The socket may be read and written only by its owner, and its folder only read, written
        // and entered by its owner.
        QCOMPARE(QFileInfo(socketPath()).permissions() & all, owner);
        QCOMPARE(QFileInfo(QFileInfo(socketPath()).path()).permissions() & all, owner | QFileDevice::ExeOwner);
        // Removing the hook deletes the socket file.
        channel.RemoveCommandHook();
        QVERIFY(!QFileInfo::exists(socketPath()));
    }

    void secondCopy_leavesALiveSocketAlone()
    {
        Recorder recorder;
        RemoteChannel running(recorder.runner(), recorder.busyCheck());
        QVERIFY(running.InstallCommandHook(socketPath()));
        Recorder other;
        RemoteChannel second(other.runner(), other.busyCheck());
        // With a listener already live, a second install fails and leaves nothing installed, so
        // frames still reach only the first channel.
        QVERIFY(!second.InstallCommandHook(socketPath()));
        QVERIFY(!second.isInstalled());

        QSignalSpy handled(&running, &RemoteChannel::commandHandled);
        RawSender sender(socketPath());
        QVERIFY(sender.send(encodeCommandFrame(QStringLiteral("PAGE NEXT"))));
        QTRY_COMPARE(handled.size(), 1);
        QCOMPARE(recorder.commands, QList<RemoteCommand>{RemoteCommand::PageNext});
        QVERIFY(other.commands.isEmpty());
    }

    void staleSocket_afterAKilledProgram_isReplaced()
    {
        // A program killed while listening leaves its socket file, with nobody behind it.
        QDir().mkpath(QFileInfo(socketPath()).path());
        QProcess killed;
        // The script binds and listens on the socket path, then prints "ready". waitForReadyRead
        // waits for that line, so the file exists before the process is killed. kill() gives the
        // script no chance to clean up, so the file stays behind.
        killed.start(QStringLiteral("python3"),
                     {QStringLiteral("-c"),
                      QStringLiteral("import socket,sys,time\n"
                                     "s=socket.socket(socket.AF_UNIX);s.bind(sys.argv[1]);s.listen(1)\n"
                                     "print('ready',flush=True);time.sleep(600)"),
                      socketPath()});
        QVERIFY(killed.waitForReadyRead(10000));
        killed.kill();
        QVERIFY(killed.waitForFinished(10000));
        QVERIFY(QFileInfo::exists(socketPath()));

        Recorder recorder;
        RemoteChannel channel(recorder.runner(), recorder.busyCheck());
        // Install succeeds over the leftover file, whereas in the previous test it fails when a
        // listener is live.
        QVERIFY(channel.InstallCommandHook(socketPath()));
        QSignalSpy handled(&channel, &RemoteChannel::commandHandled);
        RawSender sender(socketPath());
        QVERIFY(sender.send(encodeCommandFrame(QStringLiteral("PAGE NEXT"))));
        QTRY_COMPARE(handled.size(), 1);
        QCOMPARE(recorder.commands, QList<RemoteCommand>{RemoteCommand::PageNext});
    }

    void remoteTool_sendsTheCommand_orSaysNobodyListens()
    {
        QProcess tool;
        // No channel is installed yet, so the tool has to report that nobody is listening and exit
        // with 1.
        tool.start(remoteTool(), {QStringLiteral("--socket"), socketPath(), QStringLiteral("PAGE NEXT")});
        QVERIFY(tool.waitForFinished(20000));
        QCOMPARE(tool.exitCode(), 1);
        QVERIFY(tool.readAllStandardError().contains("no Quillmote is running"));

        Recorder recorder;
        RemoteChannel channel(recorder.runner(), recorder.busyCheck());
        QVERIFY(channel.InstallCommandHook(socketPath()));
        QSignalSpy handled(&channel, &RemoteChannel::commandHandled);
        QSignalSpy finished(&tool, &QProcess::finished);
        tool.start(remoteTool(), {QStringLiteral("--socket"), socketPath(), QStringLiteral("PAGE NEXT")});
        // The channel lives in this process and needs the event loop to accept and answer. The
        // signal spy's wait keeps the loop running, whereas waitForFinished would block it.
        QVERIFY(finished.wait(20000));
        QCOMPARE(tool.exitCode(), 0);
        QCOMPARE(tool.readAllStandardOutput(), QByteArray());
        QTRY_COMPARE(handled.size(), 1);
        QCOMPARE(recorder.commands, QList<RemoteCommand>{RemoteCommand::PageNext});

        // The terminating zero counted: the 22-byte "PAGE START" is answered and runs nothing.
        finished.clear();
        tool.start(remoteTool(), {QStringLiteral("--socket"), socketPath(), QStringLiteral("--zero-terminated"),
                                  QStringLiteral("PAGE START")});
        QVERIFY(finished.wait(20000));
        QCOMPARE(tool.exitCode(), 0);
        QTRY_COMPARE(handled.size(), 2);
        // The counted zero stays in the reported text, and that text names no command.
        QCOMPARE(handled.at(1).at(0).toString(), QStringLiteral("PAGE START") + QChar(0));
        QCOMPARE(handled.at(1).at(1).toBool(), false);

        // A byte count larger than what is sent: the program drops the frame, and the sender hears nothing.
        channel.setFrameTimeout(200);
        finished.clear();
        tool.start(remoteTool(), {QStringLiteral("--socket"), socketPath(), QStringLiteral("--raw-count"),
                                  QStringLiteral("40"), QStringLiteral("PAGE NEXT")});
        QVERIFY(finished.wait(20000));
        QCOMPARE(tool.exitCode(), 1);
        // The tool reports "refused" when the program closes the connection without answering. The
        // handled count stays 2 and nothing new runs.
        QVERIFY(tool.readAllStandardError().contains("refused"));
        QCOMPARE(handled.size(), 2);
        QCOMPARE(recorder.commands, QList<RemoteCommand>{RemoteCommand::PageNext});
    }

    void otherUser_isRefused()
    {
        // Only root can have setpriv run the tool under another user and group ID.
        if (::geteuid() != 0)
            QSKIP("needs root to run a sender as another user");
        if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
            QSKIP("setpriv is not installed");
        Recorder recorder;
        RemoteChannel channel(recorder.runner(), recorder.busyCheck());
        QVERIFY(channel.InstallCommandHook(socketPath()));
        // The folders and the socket opened up, so that only the check of the peer stands in the way.
        const auto open = QFileDevice::Permissions(0x7777);
        QVERIFY(QFile::setPermissions(m_dir.path(), open));
        QVERIFY(QFile::setPermissions(QFileInfo(socketPath()).path(), open));
        QVERIFY(QFile::setPermissions(socketPath(), open));
        // The result is not checked: the tool only needs to be runnable by the other user.
        QFile::setPermissions(remoteTool(), open);
        QSignalSpy handled(&channel, &RemoteChannel::commandHandled);
        QSignalSpy finished(&m_tool, &QProcess::finished);

        m_tool.start(QStringLiteral("setpriv"),
                     {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                      QStringLiteral("--clear-groups"), remoteTool(), QStringLiteral("--socket"), socketPath(),
                      QStringLiteral("PAGE NEXT")});
        // The wait keeps the event loop running so the channel can accept the connection and
        // refuse the peer.
        QVERIFY(finished.wait(20000));
        const QByteArray error = m_tool.readAllStandardError();
        QCOMPARE(m_tool.exitCode(), 1);
        QVERIFY2(error.contains("refused"), error.constData());

        // The program's own user still gets through, and only that command ran.
        RawSender own(socketPath());
        QVERIFY(own.send(encodeCommandFrame(QStringLiteral("PAGE STOP"))));
        QTRY_COMPARE(handled.size(), 1);
        QCOMPARE(recorder.commands, QList<RemoteCommand>{RemoteCommand::Stop});
        // Returns the temporary folder to owner-only access.
        QFile::setPermissions(m_dir.path(), QFileDevice::Permissions(0x7700));
    }

    // Calls runRemoteCommand directly on a TextingService, with no socket involved.
    void sixCommands_runTheServiceOperations()
    {
        TestHome home;
        Settings settings;
        TextingService service(settings, systemClock());
        QSignalSpy started(&service, &TextingService::serviceStarted);
        QSignalSpy stopped(&service, &TextingService::serviceStopped);
        QSignalSpy finished(&service, &TextingService::workFinished);
        QSignalSpy status(&service, &TextingService::statusChanged);

        runRemoteCommand(service, RemoteCommand::Start);
        QCOMPARE(started.size(), 1);
        // Start leaves the service tick running and Stop halts it; neither of them emits
        // workFinished.
        QVERIFY(service.serviceTick().isActive());
        runRemoteCommand(service, RemoteCommand::Stop);
        QCOMPARE(stopped.size(), 1);
        QVERIFY(!service.serviceTick().isActive());
        QCOMPARE(finished.size(), 0);

        status.clear();
        runRemoteCommand(service, RemoteCommand::Refresh);
        QCOMPARE(finished.size(), 1);
        QVERIFY(!status.isEmpty());
        QVERIFY(service.serviceTick().isActive()); // a refresh starts the tick again
        // This stop is called directly, and it counts toward the two stops checked at the end.
        service.StopTextingService();

        // Each paging command emits workFinished exactly once. started stays at 1, so neither
        // Refresh nor paging emits serviceStarted.
        for (RemoteCommand paging :
             {RemoteCommand::PageAll, RemoteCommand::PageNext, RemoteCommand::PagePrevious}) {
            finished.clear();
            runRemoteCommand(service, paging);
            QCOMPARE(finished.size(), 1);
        }
        QCOMPARE(started.size(), 1);
        QCOMPARE(stopped.size(), 2);
    }

private:
    QProcess m_tool;
};

// Only QCoreApplication is needed, because the channel and the service open no windows.
QTEST_GUILESS_MAIN(TestRemoteChannel)
#include "tst_remote_channel.moc"
