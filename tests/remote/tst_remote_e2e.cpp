// The remote command channel on the real main window: quillmote-remote "PAGE NEXT" has the running program
// send the next entry to the SMS simulator through the embedded browser; with a busy window open the command
// is dropped and nothing is sent when the window closes.

#include "common/settings.h"
#include "forwarding/sms_simulator.h"
#include "remote/remote_channel.h"
#include "support/page_server.h"
#include "support/test_home.h"
#include "support/test_program.h"
#include "ui/message_box.h"
#include "ui/remote_busy.h"

#include <QDialog>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

namespace {

const QByteArray kPage =
    "<html><body><p>Tide table: high water at 06:12 and 18:40, low water at 12:25.</p></body></html>";

Entry entry(const QString& address)
{
    Entry e;
    e[WebText] = "Tide table";
    e[PageAddress] = address;
    e[Retrieved] = "Not Yet";
    e[Forwarded] = "Not Yet";
    e[Status] = "New";
    e[RetrievalCycle] = "1";
    e[Time1] = "3:00:00 AM";
    return e;
}

// Runs quillmote-remote with the command and returns its exit code, the event loop running meanwhile.
int sendCommand(const QString& socket, const QString& command, QByteArray* output = nullptr)
{
    QProcess tool;
    QSignalSpy finished(&tool, &QProcess::finished);
    tool.start(qEnvironmentVariable("QUILLMOTE_BIN_DIR") + QStringLiteral("/quillmote-remote"),
               {QStringLiteral("--socket"), socket, command});
    if (!finished.wait(30000))
        return -1;
    if (output)
        *output = tool.readAllStandardOutput() + tool.readAllStandardError();
    return tool.exitCode();
}

} // namespace

class TestRemoteE2e : public QObject
{
    Q_OBJECT

    PageServer m_pages;
    SmsSimulator m_sim;

private slots:
    void initTestCase()
    {
        QString started = m_pages.start();
        QVERIFY2(started.isEmpty(), qPrintable(started));
        started = m_sim.start();
        QVERIFY2(started.isEmpty(), qPrintable(started));
    }
    void cleanupTestCase()
    {
        m_pages.stop();
        m_sim.stop();
    }

    void pageNext_sendsTheNextEntry_busyWindowDropsTheCommand()
    {
        TestHome home;
        MessageBox::reset();
        appSettings() = Settings{};
        appSettings().ShowWizard = "1";
        appSettings().UserName = "Ann.Smith";
        appSettings().Password = "Pa55+word";
        appSettings().Destination = "+64 21 555 0100";
        appSettings().Provider = m_sim.writeProviderScript(home.installDir());
        TestMainWindow window;
        window.service().model().setEntries({entry(m_pages.page(kPage)), entry(m_pages.page(kPage))});
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.service().StopTextingService();

        RemoteChannel channel([&window](RemoteCommand command) { runRemoteCommand(window.service(), command); },
                              IsDialogOpen);
        QVERIFY(channel.InstallCommandHook());
        QSignalSpy handled(&channel, &RemoteChannel::commandHandled);
        const int before = int(m_sim.messages().size());

        QByteArray output;
        QCOMPARE(sendCommand(channel.socketPath(), QStringLiteral("PAGE NEXT"), &output), 0);
        QCOMPARE(output, QByteArray()); // nothing printed on success
        QTRY_COMPARE_WITH_TIMEOUT(handled.size(), 1, 120000);
        QCOMPARE(handled.at(0).at(1).toBool(), true);
        const QList<QJsonObject> messages = m_sim.messages();
        QCOMPARE(int(messages.size()), before + 1);
        const QString sent = messages.last().value("message").toString();
        QVERIFY2(sent.contains(QStringLiteral("high water at 06:12")), qPrintable(sent));
        // The paging position starts on the first entry: "next" is the second.
        QCOMPARE(window.entries()[0][Status], "New");
        QCOMPARE(window.entries()[1][Status], "Suceeded");

        // The About dialog is open: the command is dropped, and closing the dialog brings nothing back.
        auto about = std::make_unique<QDialog>(&window);
        about->setWindowTitle(QStringLiteral("About Quillmote"));
        about->show();
        QCOMPARE(sendCommand(channel.socketPath(), QStringLiteral("PAGE NEXT")), 0);
        QTRY_COMPARE(handled.size(), 2);
        QCOMPARE(handled.at(1).at(1).toBool(), false);
        about.reset();
        QCoreApplication::processEvents();
        QCOMPARE(handled.size(), 2);
        QCOMPARE(int(m_sim.messages().size()), before + 1);
        QCOMPARE(window.entries()[0][Status], "New");
    }
};

QTEST_MAIN(TestRemoteE2e)
#include "tst_remote_e2e.moc"
