// quillmote-tool split-bundle, run as a user runs it.

#include "support/tool_run.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Runs the tool's split-bundle command as a separate process, the way a user would, and checks its
// output, exit code and written files. initTestCase writes one providers.txt into a temporary
// folder that every test shares. split requires each extracted name printed on its own line,
// exactly two entries in the output folder, and the folder to be made when it is missing. failures
// requires nothing on standard output, a message on standard error, exit code 1 for bad paths,
// exit code 2 for a wrong argument count, and no output path left behind. readFile returns a
// marker instead of failing, so a missing file shows up as a content mismatch.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

// The leading notes line belongs to no section, the second name is UTF-8 (é), and the last line
// has no line end, yet it is still written with CRLF.
const QByteArray kBundle("notes\r\nSMS A Logon Script.txt\r\n[Provider]\r\nhttp://a.example/\r\n"
                         "SMS Caf\xc3\xa9.txt\r\n[Provider]\r\nVK_TAB");

} // namespace

class TestSplitBundleTool : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QFile bundle(m_dir.filePath(QStringLiteral("providers.txt")));
        QVERIFY(bundle.open(QIODevice::WriteOnly));
        QCOMPARE(bundle.write(kBundle), kBundle.size());
    }

    void split_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("existsBefore");
        QTest::newRow("existing folder") << QStringLiteral("existing") << true;
        // Neither "new" nor "nested" exists beforehand, so the tool has to make both levels.
        QTest::newRow("missing folder is made") << QStringLiteral("new/nested") << false;
    }

    void split()
    {
        QFETCH(QString, folder);
        QFETCH(bool, existsBefore);
        const QString out = m_dir.filePath(folder);
        if (existsBefore)
            QVERIFY(QDir().mkpath(out));

        const ToolRun run =
            runTool({QStringLiteral("split-bundle"), m_dir.filePath(QStringLiteral("providers.txt")), out});
        QCOMPARE(run.err, QByteArray());
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, QByteArray("SMS A Logon Script.txt\nSMS Caf\xc3\xa9.txt\n"));
        // Hidden entries are counted too, so nothing but the two scripts may be present.
        QCOMPARE(QDir(out).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size(), 2);
        QCOMPARE(readFile(QDir(out).filePath(QStringLiteral("SMS A Logon Script.txt"))),
                 QByteArray("[Provider]\r\nhttp://a.example/\r\n"));
        QCOMPARE(readFile(QDir(out).filePath(QStringLiteral("SMS Caf\u00e9.txt"))),
                 QByteArray("[Provider]\r\nVK_TAB\r\n"));
    }

    void failures_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("untouched"); // a path that must still not exist afterwards

        const QString missingOut = m_dir.filePath(QStringLiteral("never made"));
        QTest::newRow("missing bundle")
            << QStringList{QStringLiteral("split-bundle"), m_dir.filePath(QStringLiteral("no such bundle")),
                           missingOut}
            << 1 << missingOut;
        QTest::newRow("bundle is a folder")
            << QStringList{QStringLiteral("split-bundle"), m_dir.path(), missingOut} << 1 << missingOut;
        // A path below a file cannot be made, so this fails as a bad path with code 1.
        QTest::newRow("folder is a file")
            << QStringList{QStringLiteral("split-bundle"), m_dir.filePath(QStringLiteral("providers.txt")),
                           m_dir.filePath(QStringLiteral("providers.txt/sub"))}
            << 1 << m_dir.filePath(QStringLiteral("providers.txt/sub"));
        // A missing folder argument is a usage error with code 2, and there is no path to check
        // afterwards.
        QTest::newRow("no folder") << QStringList{QStringLiteral("split-bundle"),
                                                  m_dir.filePath(QStringLiteral("providers.txt"))}
                                   << 2 << QString();
        QTest::newRow("too many arguments")
            << QStringList{QStringLiteral("split-bundle"), m_dir.filePath(QStringLiteral("providers.txt")),
                           missingOut, QStringLiteral("extra")}
            << 2 << missingOut;
    }

    void failures()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, untouched);
        const ToolRun run = runTool(args);
        QCOMPARE(run.exitCode, exitCode);
        QCOMPARE(run.out, QByteArray());
        QVERIFY(!run.err.isEmpty());
        if (!untouched.isEmpty())
            QVERIFY(!QFileInfo::exists(untouched));
    }
};

QTEST_GUILESS_MAIN(TestSplitBundleTool)
#include "tst_split_bundle_tool.moc"
