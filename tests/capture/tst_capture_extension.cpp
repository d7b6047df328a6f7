// The "Watch with Quillmote" extension in real browsers: Chromium and Firefox ESR load extension/ into a
// fresh profile, show a local page whose script highlights a passage, and get the extension's shortcut
// (Alt+Shift+Q), or a right click on the passage and its menu item, from XTest. The extension sends the passage
// and the page's address to quillmote-capture-host (registered by quillmote-tool install-capture-host), which
// hands them to this test standing in for the running program: its own texting service, main window and command
// socket, as the program wires them. The Retrieval Settings dialog must open with the passage and the whole
// address.
//
// Needs the X display (./test.sh runs the tests under Xvfb, without a window manager) and the browsers, which
// scripts/install-deps --tests installs; a missing browser skips its test. With QUILLMOTE_SCREENSHOT_DIR set,
// the screen with the dialog open is saved there as capture-<browser>.png.

#include "common/settings.h"
#include "remote/remote_channel.h"
#include "support/page_server.h"
#include "support/test_home.h"
#include "support/test_program.h"
#include "support/tool_run.h"
#include "support/x11_client.h"
#include "ui/capture_selection.h"
#include "ui/frm_grab.h"
#include "ui/frm_list.h"
#include "ui/message_box.h"
#include "ui/remote_busy.h"
#include "ui/window_utils.h"

#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>

#include <X11/keysym.h>
#include <unistd.h>

namespace {

// Bounds for a loaded two-core machine; a browser that needs longer has failed.
constexpr int kWindowDeadline = 120000;
constexpr int kDialogDeadline = 120000;
// The shortcut (or the menu item) is used again while no dialog has opened: the extension may not have been
// ready.
constexpr int kPressInterval = 5000;

const QString kPageTitle = QStringLiteral("Quillmote capture page");
const QString kPassage = QStringLiteral("Brücke gesperrt bis Montag — 7 Uhr");

// The page highlights the passage once it has loaded, then says so in its title (and so the window's), with
// the passage's middle on the screen (the browser's bars are all above the page).
QByteArray capturePage()
{
    return QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>%1</title></head>"
                          "<body style=\"font: 28px sans-serif; margin: 40px\"><h1>River news</h1>"
                          "<p>Before the bridge. <span id=\"watch\">%2</span> After it.</p><script>"
                          "window.addEventListener('load', () => {"
                          " const range = document.createRange();"
                          " range.selectNodeContents(document.getElementById('watch'));"
                          " const selection = window.getSelection();"
                          " selection.removeAllRanges(); selection.addRange(range);"
                          " const box = range.getBoundingClientRect();"
                          " const x = window.screenX + (window.outerWidth - window.innerWidth) / 2"
                          "           + box.left + box.width / 2;"
                          " const y = window.screenY + window.outerHeight - window.innerHeight"
                          "           + box.top + box.height / 2;"
                          " document.title = '%1: highlighted at ' + Math.round(x) + ',' + Math.round(y); });"
                          "</script></body></html>")
        .arg(kPageTitle, kPassage)
        .toUtf8();
}

// A browser in its own process group, ended with all its processes in every path.
class BrowserProcess
{
public:
    ~BrowserProcess() { stop(); }

    bool start(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment,
               const QString& logFile)
    {
        m_process.setChildProcessModifier([] { ::setpgid(0, 0); });
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.setStandardOutputFile(logFile);
        m_logFile = logFile;
        m_process.start(program, arguments);
        if (!m_process.waitForStarted(30000))
            return false;
        m_group = m_process.processId();
        return true;
    }

    void stop()
    {
        if (m_group <= 0)
            return;
        ::kill(-m_group, SIGTERM);
        if (!QTest::qWaitFor([this] { return m_process.state() == QProcess::NotRunning; }, 10000))
            m_process.kill();
        m_process.waitForFinished(10000);
        // What the browser started and left behind in its group goes too.
        ::kill(-m_group, SIGKILL);
        m_group = 0;
    }

    bool running() const { return m_process.state() == QProcess::Running; }
    QString log() const
    {
        QFile file(m_logFile);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll().right(4000)) : QString();
    }

private:
    QProcess m_process;
    qint64 m_group = 0;
    QString m_logFile;
};

// What the Retrieval Settings dialog showed when it opened.
struct OpenedDialog
{
    bool opened = false;
    int mode = -1;
    QString text;
    QString address;
};

} // namespace

class TestCaptureExtension : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestHome> m_home;
    QTemporaryDir m_dir;
    PageServer m_pages;
    QString m_pageAddress;

    QString homeDir() const { return m_dir.path() + QStringLiteral("/home"); }

    // The browser's environment: its own home and the program's runtime folder (the test's), where the
    // capture host finds the command socket. No quillmote is ever started from a test.
    QProcessEnvironment browserEnvironment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), homeDir());
        environment.insert(QStringLiteral("QUILLMOTE_CAPTURE_PROGRAM"),
                           QStringLiteral("/nonexistent/quillmote"));
        environment.remove(QStringLiteral("QUILLMOTE_CAPTURE_SOCKET"));
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        return environment;
    }

    // quillmote-tool install-capture-host, as a user runs it, with the test's home and configuration folder.
    void installCaptureHost()
    {
        QProcessEnvironment environment = browserEnvironment();
        const ToolRun run =
            runProgram(qEnvironmentVariable("QUILLMOTE_BIN_DIR") + QStringLiteral("/quillmote-tool"),
                       {QStringLiteral("install-capture-host")}, {}, environment);
        QVERIFY2(run.exitCode == 0, run.err.constData());
    }

    // In the started browser's window the page highlights its passage; the shortcut is pressed (or, with
    // `menu`, "Watch with Quillmote" chosen from the passage's context menu) until the dialog opens (the
    // extension may still be loading at first); the dialog must show the passage and the whole address, and
    // the entry confirmed there joins the list. The screenshot is of the shortcut's capture.
    void capture(BrowserProcess& browser, const QString& name, bool menu)
    {
        OpenedDialog seen;
        TextingService service(appSettings(), systemClock());
        MainWindowMadeOnDemand mainWindow(service);
        frmList& window = mainWindow.mainWindow();
        // Below the browser's window rather than over it.
        window.setGeometry(0, 690, 1280, 300);
        window.show();
        QTRY_VERIFY(window.service().serviceTick().isActive());

        // Wired as the program wires its channel.
        RemoteChannel channel([](RemoteCommand) {}, IsDialogOpen);
        channel.setCaptureRunner([&mainWindow](const BrowserCapture& capture) {
            CaptureArrivingText(mainWindow, capture.text, capture.url);
        });
        QVERIFY(channel.InstallCommandHook());

        // The first dialog is looked at and confirmed. A later one comes from a press that was repeated while
        // the first capture was on its way; it is cancelled.
        QTimer watcher;
        bool acting = false;
        connect(&watcher, &QTimer::timeout, &watcher, [&seen, &name, &acting, menu] {
            auto* dialog = qobject_cast<frmGrab*>(QApplication::activeModalWidget());
            if (acting || !dialog || !dialog->isVisible())
                return;
            acting = true;
            if (seen.opened) {
                dialog->cmdCancel()->click();
                acting = false;
                return;
            }
            seen = {true, int(dialog->mode()), dialog->txtWebText()->toPlainText(),
                    dialog->txtPageAddress()->text()};
            // The start of the address in view, for the screenshot; painted, and the browser's window too.
            dialog->txtPageAddress()->setCursorPosition(0);
            QTest::qWait(1500);
            const QString folder = qEnvironmentVariable("QUILLMOTE_SCREENSHOT_DIR");
            if (!folder.isEmpty() && !menu)
                QGuiApplication::primaryScreen()->grabWindow(0).save(
                    folder + QStringLiteral("/capture-%1.png").arg(name));
            dialog->cboCycle()->setCurrentIndex(6);
            dialog->cmdOK()->click();
            acting = false;
        });
        watcher.start(50);

        // The browser's window, once the page has highlighted its passage.
        X11Client x11;
        QVERIFY(x11.ok());
        FoundWindow browserWindow;
        const bool shown = QTest::qWaitFor(
            [&] {
                browserWindow = FindWindowByPattern(
                    nullptr, u'*' + kPageTitle + QStringLiteral(": highlighted at *"), QStringLiteral("*"));
                return browserWindow.nativeId != 0 || !browser.running();
            },
            kWindowDeadline);
        QVERIFY2(shown && browserWindow.nativeId != 0,
                 qPrintable(name + QStringLiteral(" showed no page:\n") + browser.log()));
        const QRegularExpressionMatch where =
            QRegularExpression(QStringLiteral("highlighted at (\\d+),(\\d+)")).match(browserWindow.title);
        QVERIFY2(where.hasMatch(), qPrintable(browserWindow.title));
        const int passageX = where.captured(1).toInt();
        const int passageY = where.captured(2).toInt();

        const QDeadlineTimer deadline(kDialogDeadline);
        while (!seen.opened && !deadline.hasExpired() && browser.running()) {
            if (!QApplication::activeModalWidget()) {
                // Keys that arrive before the browser has taken in its focus may not count as pressed in its
                // window (Chromium then runs the command without access to the page).
                x11.setInputFocus(browserWindow.nativeId);
                QTest::qWait(2000);
                if (menu) {
                    // A menu left open by an earlier try closes first. The item is the menu's only one that
                    // starts with W, which both browsers' menus take as its key.
                    x11.pressKeys(browserWindow.nativeId, {XK_Escape});
                    x11.clickRight(passageX, passageY);
                    QTest::qWait(2000);
                    x11.pressKeys(browserWindow.nativeId, {XK_w});
                    qInfo() << "chose Watch with Quillmote from the menu in" << name;
                } else {
                    x11.pressKeys(browserWindow.nativeId, {XK_Alt_L, XK_Shift_L, XK_q});
                    qInfo() << "pressed Alt+Shift+Q in" << name;
                }
            }
            (void)QTest::qWaitFor([&seen] { return seen.opened; }, kPressInterval);
        }
        QVERIFY2(seen.opened, qPrintable(name + QStringLiteral(" opened no dialog:\n") + browser.log()));
        QCOMPARE(seen.mode, int(RetrievalDialogMode::FreshCapture));
        QCOMPARE(seen.text, kPassage);
        QCOMPARE(seen.address, m_pageAddress);
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), 10000);
        QCOMPARE(window.entries().size(), 1);
        QCOMPARE(window.entries()[0][WebText], kPassage);
        QCOMPARE(window.entries()[0][PageAddress], m_pageAddress);
        QVERIFY(MessageBox::takeShown().isEmpty());
    }

    static void addWays()
    {
        QTest::addColumn<bool>("menu");
        QTest::newRow("shortcut") << false;
        QTest::newRow("context menu") << true;
    }

private slots:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != u"xcb")
            QSKIP("needs an X display: the browsers and the shortcut's keys are on it");
        QVERIFY(m_dir.isValid());
        const QString error = m_pages.start();
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // The whole address: path, query and the fragment, which only the browser knows.
        m_pageAddress = m_pages.http(QStringLiteral("/html?from=capture-test&body=")) +
                        QString::fromLatin1(capturePage().toPercentEncoding()) + QStringLiteral("#latest");
    }

    void init()
    {
        MessageBox::reset();
        m_home = std::make_unique<TestHome>();
        // The first activation of the main window would otherwise open the setup wizard.
        appSettings().ShowWizard = QStringLiteral("1");
        QDir(homeDir()).removeRecursively();
        QVERIFY(QDir().mkpath(homeDir()));
    }

    void cleanup() { m_home.reset(); }

    void chromium_opensTheDialogWithTheWholeAddress_data() { addWays(); }
    void chromium_opensTheDialogWithTheWholeAddress()
    {
        QFETCH(bool, menu);
        const QString chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
        if (chromium.isEmpty())
            QSKIP("chromium is not installed (scripts/install-deps --tests installs it)");
        installCaptureHost();
        // The tool registered the host with Chromium's user data folder under the configuration folder, the
        // one this profile uses.
        const QString profile = qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/chromium");
        QVERIFY(QFile::exists(profile + QStringLiteral("/NativeMessagingHosts/app.quillmote.capture.json")));

        QStringList arguments{
            QStringLiteral("--user-data-dir=") + profile,
            QStringLiteral("--load-extension=") + qEnvironmentVariable("QUILLMOTE_SOURCE_DIR") +
                QStringLiteral("/extension"),
            // Chromium's own builds honour --load-extension; Chrome's no longer do without this.
            QStringLiteral("--disable-features=DisableLoadExtensionCommandLineSwitch"),
            QStringLiteral("--no-first-run"), QStringLiteral("--no-default-browser-check"),
            QStringLiteral("--disable-background-networking"), QStringLiteral("--disable-component-update"),
            QStringLiteral("--disable-sync"), QStringLiteral("--password-store=basic"),
            QStringLiteral("--window-position=0,0"), QStringLiteral("--window-size=1280,660"),
            // No warning bar about --no-sandbox over the page.
            QStringLiteral("--test-type"), m_pageAddress};
        // Chromium refuses to run as root with its sandbox.
        if (::geteuid() == 0)
            arguments.prepend(QStringLiteral("--no-sandbox"));
        BrowserProcess browser;
        QVERIFY(browser.start(chromium, arguments, browserEnvironment(), m_dir.path() + "/chromium.log"));

        capture(browser, QStringLiteral("chromium"), menu);
    }

    void firefoxEsr_opensTheDialogWithTheWholeAddress_data() { addWays(); }
    void firefoxEsr_opensTheDialogWithTheWholeAddress()
    {
        QFETCH(bool, menu);
        // Only ESR (and developer builds) take an unsigned extension from the profile.
        const QString firefox = QStandardPaths::findExecutable(QStringLiteral("firefox-esr"));
        if (firefox.isEmpty())
            QSKIP("firefox-esr is not installed (scripts/install-deps --tests installs it)");
        installCaptureHost();
        QVERIFY(QFile::exists(homeDir() +
                              QStringLiteral("/.mozilla/native-messaging-hosts/app.quillmote.capture.json")));

        // The extension packed as Firefox installs it from a profile: extensions/<its id>.xpi.
        const QString profile = m_dir.path() + QStringLiteral("/firefox-profile");
        QDir(profile).removeRecursively();
        QVERIFY(QDir().mkpath(profile + QStringLiteral("/extensions")));
        QProcess zip;
        zip.setWorkingDirectory(qEnvironmentVariable("QUILLMOTE_SOURCE_DIR") + QStringLiteral("/extension"));
        zip.start(QStringLiteral("python3"),
                  {QStringLiteral("-m"), QStringLiteral("zipfile"), QStringLiteral("-c"),
                   profile + QStringLiteral("/extensions/capture@quillmote.app.xpi"),
                   QStringLiteral("manifest.json"), QStringLiteral("background.js"),
                   QStringLiteral("icon.png")});
        QVERIFY(zip.waitForFinished(60000));
        QCOMPARE(zip.exitCode(), 0);
        QFile prefs(profile + QStringLiteral("/user.js"));
        QVERIFY(prefs.open(QIODevice::WriteOnly));
        prefs.write("user_pref(\"xpinstall.signatures.required\", false);\n"
                    "user_pref(\"extensions.autoDisableScopes\", 0);\n"
                    "user_pref(\"extensions.enabledScopes\", 15);\n"
                    "user_pref(\"browser.shell.checkDefaultBrowser\", false);\n"
                    "user_pref(\"browser.startup.homepage_override.mstone\", \"ignore\");\n"
                    "user_pref(\"startup.homepage_welcome_url\", \"\");\n"
                    "user_pref(\"startup.homepage_welcome_url.additional\", \"\");\n"
                    "user_pref(\"browser.aboutwelcome.enabled\", false);\n"
                    "user_pref(\"datareporting.policy.dataSubmissionEnabled\", false);\n"
                    "user_pref(\"toolkit.telemetry.reportingpolicy.firstRun\", false);\n"
                    "user_pref(\"app.update.enabled\", false);\n");
        prefs.close();

        BrowserProcess browser;
        QVERIFY(browser.start(firefox,
                              {QStringLiteral("--no-remote"), QStringLiteral("--profile"), profile,
                               QStringLiteral("--width"), QStringLiteral("1280"), QStringLiteral("--height"),
                               QStringLiteral("660"), m_pageAddress},
                              browserEnvironment(), m_dir.path() + "/firefox.log"));

        capture(browser, QStringLiteral("firefox"), menu);
    }
};

QTEST_MAIN(TestCaptureExtension)
#include "tst_capture_extension.moc"
