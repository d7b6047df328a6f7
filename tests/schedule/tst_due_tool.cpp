/*
 * Runs the built quillmote-tool with its due command as a child process on a selections file
 * written by SaveWebsiteLinks, then checks what it prints and its exit code. The tool prints the
 * due slots as [row, seconds since midnight] pairs, with rows counted from 1 and ordered by row,
 * then slot time. Bad arguments give exit code 2 and a missing file gives 1; in both cases
 * standard output stays empty and standard error carries a message.
 */
#include "model/selections_file.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// quillmote-tool due on a selections file.
class TestDueTool : public QObject
{
    Q_OBJECT

private:
    // Fills Time1, Time1 + 1 and so on in order, so an empty string keeps a position free, as the
    // third entry does to put its 9:01 in Time 2.
    static Entry entry(const QString& cycle, const QStringList& times)
    {
        Entry e;
        e[WebText] = "anchor";
        e[PageAddress] = "http://example.test/";
        e[Retrieved] = "Not Yet";
        e[Forwarded] = "Not Yet";
        e[Status] = "New";
        e[RetrievalCycle] = cycle;
        for (int i = 0; i < times.size(); ++i)
            e[Time1 + i] = times[i];
        return e;
    }
    // Blocks until the tool ends; the caller owns the returned process, which the tests hold in a
    // unique_ptr.
    static QProcess* run(const QStringList& args)
    {
        auto* tool = new QProcess;
        tool->start(qEnvironmentVariable("QUILLMOTE_BIN_DIR") + "/quillmote-tool", QStringList{"due"} + args);
        tool->waitForFinished();
        return tool;
    }

private slots:
    void due_listsSlotsInProcessingOrder()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("QuillmoteSelections.txt");
        QVERIFY(SaveWebsiteLinks({entry("1", {"9:10:00 AM", "9:00:00 AM", "11:00:00 PM"}),
                                  entry("2", {"9:05:30 AM"}), entry("1", {"", "9:01:00 AM"})},
                                 0, file));
        // Day 4 from the first start: the 2-day entry is due too.
        std::unique_ptr<QProcess> tool(run(
            {"--selections", file, "--first-start", "2026-03-01T10:00:00", "--now", "2026-03-05T09:12:00"}));
        QCOMPARE(tool->exitCode(), 0);
        // For row 1, 32400 is 9:00:00 and 33000 is 9:10:00; its 11 PM slot is outside its window
        // at 9:12. Row 2 has a 2-day cycle, and 3 days 23 hours 12 minutes after the first start
        // counts as day 4, a multiple of 2.
        QCOMPARE(tool->readAllStandardOutput(), "[[1,32400],[1,33000],[2,32730],[3,32460]]\n");

        // Day 3: the 2-day entry rests.
        tool.reset(run(
            {"--selections", file, "--first-start", "2026-03-01T10:00:00", "--now", "2026-03-04T09:12:00"}));
        QCOMPARE(tool->readAllStandardOutput(), "[[1,32400],[1,33000],[3,32460]]\n");
    }

    void due_badArguments_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("nothing") << QStringList{} << 2;
        QTest::newRow("bad date") << QStringList{"--selections", "x",     "--first-start",
                                                 "yesterday",    "--now", "2026-03-04T09:12:00"}
                                  << 2;
        QTest::newRow("missing file") << QStringList{"--selections",  "/nonexistent/sel.txt",
                                                     "--first-start", "2026-03-01T10:00:00",
                                                     "--now",         "2026-03-04T09:12:00"}
                                      << 1;
    }
    void due_badArguments()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        std::unique_ptr<QProcess> tool(run(args));
        QCOMPARE(tool->exitCode(), exitCode);
        QVERIFY(tool->readAllStandardOutput().isEmpty());
        QVERIFY(!tool->readAllStandardError().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestDueTool)
#include "tst_due_tool.moc"
