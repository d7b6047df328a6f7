// A capture from the browser extension reaching the running program: the capture frame on the command
// socket opens the Retrieval Settings dialog in its new-entry mode with the text and the address, and the
// confirmed entry joins the main window's list; a refused frame opens nothing and changes nothing.

#include "common/settings.h"
#include "modal_driver.h"
#include "remote/capture_message.h"
#include "remote/command_frame.h"
#include "remote/remote_channel.h"
#include "support/test_home.h"
#include "support/test_program.h"
#include "ui/capture_selection.h"
#include "ui/frm_grab.h"
#include "ui/frm_list.h"
#include "ui/message_box.h"

#include <QComboBox>
#include <QLineEdit>
#include <QLocalSocket>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QtEndian>

namespace {

// Writes one capture frame; the program answers it at once.
void sendCapture(const QString& path, const QString& json, QLocalSocket& socket)
{
    socket.connectToServer(path);
    QVERIFY(socket.waitForConnected(2000));
    socket.write(encodeCommandFrame(json, std::nullopt, kCaptureCallerValue));
    socket.flush();
}

} // namespace

class TestCaptureArrival : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        MessageBox::reset();
        // The first activation of the main window would otherwise open the setup wizard.
        appSettings().ShowWizard = QStringLiteral("1");
    }

    void captureFrame_opensTheNewEntryDialog_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("confirmed") << true;
        QTest::newRow("cancelled") << false;
    }
    void captureFrame_opensTheNewEntryDialog()
    {
        QFETCH(bool, confirm);
        TestHome home;
        TextingService service(appSettings(), systemClock());
        MainWindowMadeOnDemand mainWindow(service);
        frmList& window = mainWindow.mainWindow();
        window.show();
        QTRY_VERIFY(window.service().serviceTick().isActive());

        RemoteChannel channel([](RemoteCommand) {}, [] { return false; });
        channel.setCaptureRunner([&mainWindow](const BrowserCapture& capture) {
            CaptureArrivingText(mainWindow, capture.text, capture.url);
        });
        QVERIFY(channel.InstallCommandHook(home.runtimeDir() + QStringLiteral("/quillmote/remote")));

        int mode = 0;
        QString shownText, shownAddress;
        QObject guard;
        whenModal<frmGrab>(&guard, [&](frmGrab* dialog) {
            mode = int(dialog->mode());
            shownText = dialog->txtWebText()->toPlainText();
            shownAddress = dialog->txtPageAddress()->text();
            if (confirm) {
                dialog->cboCycle()->setCurrentIndex(6);
                dialog->cmdOK()->click();
            } else {
                dialog->cmdCancel()->click();
            }
        });
        QLocalSocket socket;
        sendCapture(channel.socketPath(),
                    QString::fromUtf8(captureJson(
                        {"Bridge closed\nuntil Monday", "https://news.example.test/r", "River news"})),
                    socket);
        QTRY_VERIFY(socket.bytesAvailable() >= 4);
        QCOMPARE(qFromLittleEndian<quint32>(socket.read(4).constData()), 0u);

        QTRY_COMPARE(mode, int(RetrievalDialogMode::FreshCapture));
        QCOMPARE(shownText, "Bridge closed\nuntil Monday");
        QCOMPARE(shownAddress, "https://news.example.test/r");
        QTRY_VERIFY(!QApplication::activeModalWidget());
        // Either way the main window stays: a cancelled capture asks no exit question.
        QVERIFY(window.isVisible());
        QVERIFY(MessageBox::takeShown().isEmpty());
        QCOMPARE(window.entries().size(), confirm ? 1 : 0);
        if (confirm) {
            // The dialog keeps line breaks as the list stores them.
            QCOMPARE(window.entries()[0][WebText], "Bridge closed\r\nuntil Monday");
            QCOMPARE(window.entries()[0][PageAddress], "https://news.example.test/r");
        }
    }

    void refusedFrame_changesNothing_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("busy");
        const QString valid = QString::fromUtf8(captureJson({"x", "https://news.example.test/r", {}}));
        QTest::newRow("busy window") << valid << true;
        QTest::newRow("javascript address")
            << QString::fromUtf8(captureJson({"x", "javascript:alert(1)", {}})) << false;
        QTest::newRow("not JSON") << QStringLiteral("PAGE START") << false;
    }
    void refusedFrame_changesNothing()
    {
        QFETCH(QString, json);
        QFETCH(bool, busy);
        TestHome home;
        TextingService service(appSettings(), systemClock());
        MainWindowMadeOnDemand mainWindow(service);
        frmList& window = mainWindow.mainWindow();
        window.show();
        QTRY_VERIFY(window.service().serviceTick().isActive());

        RemoteChannel channel([](RemoteCommand) { QFAIL("no command may run"); }, [busy] { return busy; });
        channel.setCaptureRunner([&mainWindow](const BrowserCapture& capture) {
            CaptureArrivingText(mainWindow, capture.text, capture.url);
        });
        QVERIFY(channel.InstallCommandHook(home.runtimeDir() + QStringLiteral("/quillmote/remote")));
        bool opened = false;
        QObject guard;
        whenModal<frmGrab>(&guard, [&opened](frmGrab* dialog) {
            opened = true;
            dialog->cmdCancel()->click();
        });

        QLocalSocket socket;
        sendCapture(channel.socketPath(), json, socket);
        QTRY_VERIFY(socket.bytesAvailable() >= 4);
        QCOMPARE(qFromLittleEndian<quint32>(socket.read(4).constData()), kCaptureRefused);
        // Long enough for the modal watcher to have seen a dialog, had one opened.
        QTest::qWait(300);
        QVERIFY(!opened);
        QVERIFY(window.isVisible());
        QVERIFY(window.entries().isEmpty());
        QVERIFY(MessageBox::takeShown().isEmpty());
    }
};

QTEST_MAIN(TestCaptureArrival)
#include "tst_capture_arrival.moc"
