// The real program with its remote command socket: quillmote-remote reaches it, and after the program is
// killed its socket file is left behind without stopping the next start from taking commands.

#include "remote/remote_channel.h"
#include "support/test_home.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

namespace {

QString binary(const char* name)
{
    return qEnvironmentVariable("QUILLMOTE_BIN_DIR") + u'/' + QLatin1String(name);
}

int sendCommand(const QString& command, QByteArray* error = nullptr)
{
    QProcess tool;
    tool.start(binary("quillmote-remote"), {command});
    if (!tool.waitForFinished(30000))
        return -1;
    if (error)
        *error = tool.readAllStandardError();
    return tool.exitCode();
}

} // namespace

class TestRemoteProgram : public QObject
{
    Q_OBJECT

private slots:
    void killedProgram_leavesItsSocket_nextStartTakesCommands()
    {
        TestHome home;
        // Past the setup wizard, whose window would refuse the commands while it is open.
        QDir().mkpath(home.configDir());
        QFile ini(home.configDir() + QStringLiteral("/Quillmote.ini"));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[Configuration]\nShowWizard=1\n");
        ini.close();
        const QString socket = RemoteChannel::defaultSocketPath();
        QByteArray error;
        QCOMPARE(sendCommand(QStringLiteral("PAGE STOP"), &error), 1);
        QVERIFY(error.contains("no Quillmote is running"));

        QProcess program;
        program.start(binary("quillmote"));
        QVERIFY(program.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(socket).exists(), 30000);
        QCOMPARE(sendCommand(QStringLiteral("PAGE STOP")), 0);
        program.kill();
        QVERIFY(program.waitForFinished());
        QVERIFY(QFileInfo::exists(socket)); // a killed program leaves its socket file behind
        QCOMPARE(sendCommand(QStringLiteral("PAGE STOP"), &error), 1);

        QProcess next;
        next.start(binary("quillmote"));
        QVERIFY(next.waitForStarted());
        // The leftover file is replaced once the new copy listens.
        QTRY_COMPARE_WITH_TIMEOUT(sendCommand(QStringLiteral("PAGE STOP")), 0, 30000);
        next.kill();
        QVERIFY(next.waitForFinished());
    }
};

QTEST_GUILESS_MAIN(TestRemoteProgram)
#include "tst_remote_program.moc"
