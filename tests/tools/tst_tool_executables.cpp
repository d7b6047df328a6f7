// quillmote-tool and quillmote-tool-send: the window-less commands load no window library, and send is
// handed to quillmote-tool-send beside the tool, arguments, output and exit code unchanged.

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace {

// The outcome of one child process; exitCode stays -1 when it did not start, crashed or timed out.
struct Run
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// An empty environment keeps the one the test inherited.
Run run(const QString& program, const QStringList& args, const QProcessEnvironment& environment = {})
{
    QProcess process;
    if (!environment.isEmpty())
        process.setProcessEnvironment(environment);
    process.start(program, args);
    Run result;
    if (!process.waitForStarted(10000))
        return result;
    // Standard input is closed at once, so a command that reads it sees end of input instead of
    // waiting.
    process.closeWriteChannel();
    // A crash or a timeout returns exitCode -1, so the caller's QCOMPARE on the code fails.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
        return result;
    result.exitCode = process.exitCode();
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

// When the variable is unset, the tool paths start at the root folder, and initTestCase then
// reports the programs as not built.
QString binDir()
{
    return qEnvironmentVariable("QUILLMOTE_BIN_DIR");
}

QString tool()
{
    return binDir() + QStringLiteral("/quillmote-tool");
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // True only when every byte was written.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

class TestToolExecutables : public QObject
{
    Q_OBJECT

private:
    // Shared by all test functions: initTestCase writes the input files that the rows name.
    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY2(QFile::exists(tool()), "quillmote-tool is not built");
        QVERIFY2(QFile::exists(binDir() + QStringLiteral("/quillmote-tool-send")),
                 "quillmote-tool-send is not built");
        // The page and the stripped text both hold non-ASCII UTF-8 text.
        QVERIFY(writeFile(m_dir.filePath(QStringLiteral("page.html")), "<p>Caf\xc3\xa9 <b>news</b></p>"));
        QVERIFY(writeFile(m_dir.filePath(QStringLiteral("stripped.txt")), "Caf\xc3\xa9 news of the day"));
        // A script file with CRLF line ends, which the play row runs.
        QVERIFY(writeFile(m_dir.filePath(QStringLiteral("SMS Test Logon Script.txt")),
                          "[Provider]\r\nhttp://127.0.0.1:9/logon\r\n[UserName]\r\nVK_TAB\r\nVK_SUBMIT\r\n"));
    }

    // Every library the dynamic loader starts while the command runs, those it opens later included.
    void windowlessCommand_loadsNoWindowLibrary_data()
    {
        // Rows with exit codes 1 and 2 check that failing paths stay window-less too.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        const QString missing = m_dir.filePath(QStringLiteral("missing.txt"));
        QTest::newRow("strip") << QStringList{"strip", m_dir.filePath("page.html")} << 0;
        QTest::newRow("find") << QStringList{"find", m_dir.filePath("stripped.txt"), "news"} << 0;
        QTest::newRow("play") << QStringList{"play", m_dir.filePath("SMS Test Logon Script.txt")} << 0;
        QTest::newRow("selections") << QStringList{"selections", missing} << 1;
        QTest::newRow("templates") << QStringList{"templates", missing} << 1;
        QTest::newRow("due") << QStringList{"due"} << 2;
        QTest::newRow("retrieve") << QStringList{"retrieve"} << 2;
        QTest::newRow("version") << QStringList{"version"} << 0;
        QTest::newRow("help") << QStringList{"help"} << 0;
    }

    void windowlessCommand_loadsNoWindowLibrary()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        // LD_DEBUG=libs makes glibc's dynamic loader write to standard error, including a "calling
        // init: <path>" line for each library it initialises.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("libs"));
        const Run result = run(tool(), args, environment);
        QCOMPARE(result.exitCode, exitCode);
        QList<QByteArray> started;
        for (const QByteArray& line : result.err.split('\n')) {
            // 14 is the length of "calling init: ". For "  123: calling init:
            // /usr/lib/libQt6Core.so.6" this keeps "/usr/lib/libQt6Core.so.6".
            const qsizetype at = line.indexOf("calling init: ");
            if (at >= 0)
                started.append(line.mid(at + 14).trimmed());
        }
        // The loader's report is there: the check below sees what was loaded.
        QVERIFY2(std::any_of(started.cbegin(), started.cend(),
                             [](const QByteArray& library) { return library.contains("libQt6Core.so"); }),
                 result.err.left(2000).constData());
        // Substring matching also catches versioned names such as libQt6Gui.so.6.
        for (const QByteArray& library : std::as_const(started)) {
            for (const char* window : {"libQt6Gui", "libQt6Widgets", "libQt6WebEngine", "libQt6Quick"})
                QVERIFY2(!library.contains(window), library.constData());
        }
    }

    // The same command line through quillmote-tool and straight to quillmote-tool-send: the same exit code and
    // output; through a link to quillmote-tool in another folder as well.
    void send_isHandedToTheSendExecutable_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        // expectedErr only has to be contained in standard error; an empty value asks nothing of
        // it.
        QTest::addColumn<QByteArray>("expectedErr");
        // Usage errors end with exit code 2.
        QTest::newRow("no arguments") << QStringList{} << 2
                                      << QByteArray("usage: quillmote-tool send --script");
        QTest::newRow("unknown option") << QStringList{"--script", "x", "--colour", "red"} << 2
                                        << QByteArray("usage: quillmote-tool send --script");
        // A script that is not there fails the forwarding (exit 1) with the reason as the result line,
        // before any browser starts.
        QTest::newRow("missing script") << QStringList{"--script",   m_dir.filePath("gone.txt"),
                                                       "--settings", m_dir.filePath("gone.ini"),
                                                       "--message",  "two  spaces"}
                                        << 1 << QByteArray();
    }

    void send_isHandedToTheSendExecutable()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, expectedErr);
        // The direct run is the reference: each handed-on run must match its exit code and its
        // standard output byte for byte.
        const Run direct = run(binDir() + QStringLiteral("/quillmote-tool-send"), args);
        QCOMPARE(direct.exitCode, exitCode);
        QVERIFY(direct.err.contains(expectedErr));
        // A forwarding failure (exit 1) must still print its result line on standard output.
        if (exitCode == 1)
            QVERIFY(!direct.out.isEmpty());

        const QString link = m_dir.filePath(QStringLiteral("linked-tool"));
        // QFile::link fails when the name already exists, and this function runs once per row.
        QFile::remove(link);
        // m_dir holds no quillmote-tool-send. Matching results through the link therefore show
        // that the send executable is found beside the link's target; looking beside the link
        // would end in 127.
        QVERIFY(QFile::link(tool(), link));
        for (const QString& program : {tool(), link}) {
            const Run handed = run(program, QStringList{"send"} + args);
            QCOMPARE(handed.exitCode, direct.exitCode);
            // Standard error is only checked to contain expectedErr; it is not compared whole.
            QCOMPARE(handed.out, direct.out);
            QVERIFY(handed.err.contains(expectedErr));
        }
    }

    // A quillmote-tool without its send executable still runs its other commands, and says what send is
    // missing.
    void send_withoutTheSendExecutable_failsAndSaysWhy()
    {
        QTemporaryDir alone;
        QVERIFY(alone.isValid());
        // A copy in a fresh folder has no quillmote-tool-send beside it.
        const QString copy = alone.filePath(QStringLiteral("quillmote-tool"));
        QVERIFY(QFile::copy(tool(), copy));

        const Run version = run(copy, {"version"});
        QCOMPARE(version.exitCode, 0);
        QVERIFY(version.out.startsWith("quillmote-tool "));

        const Run help = run(copy, {"help"});
        QCOMPARE(help.exitCode, 0);
        QVERIFY(help.out.contains("\n  send --script FILE --message TEXT"));

        const Run send = run(copy, {"send", "--script", "x", "--message", "m"});
        // 127 when the send executable is missing, and 126 below when it is there but cannot run,
        // as shells report.
        QCOMPARE(send.exitCode, 127);
        QVERIFY(send.out.isEmpty());
        // Only the start is checked: the reason after the colon is not fixed.
        const QByteArray expected = "quillmote-tool: the send command needs " +
                                    QFile::encodeName(alone.filePath(QStringLiteral("quillmote-tool-send"))) +
                                    ", which cannot be run: ";
        QVERIFY2(send.err.startsWith(expected), send.err.constData());

        // There but not runnable.
        QVERIFY(writeFile(alone.filePath(QStringLiteral("quillmote-tool-send")), "not a program"));
        const Run notRunnable = run(copy, {"send", "--script", "x", "--message", "m"});
        QCOMPARE(notRunnable.exitCode, 126);
        QVERIFY2(notRunnable.err.startsWith(expected), notRunnable.err.constData());
    }
};

// QTEST_GUILESS_MAIN creates a QCoreApplication only.
QTEST_GUILESS_MAIN(TestToolExecutables)
#include "tst_tool_executables.moc"
