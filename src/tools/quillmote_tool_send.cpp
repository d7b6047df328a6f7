// quillmote-tool-send --script FILE --message TEXT: one real forwarding through the embedded browser,
// offscreen, with the user's settings; prints the result text. quillmote-tool send hands over to it; it is an
// executable of its own so that quillmote-tool's other commands never load the window libraries.

#include "common/clock.h"
#include "common/run_state.h"
#include "common/settings.h"
#include "forwarding/script_interpreter.h"
#include "tools/tool_command.h"
#include "ui/browser/browser_host.h"
#include "ui/browser/browser_supervision.h"
#include "ui/browser/key_sender.h"
#include "ui/browser/window_forwarding.h"

#include <QApplication>
#include <QLocale>
#include <QTimer>
#include <QWidget>

#include <unistd.h>

namespace {

// The part of the main window that a forwarding needs, without the entry list, the tool bar, the tray icon
// and the service: a browser area in a window nobody sees, a status text and a page timer.
class SendWindow final : public ForwardingWindow
{
public:
    SendWindow()
    {
        m_window.resize(1000, 700);
        m_area = new QWidget(&m_window);
        m_area->setGeometry(0, 0, 1000, 700);
        m_browser = new BrowserHost(m_area, &m_window);
        m_keys = new KeySender(*m_browser, &m_window);
        m_pageTimer.setInterval(1000);
        new BrowserSupervision(*m_browser, m_pageTimer, m_watch, &m_window);
        m_window.show();
    }

    BrowserHost& browser() { return *m_browser; }
    KeySender& keys() { return *m_keys; }

    QString statusText() const override { return m_status; }
    void setStatusText(const QString& text) override { m_status = text; }
    void setProgress(int) override {}
    void setEntryButtonsEnabled(bool) override {}
    bool isMinimized() const override { return false; }
    void showNormal() override {}
    void showMinimized() override {}
    void showNormalCaption() override {}
    void showSendingArea() override { m_area->raise(); }
    void stopSendingTimers() override {}
    void showEntryList() override {}
    void setPageTimerRunning(bool running) override
    {
        if (running)
            m_pageTimer.start();
        else
            m_pageTimer.stop();
    }
    void stopServiceTick() override {}
    PageWatch& pageWatch() override { return m_watch; }
    void setEntryField(int, int, const QString&) override {}

    QTimer m_pageTimer;

private:
    QWidget m_window;
    QWidget* m_area = nullptr;
    BrowserHost* m_browser = nullptr;
    KeySender* m_keys = nullptr;
    PageWatch m_watch;
    QString m_status;
};

int usage()
{
    writeErr(QStringLiteral("usage: quillmote-tool send --script FILE --message TEXT [--message TEXT ...] "
                            "[--settings FILE] [--timing]\n"));
    return 2;
}

// Prints one result line per message. With --timing, a line on stderr per message tells where the time went:
// the whole forwarding, the waits the script asks for, the rest, and the typing speed.
int runSend(const QStringList& args)
{
    QString script;
    QString settingsFile = SettingsStore::defaultPath();
    QStringList messages;
    bool timing = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (arg == u"--timing") {
            timing = true;
            continue;
        }
        if (i + 1 >= args.size())
            return usage();
        if (arg == u"--script")
            script = args[++i];
        else if (arg == u"--message")
            messages.append(args[++i]);
        else if (arg == u"--settings")
            settingsFile = args[++i];
        else
            return usage();
    }
    if (script.isEmpty() || messages.isEmpty())
        return usage();

    SettingsStore store(settingsFile);
    Settings settings;
    LoadSettings(settings, store, systemClock(), QLocale::system());

    SendWindow window;
    BrowserForwarding browser(window.browser(), window.keys());
    RunState run;
    window.browser().setRunState(&run);
    ScriptInterpreter interpreter(window, browser, systemClock(), settings, run);
    bool allSent = true;
    for (const QString& message : std::as_const(messages)) {
        const QString result = interpreter.ForwardMessage(script, message);
        writeOut(result + u'\n');
        std::fflush(stdout);
        allSent = allSent && result == ScriptInterpreter::succeeded();
        if (timing) {
            const ForwardTimings& t = interpreter.lastTimings();
            const double perSecond = t.typingMs > 0 ? 1000.0 * t.typedCharacters / double(t.typingMs) : 0.0;
            writeErr(
                QStringLiteral("timing total_ms=%1 mandated_waits=%2 mandated_wait_ms=%3 beyond_waits_ms=%4 "
                               "typed_characters=%5 typing_ms=%6 characters_per_second=%7\n")
                    .arg(t.totalMs)
                    .arg(t.mandatedWaits)
                    .arg(t.mandatedWaitMs)
                    .arg(t.totalMs - t.mandatedWaitMs)
                    .arg(t.typedCharacters)
                    .arg(t.typingMs)
                    .arg(perSecond, 0, 'f', 0));
        }
    }
    return allSent ? 0 : 1;
}

// The windows are never shown to anyone: offscreen, drawn in software. The embedded browser's sandbox cannot
// run as root.
void prepareWindows()
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", "none");
    if (!qEnvironmentVariableIsSet("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");
    if (::geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

} // namespace

int main(int argc, char* argv[])
{
    prepareWindows();
    QApplication app(argc, argv);
    return runSend(QCoreApplication::arguments().mid(1));
}
