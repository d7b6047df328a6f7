// The busy check of the remote command channel on a real X display: the program's own windows and another
// client's windows with the busy titles, and the check clearing again when they are gone.

#include "support/x11_client.h"
#include "ui/remote_busy.h"

#include <QApplication>
#include <QDialog>
#include <QTest>

#include <memory>

// These rows need a real display, because the check looks at windows that are actually shown.
class TestRemoteBusy : public QObject
{
    Q_OBJECT

private slots:
    // busyTitles has 20 entries. Indices 9 to 15 are the seven wizard steps "1 of 7" through "7 of
    // 7", and index 16 is "Error*", whose trailing '*' marks a prefix.
    void titles_areTheTwentyInOrder()
    {
        const QStringList& titles = busyTitles();
        QCOMPARE(titles.size(), 20);
        QCOMPARE(titles.first(), QStringLiteral("About Quillmote"));
        QCOMPARE(titles.at(9), QStringLiteral("Setup Wizard Step 1 of 7"));
        QCOMPARE(titles.at(15), QStringLiteral("Setup Wizard Step 7 of 7"));
        QCOMPARE(titles.at(16), QStringLiteral("Error*"));
    }

    void ownWindow_makesTheProgramBusy_untilItIsGone_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("busy");

        for (const QString& title : busyTitles()) {
            // A title ending in '*' is matched as a prefix, so the row swaps the '*' for " -
            // details" ("Error*" becomes "Error - details") to show that text may follow. Every
            // other title is used exactly as listed.
            const QString shown =
                title.endsWith(u'*') ? title.chopped(1) + QStringLiteral(" - details") : title;
            QTest::newRow(qPrintable(shown)) << shown << true;
        }
        // Titles without '*' must match whole, "Error" must come first, and case matters, so none
        // of these rows may count as busy.
        QTest::newRow("about with more after it") << QStringLiteral("About Quillmote 2") << false;
        QTest::newRow("error not at the start") << QStringLiteral("An Error") << false;
        QTest::newRow("error in lower case") << QStringLiteral("error") << false;
        QTest::newRow("main window") << QStringLiteral("Quillmote - Status: Stopped") << false;
    }
    void ownWindow_makesTheProgramBusy_untilItIsGone()
    {
        QFETCH(QString, title);
        QFETCH(bool, busy);

        // Each row has to start and end with no busy window, otherwise a leftover window from one
        // row would change the next row's result.
        QVERIFY(!IsDialogOpen());
        auto dialog = std::make_unique<QDialog>();
        dialog->setWindowTitle(title);
        dialog->show();
        // Waiting for exposure makes sure the window is mapped before the check looks for it.
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        QCOMPARE(IsDialogOpen(), busy);
        // Destroying the dialog must clear the check at once, since no QTRY wait comes after it.
        dialog.reset();
        QVERIFY(!IsDialogOpen());
    }

    void otherProgramsErrorWindow_makesTheProgramBusy()
    {
        // X11Client opens its own connection to the display, separate from this program; ok() is
        // false when there is no display.
        X11Client other;
        if (!other.ok())
            QSKIP("no X display");
        QVERIFY(!IsDialogOpen());
        const X11Client::XWindow error = other.createWindow(QStringLiteral("Error in another program"), true);
        // The other client's window reaches the check through the X server with some delay, so the
        // result is polled rather than read once.
        QTRY_VERIFY(IsDialogOpen());
        other.destroy(error);
        QTRY_VERIFY(!IsDialogOpen());
    }
};

QTEST_MAIN(TestRemoteBusy)
#include "tst_remote_busy.moc"
