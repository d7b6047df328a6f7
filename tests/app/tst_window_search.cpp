/*
 * Checks FindWindowByPattern and ActivateWindowByTitle against windows that belong to a separate
 * X11 connection, so the search has to go through the X server and not through Qt's own widgets.
 * Each test creates windows through X11Client, checks what the search returns, and destroys the
 * windows again. initTestCase skips the whole class when no display can be listed.
 */
#include "platform/native_windows.h"
#include "support/x11_client.h"
#include "ui/window_utils.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTest>

// The window search against other clients' windows: needs a real X server (./test.sh runs it under Xvfb).
class TestWindowSearch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (!platform::canListNativeWindows())
            QSKIP("no X11 display");
    }

    void foreignWindows_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("mapped");
        QTest::addColumn<bool>("utf8");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<bool>("found");
        QTest::newRow("hidden window") << "Status: Stopped" << false << false << "*Status: Stopped*" << true;
        QTest::newRow("shown window") << "Page - Status: Stopped - Browser" << true << false
                                      << "*Status: Stopped*" << true;
        QTest::newRow("utf-8 title") << QString::fromUtf8("Zürich — Status: Monitoring...") << false << true
                                     << "*Status: Monitoring*" << true;
        QTest::newRow("lower case does not match")
            << "status: stopped" << false << false << "*Status: Stopped*" << false;
        QTest::newRow("exact title") << "Time Selector" << false << false << "Time Selector" << true;
        QTest::newRow("exact needs the whole title")
            << "Time Selector (2)" << false << false << "Time Selector" << false;
    }
    void foreignWindows()
    {
        QFETCH(QString, title);
        QFETCH(bool, mapped);
        QFETCH(bool, utf8);
        QFETCH(QString, pattern);
        QFETCH(bool, found);
        X11Client other;
        QVERIFY(other.ok());
        // The row flags choose whether the window is mapped and whether its title is set as UTF-8;
        // unmapped windows must be found too.
        const X11Client::XWindow w = other.createWindow(title, mapped, 0, utf8);
        const FoundWindow result = FindWindowByPattern(nullptr, pattern, "*");
        QCOMPARE(bool(result), found);
        if (found) {
            // The id must be the very window that was created, and the title, non-ASCII text
            // included, must come back unchanged.
            QCOMPARE(result.nativeId, quintptr(w));
            QCOMPARE(result.title, title);
        }
        other.destroy(w);
        // Once the window is destroyed, the search must not return a stale entry.
        QVERIFY(!FindWindowByPattern(nullptr, pattern, "*"));
    }

    void nestedWindows_areNeverCandidates()
    {
        X11Client other;
        const X11Client::XWindow top = other.createWindow("Some dialog", true);
        const X11Client::XWindow button = other.createWindow("Status: Stopped", true, top);
        // A window with a parent is nested, so even with a matching title it is not a candidate.
        QVERIFY(!FindWindowByPattern(nullptr, "*Status: Stopped*", "*"));

        // A Qt dialog with a button whose text is the caption: not found either.
        QDialog dialog;
        dialog.setWindowTitle("Options");
        auto* qtButton = new QPushButton("Status: Forwarding", &dialog);
        // WA_NativeWindow gives the button its own X window, so the native search meets it and
        // still has to pass it over.
        qtButton->setAttribute(Qt::WA_NativeWindow);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY(!FindWindowByPattern(nullptr, "*Status: Forwarding*", "*"));
        other.destroy(button);
        other.destroy(top);
    }

    void classPattern_isMatchedToo()
    {
        X11Client other;
        const X11Client::XWindow w = other.createWindow("Status: Retrieving");
        other.setClass(w, "browser", "Browser");
        // The class pattern is case-sensitive against the class 'Browser'; the instance 'browser'
        // would fit 'brow*', so the negative check also shows that the instance is not used for
        // the match.
        QVERIFY(FindWindowByPattern(nullptr, "*Status: Retrieving*", "Brow*"));
        QVERIFY(!FindWindowByPattern(nullptr, "*Status: Retrieving*", "brow*"));
        other.destroy(w);
    }

    void activateWindowByTitle_mapsAHiddenWindow()
    {
        X11Client other;
        const X11Client::XWindow w = other.createWindow("Quillmote Remote Ctrl Add-on");
        QVERIFY(!other.isViewable(w));
        ActivateWindowByTitle("Quillmote Remote Ctrl Add-on (other)");
        // A short wait gives a wrong mapping time to happen before the check that nothing changed.
        QTest::qWait(50);
        QVERIFY(!other.isViewable(w));
        ActivateWindowByTitle("Quillmote Remote Ctrl Add-on");
        // QTRY_VERIFY retries, because the mapping reaches the server asynchronously.
        QTRY_VERIFY(other.isViewable(w));
        other.destroy(w);
    }
};

QTEST_MAIN(TestWindowSearch)
#include "tst_window_search.moc"
