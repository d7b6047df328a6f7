// The user's passwords never appear in clear where someone else might find them: a real forwarding through
// the embedded browser and a page download that needs a login, each by quillmote-tool with settings sealed
// as the program stores them; then every file written in the user's folders, the tool's output and the
// command lines of every process it started are searched for the passwords.

#include "common/settings.h"
#include "sms_simulator.h"
#include "support/page_server.h"
#include "support/test_home.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

namespace {

const QString kUser = QStringLiteral("Ann.Smith");
const QString kPassword = QStringLiteral("Sms-Pa55+word~Q7");
const QString kHttpUser = QStringLiteral("pageuser");
const QString kHttpPassword = QStringLiteral("PageSecret-93x");
const QString kUpdatePassword = QStringLiteral("UpdateSecret-41z");

// The ways a text can stand in a file or a stream in clear.
QList<QByteArray> clearForms(const QString& secret)
{
    QByteArray utf16;
    for (const QChar c : secret) {
        utf16.append(char(c.unicode() & 0xff));
        utf16.append(char(c.unicode() >> 8));
    }
    return {secret.toUtf8(), utf16, QUrl::toPercentEncoding(secret)};
}

// The processes below `root`, and the root itself, as /proc shows them now.
QList<int> processTree(int root)
{
    QMap<int, int> parents;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const int pid = entry.toInt(&number);
        if (!number)
            continue;
        QFile status(QStringLiteral("/proc/%1/status").arg(pid));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("PPid:"))
                parents[pid] = line.mid(5).trimmed().toInt();
        }
    }
    QList<int> tree{root};
    for (qsizetype i = 0; i < tree.size(); ++i) {
        for (auto it = parents.cbegin(); it != parents.cend(); ++it) {
            if (it.value() == tree[i] && !tree.contains(it.key()))
                tree.append(it.key());
        }
    }
    return tree;
}

} // namespace

class TestSecrets : public QObject
{
    Q_OBJECT

private:
    SmsSimulator m_sim;
    PageServer m_pages;

    struct Run
    {
        QByteArray output;
        // The command line of every process the tool started, as seen while it ran.
        QList<QByteArray> childCommandLines;
        int exitCode = -1;
    };

    static Run runTool(const QStringList& arguments)
    {
        Run run;
        QProcess tool;
        tool.setProcessChannelMode(QProcess::MergedChannels);
        tool.start(qEnvironmentVariable("QUILLMOTE_BIN_DIR") + QStringLiteral("/quillmote-tool"), arguments);
        if (!tool.waitForStarted(10000))
            return run;
        QElapsedTimer limit;
        limit.start();
        while (tool.state() != QProcess::NotRunning && limit.elapsed() < 240000) {
            for (int pid : processTree(int(tool.processId()))) {
                if (pid == int(tool.processId()))
                    continue;
                QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
                if (cmdline.open(QIODevice::ReadOnly)) {
                    const QByteArray line = cmdline.readAll();
                    if (!line.isEmpty() && !run.childCommandLines.contains(line))
                        run.childCommandLines.append(line);
                }
            }
            tool.waitForFinished(20);
            run.output += tool.readAll();
        }
        if (tool.state() != QProcess::NotRunning) {
            tool.kill();
            tool.waitForFinished();
        }
        run.output += tool.readAll();
        run.exitCode = tool.exitCode();
        return run;
    }

private slots:
    void initTestCase()
    {
        QString started = m_sim.start();
        QVERIFY2(started.isEmpty(), qPrintable(started));
        started = m_pages.start();
        QVERIFY2(started.isEmpty(), qPrintable(started));
    }
    void cleanupTestCase()
    {
        m_sim.stop();
        m_pages.stop();
    }

    void forwardingAndLoginDownload_leaveNoPasswordInClear()
    {
        TestHome home;
        // Every folder the tool and its browser could write to lies inside the test's home.
        const QByteArray savedHome = qgetenv("HOME");
        const QByteArray savedCache = qgetenv("XDG_CACHE_HOME");
        qputenv("HOME", QFile::encodeName(home.path() + QStringLiteral("/data")));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(home.path() + QStringLiteral("/data/cache")));
        {
            SettingsStore store;
            QVERIFY(store.WriteSetting(QStringLiteral("UserName"), kUser));
            QVERIFY(store.WriteSetting(QStringLiteral("Password"), kPassword));
            QVERIFY(store.WriteSetting(QStringLiteral("Destination"), QStringLiteral("+64 21 555 0100")));
            QVERIFY(store.WriteSetting(QStringLiteral("HttpAuthUserName"), kHttpUser));
            QVERIFY(store.WriteSetting(QStringLiteral("HttpAuthPassword"), kHttpPassword));
            QVERIFY(store.WriteSetting(QStringLiteral("UpdateServerPassword"), kUpdatePassword));
            QVERIFY(store.sync());
        }
        const QString script = m_sim.writeProviderScript(home.installDir());

        const Run send = runTool({QStringLiteral("send"), QStringLiteral("--script"), script,
                                  QStringLiteral("--message"), QStringLiteral("Secrets stay secret")});
        QCOMPARE(send.exitCode, 0);
        QVERIFY2(send.output.contains("Suceeded"), send.output.constData());
        const QList<QJsonObject> messages = m_sim.messages();
        QVERIFY(!messages.isEmpty());
        // The provider got the password; it was really typed, so a search for it below means something.
        QCOMPARE(messages.last().value("password").toString(), kPassword);
        QVERIFY(!send.childCommandLines.isEmpty()); // the browser's processes were seen

        // The login goes in the request's header; the address itself carries none of the tool's secrets
        // (the page server reads the expected login from the path, so that path is the test's, not the tool's).
        const Run retrieve = runTool({QStringLiteral("retrieve"),
                                      m_pages.http(QStringLiteral("/auth/%1/%2").arg(kHttpUser, kHttpPassword)),
                                      QStringLiteral("welcome")});
        QCOMPARE(retrieve.exitCode, 0);
        QVERIFY2(retrieve.output.contains("welcome") && !retrieve.output.contains("Failure:"),
                 retrieve.output.constData());

        qputenv("HOME", savedHome);
        qputenv("XDG_CACHE_HOME", savedCache);

        int filesSearched = 0;
        QDirIterator files(home.path(), QDir::Files | QDir::Hidden | QDir::System,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QByteArray bytes = file.readAll();
            ++filesSearched;
            for (const QString& secret : {kPassword, kHttpPassword, kUpdatePassword}) {
                for (const QByteArray& form : clearForms(secret))
                    QVERIFY2(!bytes.contains(form), qPrintable(path));
            }
        }
        QVERIFY(filesSearched >= 3); // at least the settings, the key and the downloaded page
        for (const QString& secret : {kPassword, kHttpPassword, kUpdatePassword}) {
            for (const QByteArray& form : clearForms(secret)) {
                QVERIFY(!send.output.contains(form));
                for (const QByteArray& line : send.childCommandLines + retrieve.childCommandLines)
                    QVERIFY2(!line.contains(form), line.constData());
            }
        }
        for (const QString& secret : {kPassword, kUpdatePassword}) {
            for (const QByteArray& form : clearForms(secret))
                QVERIFY(!retrieve.output.contains(form));
        }
    }
};

QTEST_GUILESS_MAIN(TestSecrets)
#include "tst_secrets.moc"
