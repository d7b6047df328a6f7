// farewell's boxes on a real display: the box is shown and waits for the user; the step after it runs only
// once it is closed.

#include "platform/native_windows.h"
#include "support/x11_client.h"
#include "ui/window_utils.h"
#include "uninstall/farewell_run.h"

#include <QApplication>
#include <QDeadlineTimer>

namespace {

// Path of the farewell program under test, set when the test is built; kSurvey below is the one
// argument the opener must get in both rows.
const QString kFarewell = QStringLiteral(FAREWELL_PATH);
const QString kSurvey = QStringLiteral(QUILLMOTE_SURVEY_ADDRESS);

// Polls the native window list until a window whose title matches `title` appears, for at most 20
// seconds; returns its native id, or 0 when none came, which the caller reports as no box.
quintptr waitForWindow(const QString& title)
{
    quintptr id = 0;
    (void)QTest::qWaitFor(
        [&] {
            id = FindWindowByPattern(nullptr, title, QStringLiteral("*")).nativeId;
            return id != 0;
        },
        20000);
    return id;
}

} // namespace

class TestFarewellBox : public QObject
{
    Q_OBJECT

private slots:
    void boxWaitsForTheUser_data()
    {
        QTest::addColumn<bool>("candidate");
        QTest::addColumn<QString>("opener");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("exitCode");
        // Without a candidate, farewell shows an Error box and exits 1. With candidate a and an
        // opener that exits 4, it shows a Warning box and exits 0.
        QTest::newRow("nothing to start") << false << "exit 0"
                                          << "Error" << 1;
        QTest::newRow("opener refuses") << true << "exit 4"
                                        << "Warning" << 0;
    }
    void boxWaitsForTheUser()
    {
        QFETCH(bool, candidate);
        QFETCH(QString, opener);
        QFETCH(QString, title);
        QFETCH(int, exitCode);
        if (!platform::canListNativeWindows())
            QSKIP("no X11 display");
        FarewellStage stage;
        // The opener writes its arguments, NUL-separated and closed by END, to the opened file,
        // then runs the row's command, whose exit status farewell gets.
        QVERIFY(FarewellStage::writeScript(
            stage.opener(),
            "#!/bin/sh\nprintf '%s\\0' \"$@\" END > \"$FAREWELL_TEST_DIR/opened\"\n" + opener.toUtf8() + '\n'));
        if (candidate)
            stage.env().insert("QUILLMOTE_FAREWELL_CANDIDATES", stage.addCandidate("a"));
        stage.env().remove("QUILLMOTE_FAREWELL_TEST_ANSWERS");
        // Both are removed so that farewell runs with its default platform on the display, where
        // the box waits for a real key press.
        stage.env().remove("QT_QPA_PLATFORM");

        QProcess farewell;
        farewell.setProcessEnvironment(stage.env());
        farewell.setProcessChannelMode(QProcess::ForwardedChannels);
        farewell.start(kFarewell, {});
        QVERIFY(farewell.waitForStarted());
        const quintptr box = waitForWindow(title);
        QVERIFY2(box, "farewell showed no box");
        // Still running with the box up: farewell is blocked on the user, not finished.
        QCOMPARE(farewell.state(), QProcess::Running);
        if (candidate) {
            QVERIFY(stage.recorded("started-a"));
            QVERIFY(stage.recorded("opened"));
        } else {
            QVERIFY2(!QFile::exists(stage.path("opened")), "the survey page opened before the box was closed");
        }

        // A busy machine may map the box late: Return is pressed until farewell has gone.
        X11Client user;
        QDeadlineTimer deadline(30000);
        // waitForFinished(300) paces the loop and ends it as soon as farewell exits, with 30
        // seconds at most in all.
        while (!deadline.hasExpired() && !farewell.waitForFinished(300)) {
            if (const FoundWindow shown = FindWindowByPattern(nullptr, title, QStringLiteral("*")))
                user.pressReturn(shown.nativeId);
        }
        QCOMPARE(farewell.state(), QProcess::NotRunning);
        QCOMPARE(farewell.exitStatus(), QProcess::NormalExit);
        QCOMPARE(farewell.exitCode(), exitCode);
        QCOMPARE(stage.recorded("opened"), std::optional<QStringList>(QStringList{kSurvey}));
    }
};

QTEST_MAIN(TestFarewellBox)
#include "tst_farewell_box.moc"
