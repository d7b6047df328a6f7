/*
 * Checks the rules the browser capture decides by, and what it does where no other program's
 * window can be reached. One table gives window instance and class names to
 * platform::isBrowserWindowClass, each with the expected verdict. Another gives a frame id, a
 * window title and the copied source bytes to pageAddressFromCopy, each with the address it should
 * return. The last test runs only on the offscreen platform: it calls the platform hooks and
 * takeBrowserSelection directly, and expects nothing to be found and the clipboard to end empty.
 */
#include "platform/browser_frame.h"
#include "ui/browser_capture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>

// The capture's decisions, and what it does where other programs' windows cannot be reached (offscreen).
class TestBrowserCaptureRules : public QObject
{
    Q_OBJECT

private slots:
    void browserWindowClass_data()
    {
        // Each row gives an X window's instance name, its class name, and whether the pair must
        // count as a browser; the rows with one side empty show that either name alone can decide
        // it.
        QTest::addColumn<QString>("instance");
        QTest::addColumn<QString>("className");
        QTest::addColumn<bool>("browser");
        QTest::newRow("chromium") << "chromium"
                                  << "Chromium" << true;
        // A space and a parenthesised profile after the browser's name still match, whatever the
        // parentheses hold.
        QTest::newRow("chromium with a profile folder") << "chromium (/home/ann/.config/work)"
                                                        << "Chromium" << true;
        QTest::newRow("chromium profile, class only") << ""
                                                      << "chromium (work)" << true;
        QTest::newRow("debian's chromium-browser") << "chromium-browser"
                                                   << "Chromium-browser" << true;
        QTest::newRow("chrome") << "google-chrome"
                                << "Google-chrome" << true;
        QTest::newRow("chrome beta") << "google-chrome-beta"
                                     << "Google-chrome-beta" << true;
        // The instance names no browser here, so a match must come from the class.
        QTest::newRow("chrome web app, class names it") << "crx_abcdef"
                                                        << "Google-chrome" << true;
        QTest::newRow("brave") << "brave-browser"
                               << "Brave-browser" << true;
        QTest::newRow("edge") << "microsoft-edge"
                              << "Microsoft-edge" << true;
        QTest::newRow("edge dev") << "microsoft-edge-dev"
                                  << "Microsoft-edge-dev" << true;
        QTest::newRow("vivaldi") << "vivaldi-stable"
                                 << "Vivaldi-stable" << true;
        QTest::newRow("opera") << "opera"
                               << "Opera" << true;
        QTest::newRow("firefox") << "Navigator"
                                 << "firefox" << true;
        QTest::newRow("firefox esr") << "Navigator"
                                     << "firefox-esr" << true;
        QTest::newRow("firefox, class only") << ""
                                             << "Firefox" << true;
        QTest::newRow("firefox developer edition") << "Navigator"
                                                   << "firefoxdeveloperedition" << true;
        QTest::newRow("librewolf") << "Navigator"
                                   << "LibreWolf" << true;
        // Names are compared without regard to letter case.
        QTest::newRow("upper case") << "CHROMIUM"
                                    << "" << true;
        QTest::newRow("terminal") << "xterm"
                                  << "XTerm" << false;
        QTest::newRow("mail program") << "Mail"
                                      << "thunderbird" << false;
        // The whole name must be a browser's: a longer name that begins with one, or one that
        // contains one, does not count.
        QTest::newRow("name only begins like a browser") << "chromiumish"
                                                         << "Chromiumish" << false;
        QTest::newRow("browser name inside another") << "my-firefox"
                                                     << "Not-chrome" << false;
        // The parenthesised suffix is accepted only when the name before it is a browser's.
        QTest::newRow("profile suffix without a browser") << "xterm (chromium)"
                                                          << "XTerm" << false;
        QTest::newRow("no class at all") << ""
                                         << "" << false;
    }
    void browserWindowClass()
    {
        QFETCH(QString, instance);
        QFETCH(QString, className);
        QFETCH(bool, browser);
        QCOMPARE(platform::isBrowserWindowClass(instance, className), browser);
    }

    void pageAddressFromCopy_data()
    {
        // A frame id of zero means no browser frame was found; the expected address is empty
        // whenever the copy must be ignored.
        QTest::addColumn<quintptr>("frameId");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QByteArray>("sourceUrl");
        QTest::addColumn<QString>("address");
        // Percent escapes, the query and the fragment are all kept: the expected address is these
        // same bytes taken as text.
        const QByteArray url = "http://127.0.0.1:8080/wetter?stadt=Z%C3%BCrich&tag=1#heute";
        QTest::newRow("browser page") << quintptr(42) << "Wetter - Chromium" << url << QString::fromUtf8(url);
        QTest::newRow("no browser frame") << quintptr(0) << "Wetter - Chromium" << url << "";
        QTest::newRow("empty title") << quintptr(42) << "" << url << "";
        // A title containing "Outlook" with exactly this capitalisation yields no address, even
        // inside a longer word; the next two rows show that other capitalisations are let through.
        QTest::newRow("Outlook in the title") << quintptr(42) << "Mail - Outlook - Chromium" << url << "";
        QTest::newRow("Outlook inside a word") << quintptr(42) << "MyOutlookFolder - Chromium" << url << "";
        QTest::newRow("outlook in small letters")
            << quintptr(42) << "outlook tips - Chromium" << url << QString::fromUtf8(url);
        QTest::newRow("OUTLOOK in capitals")
            << quintptr(42) << "OUTLOOK - Chromium" << url << QString::fromUtf8(url);
        // Without copied source bytes there is no address, even for a browser page.
        QTest::newRow("copy without an address") << quintptr(42) << "Wetter - Chromium" << QByteArray() << "";
        // The copied bytes must be read as UTF-8.
        QTest::newRow("utf-8 address") << quintptr(42) << "Seite - Chromium"
                                       << QByteArray("file:///home/ann/Pr\xc3\xbc"
                                                     "fung.html")
                                       << QString::fromUtf8("file:///home/ann/Prüfung.html");
    }
    void pageAddressFromCopy()
    {
        QFETCH(quintptr, frameId);
        QFETCH(QString, title);
        QFETCH(QByteArray, sourceUrl);
        QFETCH(QString, address);
        QCOMPARE(::pageAddressFromCopy(platform::BrowserFrame{frameId, title}, sourceUrl), address);
    }

    void offscreen_findsNoBrowserAndClearsTheClipboard()
    {
        // On other platforms real windows could be focused, so the expectations below hold only
        // offscreen.
        if (QGuiApplication::platformName() != QLatin1String("offscreen"))
            QSKIP("checks the platform without other programs' windows");
        QClipboard* clipboard = QGuiApplication::clipboard();
        // Text is placed on the clipboard first, so the final check shows that
        // takeBrowserSelection empties it, not that it was empty all along.
        clipboard->setText(QStringLiteral("copied earlier"));
        QCOMPARE(clipboard->text(), QStringLiteral("copied earlier"));

        QVERIFY(!platform::focusedBrowserFrame());
        // Offscreen, sending the copy keystroke must report failure.
        QVERIFY(!platform::sendCopyKeystroke());
        const CapturedSelection captured = takeBrowserSelection();
        QVERIFY(captured.text.isEmpty());
        QVERIFY(captured.pageAddress.isEmpty());
        QVERIFY(clipboard->text().isEmpty());
    }
};

// QTEST_MAIN supplies main and creates the application whose platform name the offscreen test
// checks.
QTEST_MAIN(TestBrowserCaptureRules)
#include "tst_browser_capture_rules.moc"
