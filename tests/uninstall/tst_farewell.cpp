// farewell: the first uninstall script that starts gets the command line unchanged, the survey page opens
// afterwards, and the two boxes appear when nothing starts or the opener refuses.

#include "uninstall/farewell_run.h"

#include <QFileInfo>

namespace {

// Both values come from the build's definitions.
const QString kFarewell = QStringLiteral(FAREWELL_PATH);
const QString kSurvey = QStringLiteral(QUILLMOTE_SURVEY_ADDRESS);
using Recorded = std::optional<QStringList>;
// The box farewell writes on standard error when no candidate starts; it is compared by icon,
// title and text.
const Box kCantUninstall{"warning", "Error", "Error: Can't uninstall."};

} // namespace

class TestFarewell : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(QFileInfo(kFarewell).isExecutable(), "farewell is not built");
        // The later checks compare against kSurvey itself; this only pins its final path.
        QVERIFY(kSurvey.endsWith(QStringLiteral("/1VaduruZiziri.asp")));
    }

    // Candidates "a" and "b": each may be a script, a file that cannot run, a folder or missing.
    void firstThatStarts_getsTheArguments_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("started");
        // Plain arguments, used by the rows that vary candidate "a" instead of the command line.
        const QStringList plain = {"-n", "uninstall.log"};
        QTest::newRow("first present") << plain << "script"
                                       << "a";
        QTest::newRow("empty command line") << QStringList() << "script"
                                            << "a";
        // Each item must arrive as one unchanged argument: "" must not vanish and "*" must not
        // expand. Any touch that ran would leave a file in work, which the end of the test checks.
        QTest::newRow("spaces and shell characters")
            << QStringList{"a b", "$(touch pwned)", "; touch pwned2", "'\"`touch pwned3`",       "*",
                           "",    "tab\there",      "line\nbreak",    "C:\\WINDOWS\\ST6UNST.LOG"}
            << "script"
            << "a";
        // farewell must pass Qt's options on rather than consume them.
        QTest::newRow("Qt's own options go on too")
            << QStringList{"-platform", "xcb", "-style", "fusion"} << "script"
            << "a";
        QTest::newRow("not ASCII") << QStringList{"Grüße €", "日本"} << "script"
                                   << "a";
        QTest::newRow("first missing") << plain << "missing"
                                       << "b";
        QTest::newRow("first cannot run") << plain << "not executable"
                                          << "b";
        QTest::newRow("first is a folder") << plain << "folder"
                                           << "b";
    }
    void firstThatStarts_getsTheArguments()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, first);
        QFETCH(QString, started);
        FarewellStage stage;
        // Candidate "a" starts as a working script; the row then removes it, takes its execute bit
        // away or replaces it with a folder.
        QString a = stage.addCandidate("a");
        if (first == "missing") {
            QVERIFY(QFile::remove(a));
        } else if (first == "not executable") {
            // Read and write only: the file is there but cannot run.
            QVERIFY(QFile::setPermissions(a, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        } else if (first == "folder") {
            QVERIFY(QFile::remove(a));
            QVERIFY(QDir().mkpath(a));
        }
        const QString b = stage.addCandidate("b");
        // A colon-separated list that farewell tries in order.
        stage.env().insert("QUILLMOTE_FAREWELL_CANDIDATES", a + ':' + b);

        const FarewellRun run = stage.run(kFarewell, args);
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.boxes, QList<Box>());
        QCOMPARE(stage.recorded("started-" + started), Recorded(args));
        QCOMPARE(stage.recorded("opened"), Recorded(QStringList{kSurvey}));
        // The survey page was opened after the start, so a second start would have been recorded by now.
        const QString other = started == "a" ? "b" : "a";
        QVERIFY(!QFile::exists(stage.path("started-" + other)));
        // Nothing of the arguments ran as a command.
        QCOMPARE(QDir(stage.path("work")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    }

    void noCandidateStarts_boxThenSurvey()
    {
        FarewellStage stage;
        // Two missing paths and a folder: nothing can start, so farewell exits 1 with the box, yet
        // the survey still opens.
        stage.env().insert("QUILLMOTE_FAREWELL_CANDIDATES",
                           stage.path("missing-1") + ':' + stage.path("missing-2") + ':' + stage.path("work"));
        const FarewellRun run = stage.run(kFarewell, {"-n", "log"});
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.boxes, QList<Box>{kCantUninstall});
        QCOMPARE(stage.recorded("opened"), Recorded(QStringList{kSurvey}));
    }

    void openerOutcome_data()
    {
        QTest::addColumn<QString>("opener");
        QTest::addColumn<bool>("refused");
        QTest::newRow("accepted") << "exit 0" << false;
        QTest::newRow("refused") << "exit 4" << true;
        QTest::newRow("missing") << "none" << true;
        // kill -9 $$ kills the opener's own shell, so it does not end normally.
        QTest::newRow("killed") << "kill -9 $$" << true;
        // A handler that stays in the foreground has accepted the page, and farewell's end does not end it.
        QTest::newRow("stays running")
            << "/bin/sleep 5; printf '%s\\0' END > \"$FAREWELL_TEST_DIR/alive\"" << false;
    }
    void openerOutcome()
    {
        QFETCH(QString, opener);
        QFETCH(bool, refused);
        FarewellStage stage;
        stage.env().insert("QUILLMOTE_FAREWELL_CANDIDATES", stage.addCandidate("a"));
        if (opener == "none") {
            QVERIFY(QFile::remove(stage.opener()));
            // With PATH narrowed to the stage's bin, no system xdg-open can be found.
            stage.env().insert("PATH", stage.path("bin"));
        } else {
            QVERIFY(FarewellStage::writeScript(
                stage.opener(), "#!/bin/sh\nprintf '%s\\0' \"$@\" END > \"$FAREWELL_TEST_DIR/opened\"\n" +
                                    opener.toUtf8() + '\n'));
        }

        const FarewellRun run = stage.run(kFarewell, {});
        // A refused opener still ends in exit 0; it only adds the Warning box.
        QCOMPARE(run.exitCode, 0);
        // An empty command line reaches the candidate as no arguments at all.
        QCOMPARE(stage.recorded("started-a"), Recorded(QStringList()));
        if (refused) {
            // The address follows "Error jumping to:" with no space.
            QCOMPARE(run.boxes, QList<Box>({{"warning", "Warning", "Error jumping to:" + kSurvey}}));
        } else {
            QCOMPARE(run.boxes, QList<Box>());
            QCOMPARE(stage.recorded("opened"), Recorded(QStringList{kSurvey}));
        }
        if (opener.contains("sleep"))
            QVERIFY2(stage.recorded("alive"), "the opener was ended with farewell");
    }

    // Without a list from the environment the script beside farewell comes first.
    void scriptBesideFarewell_comesFirst()
    {
        // The installed scripts would be tried after the one beside farewell and could run
        // instead.
        for (const QString& installed : {QStringLiteral("/usr/local/bin/quillmote-uninstall"),
                                         QStringLiteral("/usr/bin/quillmote-uninstall")}) {
            if (QFile::exists(installed))
                QSKIP("an installed uninstall script would be the next candidate");
        }
        FarewellStage stage;
        const QString copy = stage.path("bin/farewell");
        QVERIFY(QFile::copy(kFarewell, copy));
        QVERIFY(QFile::rename(stage.addCandidate("beside"), stage.path("bin/quillmote-uninstall")));
        // Without the variable, farewell falls back to its own list of candidates.
        stage.env().remove("QUILLMOTE_FAREWELL_CANDIDATES");
        // "x y" must reach the script as one argument.
        const FarewellRun run = stage.run(copy, {"x y"});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.boxes, QList<Box>());
        QCOMPARE(stage.recorded("started-beside"), Recorded(QStringList{"x y"}));
    }
};

QTEST_GUILESS_MAIN(TestFarewell)
#include "tst_farewell.moc"
