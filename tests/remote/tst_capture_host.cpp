// quillmote-capture-host as the browser runs it: a process that reads native messages on its standard
// input and answers each on its standard output, handing every capture to the program's command socket in
// its runtime folder. The socket is served here by the program's own RemoteChannel.

#include "remote/capture_message.h"
#include "remote/remote_channel.h"
#include "support/native_message_text.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// However loaded the machine, the host ends long before this; a host that does not has hung.
constexpr int kHostDeadline = 90000;

QByteArray okAnswer()
{
    return j("{'ok':true}");
}

QByteArray errorAnswer(const QString& error)
{
    return QJsonDocument(QJsonObject{{"ok", false}, {"error", error}}).toJson(QJsonDocument::Compact);
}

// A capture as the tests compare it.
QString shown(const BrowserCapture& capture)
{
    return capture.text + u'|' + capture.url + u'|' + capture.title;
}

// The host's answers: native messages, each compared as compact JSON; a trailing piece that is no whole
// message is kept as it is, so that it shows in a failed comparison.
QList<QByteArray> answersIn(QByteArray output)
{
    QList<QByteArray> answers;
    while (output.size() >= 4) {
        quint32 length = 0;
        std::memcpy(&length, output.constData(), 4);
        if (output.size() - 4 < qsizetype(length))
            break;
        const QJsonDocument document = QJsonDocument::fromJson(output.mid(4, length));
        answers.append(document.isNull() ? output.mid(4, length) : document.toJson(QJsonDocument::Compact));
        output.remove(0, 4 + qsizetype(length));
    }
    if (!output.isEmpty())
        answers.append("unframed: " + output.toHex());
    return answers;
}

QList<QByteArray> normalised(const QList<QByteArray>& answers)
{
    QList<QByteArray> result;
    for (const QByteArray& answer : answers)
        result.append(QJsonDocument::fromJson(answer).toJson(QJsonDocument::Compact));
    return result;
}

// A socket file that nothing listens on any more, as a copy that was killed leaves it.
bool makeLeftoverSocket(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address{};
    if (size_t(name.size()) >= sizeof(address.sun_path))
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);
    return bound && QFile::exists(path);
}

bool writeScript(const QString& path, const QByteArray& text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size() &&
           file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

} // namespace

class TestCaptureHost : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QProcess m_host;
    QList<BrowserCapture> m_captures;

    QString runtimeDir() const { return m_dir.path() + QStringLiteral("/runtime"); }
    QString socketPath() const { return runtimeDir() + QStringLiteral("/quillmote/remote"); }
    QString programFolder() const { return m_dir.path() + QStringLiteral("/programs"); }

    // The program's side: the command socket where the running program has it, recording each capture it
    // takes; `busy` stands for a dialog the program has open.
    std::unique_ptr<RemoteChannel> serveSocket(bool busy = false)
    {
        auto channel = std::make_unique<RemoteChannel>([](RemoteCommand) {}, [busy] { return busy; });
        channel->setCaptureRunner([this](const BrowserCapture& capture) { m_captures.append(capture); });
        // Taken at once, before the answer reaches the host: what the host hears about has arrived.
        channel->setDeferral([](const std::function<void()>& run) { run(); });
        if (!channel->InstallCommandHook(socketPath()))
            return nullptr;
        return channel;
    }

    // Starts the host as a browser does (with the extension's origin as its argument) in the runtime folder
    // of this test. Whatever it would start when no program listens is `program`.
    void startHost(const QString& program)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir());
        environment.insert(QStringLiteral("QUILLMOTE_CAPTURE_PROGRAM"), program);
        environment.remove(QStringLiteral("QUILLMOTE_CAPTURE_SOCKET"));
        m_host.setProcessEnvironment(environment);
        m_host.setWorkingDirectory(programFolder());
        m_host.start(qEnvironmentVariable("QUILLMOTE_BIN_DIR") + QStringLiteral("/quillmote-capture-host"),
                     {QStringLiteral("chrome-extension://dkialjampgggjdnmboojhpcfpalbddpj/")});
    }

    // Writes the input, closes it (the browser is done) and lets the program's side run while the host works.
    bool feedHost(const QByteArray& input)
    {
        if (!m_host.waitForStarted(10000))
            return false;
        m_host.write(input);
        m_host.closeWriteChannel();
        return QTest::qWaitFor([this] { return m_host.state() == QProcess::NotRunning; }, kHostDeadline);
    }

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        QDir(m_dir.path()).removeRecursively();
        QVERIFY(QDir().mkpath(runtimeDir()));
        QVERIFY(QDir().mkpath(programFolder()));
        QFile::setPermissions(runtimeDir(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        m_captures.clear();
    }

    void cleanup()
    {
        if (m_host.state() != QProcess::NotRunning) {
            m_host.kill();
            m_host.waitForFinished(10000);
        }
    }

    void messages_areAnsweredAndHandedOver_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<QList<QByteArray>>("answers");
        QTest::addColumn<QStringList>("captures");
        QTest::addColumn<int>("exitCode");

        const QByteArray good = j("{'text':'Bridge closed\\nuntil Monday','url':'https://news.example.test/r?"
                                  "id=7&lang=en#latest','title':'River news'}");
        const QString goodShown = QStringLiteral("Bridge closed\nuntil Monday|https://news.example.test/r?"
                                                 "id=7&lang=en#latest|River news");

        QTest::newRow("good capture") << framed(good) << false << QList<QByteArray>{okAnswer()}
                                      << QStringList{goodShown} << 0;
        QTest::newRow("good capture, no title, not ASCII")
            << framed(QJsonDocument(QJsonObject{{"text", QStringLiteral("Brücke gesperrt — 7 €")},
                                                {"url", QStringLiteral("http://127.0.0.1:8080/p")}})
                          .toJson(QJsonDocument::Compact))
            << false << QList<QByteArray>{okAnswer()}
            << QStringList{QStringLiteral("Brücke gesperrt — 7 €|http://127.0.0.1:8080/p|")} << 0;
        QTest::newRow("program busy with a dialog")
            << framed(good) << true
            << QList<QByteArray>{errorAnswer(QStringLiteral("Quillmote is busy with a dialog; close it and try "
                                                            "again"))}
            << QStringList{} << 0;

        // Nothing says where a message after these would begin: the host answers and ends.
        const QByteArray tooLarge = errorAnswer(QStringLiteral("the message is larger than 65536 bytes"));
        QTest::newRow("length over the limit, then a good message")
            << framed(QByteArray(70000, 'x'), 70000) + framed(good) << false << QList<QByteArray>{tooLarge}
            << QStringList{} << 1;
        QTest::newRow("length of 4 GiB")
            << framed("{}", 0xffffffffu) << false << QList<QByteArray>{tooLarge} << QStringList{} << 1;
        const QByteArray cut = errorAnswer(QStringLiteral("the message ends before its announced length"));
        QTest::newRow("message cut short")
            << framed(good).left(30) << false << QList<QByteArray>{cut} << QStringList{} << 1;
        QTest::newRow("length cut short")
            << QByteArray("\x10\x00", 2) << false << QList<QByteArray>{cut} << QStringList{} << 1;
        QTest::newRow("good message, then one cut short")
            << framed(good) + framed(good).left(10) << false << QList<QByteArray>{okAnswer(), cut}
            << QStringList{goodShown} << 1;

        // A refused message of honest length is answered; the next one is read.
        const auto refused = [&](const char* name, const QByteArray& json, const QString& error) {
            QTest::newRow(name) << framed(json) << false << QList<QByteArray>{errorAnswer(error)}
                                << QStringList{} << 0;
        };
        refused("not JSON", "{'text':", QStringLiteral("the message is not JSON"));
        refused("empty message", "", QStringLiteral("the message is not JSON"));
        refused("JSON array", j("['x','https://a.test/']"), QStringLiteral("the message is not a JSON object"));
        refused("no text", j("{'url':'https://a.test/'}"), QStringLiteral("\"text\" must be a string"));
        refused("text a number", j("{'text':7,'url':'https://a.test/'}"),
                QStringLiteral("\"text\" must be a string"));
        refused("blank text", j("{'text':' \\n ','url':'https://a.test/'}"),
                QStringLiteral("\"text\" is empty"));
        refused("text too long",
                QJsonDocument(QJsonObject{{"text", QString(4001, u'x')}, {"url", "https://a.test/"}})
                    .toJson(QJsonDocument::Compact),
                QStringLiteral("\"text\" is longer than 4000 characters"));
        refused("no url", j("{'text':'x'}"), QStringLiteral("\"url\" must be a string"));
        refused("url an object", j("{'text':'x','url':{'href':'https://a.test/'}}"),
                QStringLiteral("\"url\" must be a string"));
        refused("title a list", j("{'text':'x','url':'https://a.test/','title':['t']}"),
                QStringLiteral("\"title\" must be a string"));
        refused("unknown field", j("{'text':'x','url':'https://a.test/','run':'sh'}"),
                QStringLiteral("unknown field \"run\""));
        refused("javascript address", j("{'text':'x','url':'javascript:alert(1)'}"),
                QStringLiteral("\"url\" is not an http or https address with a host"));
        refused("file address", j("{'text':'x','url':'file:///etc/passwd'}"),
                QStringLiteral("\"url\" is not an http or https address with a host"));
        refused("data address", j("{'text':'x','url':'data:text/html,<b>x</b>'}"),
                QStringLiteral("\"url\" is not an http or https address with a host"));
        refused("ftp address", j("{'text':'x','url':'ftp://files.example.test/a'}"),
                QStringLiteral("\"url\" is not an http or https address with a host"));
        refused("address without a host", j("{'text':'x','url':'https:///path'}"),
                QStringLiteral("\"url\" is not an http or https address with a host"));

        QTest::newRow("several messages in one stream")
            << framed(good) + framed("nonsense") + framed(j("{'text':'second','url':'http://b.test/x?y=1'}"))
            << false
            << QList<QByteArray>{okAnswer(), errorAnswer(QStringLiteral("the message is not JSON")), okAnswer()}
            << QStringList{goodShown, QStringLiteral("second|http://b.test/x?y=1|")} << 0;
        QTest::newRow("input closed at once")
            << QByteArray() << false << QList<QByteArray>{} << QStringList{} << 0;
    }
    void messages_areAnsweredAndHandedOver()
    {
        QFETCH(QByteArray, input);
        QFETCH(bool, busy);
        QFETCH(QList<QByteArray>, answers);
        QFETCH(QStringList, captures);
        QFETCH(int, exitCode);

        const auto channel = serveSocket(busy);
        QVERIFY(channel);
        // Were a program started, the test would see it: none may be.
        const QString marker = m_dir.path() + QStringLiteral("/started");
        const QString program = programFolder() + QStringLiteral("/quillmote");
        QVERIFY(writeScript(program, "#!/bin/sh\ntouch '" + QFile::encodeName(marker) + "'\n"));

        startHost(program);
        QVERIFY(feedHost(input));
        QCOMPARE(m_host.exitStatus(), QProcess::NormalExit);
        QCOMPARE(m_host.exitCode(), exitCode);
        QCOMPARE(answersIn(m_host.readAllStandardOutput()), normalised(answers));
        QStringList arrived;
        for (const BrowserCapture& capture : std::as_const(m_captures))
            arrived.append(shown(capture));
        QCOMPARE(arrived, captures);
        QVERIFY(!QFile::exists(marker));
    }

    void noProgram_isAnsweredAndTheHostEnds_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<bool>("leftoverSocket");
        QTest::addColumn<bool>("copyStarting");
        QTest::addColumn<QString>("error");
        const QString notRunning = QStringLiteral("Quillmote is not running");
        QTest::newRow("nothing to start")
            << QStringLiteral("/nonexistent/quillmote") << false << false << notRunning;
        QTest::newRow("leftover socket, nothing to start")
            << QStringLiteral("/nonexistent/quillmote") << true << false << notRunning;
        QTest::newRow("program not named quillmote")
            << QStringLiteral("not-quillmote") << false << false << notRunning;
        QTest::newRow("relative program path") << QStringLiteral("quillmote") << false << false << notRunning;
        QTest::newRow("another copy still starting")
            << QStringLiteral("/nonexistent/quillmote") << false << true
            << QStringLiteral("Quillmote is starting or busy; try again in a moment");
    }
    void noProgram_isAnsweredAndTheHostEnds()
    {
        QFETCH(QString, program);
        QFETCH(bool, leftoverSocket);
        QFETCH(bool, copyStarting);
        QFETCH(QString, error);

        QVERIFY(QDir().mkpath(runtimeDir() + QStringLiteral("/quillmote")));
        if (leftoverSocket)
            QVERIFY(makeLeftoverSocket(socketPath()));
        QLockFile instanceLock(runtimeDir() + QStringLiteral("/quillmote/instance.lock"));
        if (copyStarting)
            QVERIFY(instanceLock.tryLock(0));
        // A program in the test's folder that records being started: it never may be, by any name.
        const QString marker = m_dir.path() + QStringLiteral("/started");
        const QByteArray script = "#!/bin/sh\ntouch '" + QFile::encodeName(marker) + "'\n";
        QVERIFY(writeScript(programFolder() + QStringLiteral("/not-quillmote"), script));
        // Found only by a relative path, from the folder the host runs in.
        QVERIFY(writeScript(programFolder() + QStringLiteral("/quillmote"), script));

        startHost(program == u"not-quillmote" ? programFolder() + u'/' + program : program);
        QVERIFY(feedHost(framed(j("{'text':'x','url':'https://a.test/'}"))));
        QCOMPARE(m_host.exitStatus(), QProcess::NormalExit);
        QCOMPARE(m_host.exitCode(), 0);
        QCOMPARE(answersIn(m_host.readAllStandardOutput()), QList<QByteArray>{errorAnswer(error)});
        QVERIFY(!QFile::exists(marker));
    }

    // A program that takes the connection and never answers: the host gives up and says so.
    void silentProgram_isAnswered()
    {
        QVERIFY(QDir().mkpath(runtimeDir() + QStringLiteral("/quillmote")));
        QLocalServer silent;
        QVERIFY(silent.listen(socketPath()));
        QList<QLocalSocket*> held;
        connect(&silent, &QLocalServer::newConnection, this, [&silent, &held] {
            while (QLocalSocket* socket = silent.nextPendingConnection())
                held.append(socket);
        });
        startHost(QStringLiteral("/nonexistent/quillmote"));
        QVERIFY(feedHost(framed(j("{'text':'x','url':'https://a.test/'}"))));
        QCOMPARE(m_host.exitCode(), 0);
        QCOMPARE(answersIn(m_host.readAllStandardOutput()),
                 QList<QByteArray>{errorAnswer(QStringLiteral("Quillmote did not answer"))});
        QCOMPARE(held.size(), 1);
    }

    // With no program listening the host starts quillmote and hands the capture over once its socket is up;
    // nothing of the capture is on the program's command line.
    void noProgram_startsQuillmoteWithoutTheCapture()
    {
        const QString record = m_dir.path() + QStringLiteral("/started");
        const QString program = programFolder() + QStringLiteral("/quillmote");
        QVERIFY(writeScript(program, "#!/bin/sh\necho \"$# ${QUILLMOTE_OPEN_FOR_CAPTURE:-unset}\" > '" +
                                         QFile::encodeName(record) + ".part' && mv '" +
                                         QFile::encodeName(record) + ".part' '" + QFile::encodeName(record) +
                                         "'\n"));
        startHost(program);
        QVERIFY(m_host.waitForStarted(10000));
        m_host.write(framed(j("{'text':'$(touch started-by-text) `id`','url':'https://a.test/p?q=1'}")));
        // The stand-in has started: the program's socket comes up, as the program's would.
        QVERIFY(QTest::qWaitFor([&record] { return QFile::exists(record); }, kHostDeadline));
        QFile started(record);
        QVERIFY(started.open(QIODevice::ReadOnly));
        QCOMPARE(started.readAll(), QByteArray("0 1\n"));
        const auto channel = serveSocket();
        QVERIFY(channel);
        QVERIFY(QTest::qWaitFor([this] { return m_host.bytesAvailable() > 0 || !m_captures.isEmpty(); },
                                kHostDeadline));
        QVERIFY(feedHost({}));
        QCOMPARE(m_host.exitCode(), 0);
        QCOMPARE(answersIn(m_host.readAllStandardOutput()), QList<QByteArray>{okAnswer()});
        QCOMPARE(m_captures.size(), 1);
        QCOMPARE(shown(m_captures[0]), QStringLiteral("$(touch started-by-text) `id`|https://a.test/p?q=1|"));
        QVERIFY(!QFile::exists(programFolder() + QStringLiteral("/started-by-text")));
    }
};

QTEST_GUILESS_MAIN(TestCaptureHost)
#include "tst_capture_host.moc"
