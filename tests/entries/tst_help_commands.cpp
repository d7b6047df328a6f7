/*
 * Tests the help commands inside a TestHome. Showing a help topic opens a single dialog named
 * HelpWindow under the owner, with its browser at the topic's anchor, and a repeat call reuses
 * that dialog. Opening release notes tries each editor in turn and returns whether one started,
 * raising one error box only when none did.
 */
#include "common/install_paths.h"
#include "support/test_home.h"
#include "ui/help_commands.h"
#include "ui/message_box.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QTest>
#include <QTextBrowser>

class TestHelpCommands : public QObject
{
    Q_OBJECT

private slots:
    void helpTopic_showsTheShippedHelpAtTheTopic()
    {
        TestHome home;
        const QString shipped = qEnvironmentVariable("QUILLMOTE_SOURCE_DIR") + "/data";
        // The install folder is pointed at the shipped data under the source folder named by an
        // environment variable, so the real help text is loaded.
        QVERIFY(provideInstallFolder(shipped));
        QWidget owner;
        showHelpTopic(&owner, 1000);
        auto* window = owner.findChild<QDialog*>("HelpWindow");
        QVERIFY(window && window->isVisible());
        auto* text = window->findChild<QTextBrowser*>("HelpText");
        // Topic number 1000 becomes the anchor "topic1000".
        QCOMPARE(text->source().fragment(), "topic1000");
        QVERIFY(text->toPlainText().contains("VK_SUBMIT"));
        // A second call reuses the one window.
        showHelpTopic(&owner, 1000);
        QCOMPARE(owner.findChildren<QDialog*>("HelpWindow").size(), 1);
    }

    void releaseNotes_firstEditorThatStarts_orTheBox_data()
    {
        QTest::addColumn<QStringList>("editors");
        QTest::addColumn<bool>("opened");
        // "true" is a program that starts and exits, so the first, missing path is passed over and
        // the second one succeeds.
        QTest::newRow("second one starts") << QStringList{"/nonexistent/editor", "true"} << true;
        QTest::newRow("none starts") << QStringList{"/nonexistent/editor", "/nonexistent/other"} << false;
    }
    void releaseNotes_firstEditorThatStarts_orTheBox()
    {
        QFETCH(QStringList, editors);
        QFETCH(bool, opened);
        TestHome home;
        MessageBox::reset();
        // The answer is set in advance so the error box does not wait for input.
        MessageBox::setNextAnswer(MsgAnswer::Ok);
        QCOMPARE(openReleaseNotes(nullptr, editors), opened);
        const auto shown = MessageBox::takeShown();
        QCOMPARE(shown.size(), opened ? 0 : 1);
        if (!opened) {
            QCOMPARE(shown[0].text, "Error: Can't locate Notepad.exe.");
            QCOMPARE(shown[0].title, "Error");
            QCOMPARE(shown[0].icon, MsgIcon::Exclamation);
        }
        MessageBox::reset();
    }
};

QTEST_MAIN(TestHelpCommands)
#include "tst_help_commands.moc"
