/*
 * Tests reading the selection out of another client's focused window under X11. A FakeBrowser
 * process opens a window with a given instance, class and title, and offers text and a source
 * address. The tests check which focused windows focusedBrowserFrame accepts as browsers, what
 * takeBrowserSelection returns as text and page address, and that the clipboard is left empty when
 * nothing is highlighted. cleanup clears the active-window hint after each test, so a hint left by
 * one row cannot steer the next.
 */
#include "platform/browser_frame.h"
#include "platform/native_windows.h"
#include "support/fake_browser_process.h"
#include "support/x11_client.h"
#include "ui/browser_capture.h"

#include <QClipboard>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QMimeData>
#include <QProcess>
#include <QTest>

#include <optional>

namespace {

// text is left out only when it is null, so QString() means no highlighted text at all, while an
// empty string is still passed. The address and the origin are left out when empty.
QStringList browserArguments(const QString& instance, const QString& className, const QString& title,
                             const QString& text, const QString& sourceUrl, const QString& mozOrigin)
{
    QStringList arguments{QStringLiteral("--instance"), instance, QStringLiteral("--class"), className,
                          QStringLiteral("--title"),    title};
    if (!text.isNull())
        arguments << QStringLiteral("--text") << text;
    if (!sourceUrl.isEmpty())
        arguments << QStringLiteral("--source-url") << sourceUrl;
    if (!mozOrigin.isEmpty())
        arguments << QStringLiteral("--moz-origin") << mozOrigin;
    return arguments;
}

// The instance and class used for windows that must count as a browser.
constexpr char kChromium[] = "chromium";
constexpr char kChromiumClass[] = "Chromium";

} // namespace

// Copying the selection out of another program's window: needs a real X server (./test.sh runs it under Xvfb)
// and runs with no window manager, so the input focus alone says which window is in front.
class TestBrowserCapture : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (!platform::canListNativeWindows())
            QSKIP("no X11 display");
    }

    void cleanup()
    {
        X11Client other;
        other.setActiveWindowHint(0);
    }

    void copy_textAndAddressArrive_data()
    {
        QTest::addColumn<QString>("instance");
        QTest::addColumn<QString>("className");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("sourceUrl");
        QTest::addColumn<QString>("mozOrigin");
        QTest::addColumn<bool>("browser");
        QTest::addColumn<QString>("address");

        // Non-ASCII text with a line break, and an address with an encoded query and a fragment,
        // so both must arrive byte for byte.
        const QString text = QString::fromUtf8("Prüfung 25 °C — Zürich\nMorgen: 27 °C");
        const QString url = QStringLiteral("http://127.0.0.1:8080/wetter/heute?stadt=Z%C3%BCrich&tag=1#morgen");
        QTest::newRow("chromium: text and address")
            << "chromium"
            << "Chromium" << QString::fromUtf8("Wetter in Zürich - Chromium") << text << url << "" << true
            << url;
        QTest::newRow("chromium with a profile folder")
            << "chromium (/tmp/profile)"
            << "Chromium"
            << "Wetter - Chromium" << text << url << "" << true << url;
        QTest::newRow("chrome") << "google-chrome"
                                << "Google-chrome"
                                << "Wetter - Google Chrome" << text << url << "" << true << url;
        // Only an origin is offered, and the expected address is empty, so an origin alone must
        // not become the page address.
        QTest::newRow("firefox offers only the origin")
            << "Navigator"
            << "firefox-esr" << QString::fromUtf8("Wetter — Mozilla Firefox") << text << ""
            << "http://127.0.0.1:8080" << true << "";
        // 'Outlook' with a capital O expects no address, while lower-case 'outlook' keeps it, so
        // the title check is case-sensitive.
        QTest::newRow("Outlook mail page: no address")
            << "chromium"
            << "Chromium"
            << "Mail - Outlook - Chromium" << text << url << "" << true << "";
        QTest::newRow("outlook in small letters: address")
            << "chromium"
            << "Chromium"
            << "outlook tips - Chromium" << text << url << "" << true << url;
        QTest::newRow("not a browser: no keystroke, nothing")
            << "xterm"
            << "XTerm"
            << "ann@host: ~" << text << url << "" << false << "";
    }
    void copy_textAndAddressArrive()
    {
        QFETCH(QString, instance);
        QFETCH(QString, className);
        QFETCH(QString, title);
        QFETCH(QString, text);
        QFETCH(QString, sourceUrl);
        QFETCH(QString, mozOrigin);
        QFETCH(bool, browser);
        QFETCH(QString, address);

        FakeBrowser page(browserArguments(instance, className, title, text, sourceUrl, mozOrigin));
        // A zero id means the window never got the focus.
        const quintptr window = page.waitUntilFocused();
        QVERIFY(window);

        const platform::BrowserFrame frame = platform::focusedBrowserFrame();
        // For a window that is not a browser, the frame is empty: id 0 and a null title.
        QCOMPARE(frame.id, browser ? window : quintptr(0));
        QCOMPARE(frame.title, browser ? title : QString());

        const CapturedSelection captured = takeBrowserSelection();
        // A window that is not a browser gets no Ctrl+C at all: in a terminal it would interrupt a program.
        QCOMPARE(captured.text, browser ? text : QString());
        QCOMPARE(captured.pageAddress, address);
        // The page must report a copy within 2 s when it is a browser, and none within 500 ms
        // otherwise.
        QCOMPARE(page.copies(browser ? 2000 : 500), browser);
    }

    void nothingHighlighted_emptyTextAndClipboardCleared_data()
    {
        QTest::addColumn<bool>("heldByOtherProgram");
        QTest::newRow("clipboard held by another program") << true;
        QTest::newRow("clipboard held by this program") << false;
    }
    void nothingHighlighted_emptyTextAndClipboardCleared()
    {
        QFETCH(bool, heldByOtherProgram);
        QClipboard* clipboard = QGuiApplication::clipboard();
        const QString earlier = QStringLiteral("copied earlier");
        // holder keeps the other program alive until the test ends, so it still runs when the
        // capture from the page happens.
        std::optional<FakeBrowser> holder;
        if (heldByOtherProgram) {
            holder.emplace(browserArguments(QStringLiteral("Navigator"), QStringLiteral("firefox-esr"),
                                            QStringLiteral("Notes — Mozilla Firefox"), earlier, QString(),
                                            QString()));
            QVERIFY(holder->waitUntilFocused());
            QCOMPARE(takeBrowserSelection().text, earlier);
        } else {
            clipboard->setText(earlier);
        }
        // Either way, the clipboard holds the earlier text before the capture.
        QCOMPARE(clipboard->text(), earlier);

        // The null text means the page offers nothing highlighted.
        FakeBrowser page(browserArguments(kChromium, kChromiumClass, QStringLiteral("Wetter - Chromium"),
                                          QString(), QStringLiteral("http://127.0.0.1:8080/wetter"),
                                          QString()));
        QVERIFY(page.waitUntilFocused());
        QVERIFY(platform::focusedBrowserFrame());
        const CapturedSelection captured = takeBrowserSelection();
        QVERIFY(captured.text.isEmpty());
        QVERIFY(captured.pageAddress.isEmpty());
        // The holder is still running: the clipboard is empty because the capture cleared it.
        QVERIFY(clipboard->text().isEmpty());
        // The clipboard must offer no formats at all, not just an empty text.
        QVERIFY(clipboard->mimeData()->formats().isEmpty());
    }

    void focusedBrowserFrame_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<bool>("found");
        QTest::newRow("focus on a browser window") << "top" << true;
        QTest::newRow("focus inside a browser window") << "child" << true;
        QTest::newRow("client framed by a window manager") << "framed" << true;
        QTest::newRow("focus on another program") << "other" << false;
        QTest::newRow("active window named by a window manager") << "hint" << true;
        QTest::newRow("named active window not shown") << "hint-unmapped" << false;
    }
    void focusedBrowserFrame()
    {
        QFETCH(QString, layout);
        QFETCH(bool, found);
        X11Client other;
        QVERIFY(other.ok());
        const QString title = QString::fromUtf8("Prüfung - Chromium");
        X11Client::XWindow outer = 0;
        X11Client::XWindow browser = 0;
        X11Client::XWindow focus = 0;
        if (layout == QLatin1String("framed")) {
            // A reparenting window manager's frame carries no class; the client inside carries WM_STATE.
            outer = other.createWindow(QString(), true);
            browser = other.createWindow(title, true, outer, true);
            other.markAsManaged(browser);
            // The focus lands on an unnamed window inside the client, so the search must climb
            // from the focus up to the client.
            focus = other.createWindow(QString(), true, browser);
        } else {
            // Only the hint-unmapped layout leaves the browser unmapped.
            browser = other.createWindow(title, layout != QLatin1String("hint-unmapped"), 0, true);
            outer = browser;
            focus = layout == QLatin1String("child") ? other.createWindow(QString(), true, browser) : browser;
        }
        other.setClass(browser, kChromium, kChromiumClass);
        X11Client::XWindow terminal = 0;
        // In the other and hint layouts the focus goes to a terminal; the browser can then be
        // found only through the hint, and only while it is mapped.
        if (layout == QLatin1String("other") || layout.startsWith(QLatin1String("hint"))) {
            terminal = other.createWindow(QStringLiteral("ann@host: ~"), true);
            other.setClass(terminal, "xterm", "XTerm");
            focus = terminal;
        }
        if (layout.startsWith(QLatin1String("hint")))
            other.setActiveWindowHint(browser);
        other.setInputFocus(focus);

        const platform::BrowserFrame frame = platform::focusedBrowserFrame();
        QCOMPARE(frame.id, found ? quintptr(browser) : quintptr(0));
        QCOMPARE(frame.title, found ? title : QString());

        // Cleared here as well as in cleanup, before the windows are destroyed.
        other.setActiveWindowHint(0);
        if (terminal)
            other.destroy(terminal);
        // Destroying outer also destroys its subwindows; outside the framed layout, outer is the
        // browser window itself.
        other.destroy(outer);
    }
};

QTEST_MAIN(TestBrowserCapture)
#include "tst_browser_capture.moc"
