// quillmote-tool's strip and find commands, run as a user runs them, against the reference forms of the
// stripping and the anchor search.

#include "common/system_text.h"
#include "retrieval/find_text_reference.h"
#include "retrieval/random_cases.h"
#include "retrieval/strip_reference.h"
#include "support/tool_run.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <random>

namespace {

// Gives an empty array when the file cannot be opened.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Pages for the tool: a few made here (so the test means something without the corpus), and a spread of the
// corpus pages when it is here.
QList<std::pair<QString, QByteArray>> pages()
{
    // The made pages cover a typed and an untyped script, &nbsp; split by a tag, a '<' that is
    // never closed, and Windows-1252 bytes.
    QList<std::pair<QString, QByteArray>> list = {
        {QStringLiteral("made: scripts and entities"),
         QByteArray("<html><head><script type=\"text/javascript\">var a=1;</script></head>\r\n<body>\n"
                    "<p>Caf\xc3\xa9&nbsp;&nbsp;news:</p>\t<b>Breaking</b> story &amp; more<br>\n"
                    "<script>if (a > b) go();</script> last &nb<i>sp;line <unclosed")},
        {QStringLiteral("made: windows-1252"),
         QByteArray("<p>Le caf\xe9 est ferm\xe9 \x96 demain</p>\n<p>Fin</p>")},
    };
    const QDir corpus(qEnvironmentVariable("QUILLMOTE_CORPUS_DIR"));
    // QDir of an empty path names the current directory, so the corpus is listed only when the
    // variable is set.
    if (!qEnvironmentVariableIsEmpty("QUILLMOTE_CORPUS_DIR")) {
        const QStringList names = corpus.entryList(QDir::Files, QDir::Name);
        // Takes the files at positions 0, 8, 16 and so on in name order.
        for (qsizetype i = 0; i < names.size(); i += 8)
            list.append({names[i], readFile(corpus.filePath(names[i]))});
    }
    return list;
}

} // namespace

class TestStripFindTool : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    // Returns an empty path when the file cannot be opened or the write is short; every caller
    // checks for that.
    QString writeTemp(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return {};
        return path;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The tool is looked for under QUILLMOTE_BIN_DIR; without it, every later slot would fail
        // on starting it.
        QVERIFY2(QFile::exists(qEnvironmentVariable("QUILLMOTE_BIN_DIR") + QStringLiteral("/quillmote-tool")),
                 "quillmote-tool is not built");
    }

    void strip_givesTheReferenceText_data()
    {
        QTest::addColumn<QByteArray>("page");
        for (const auto& [name, bytes] : pages())
            QTest::newRow(qPrintable(name)) << bytes;
        // The fixed seed gives the same 25 random pages on every run.
        std::mt19937 rng(42);
        for (int i = 0; i < 25; ++i)
            QTest::addRow("random page %d", i) << RandomCases::randomPage(rng, 60, true);
    }

    void strip_givesTheReferenceText()
    {
        QFETCH(QByteArray, page);
        const QByteArray expected = StripReference::stripHtml(page);
        const QString path = writeTemp(QStringLiteral("page.html"), page);
        QVERIFY(!path.isEmpty());

        // The strip command runs twice, once with the page's path and once with the page on
        // standard input, and both runs must print the reference bytes exactly.
        const ToolRun fromFile = runTool({QStringLiteral("strip"), path});
        QCOMPARE(fromFile.exitCode, 0);
        QVERIFY(fromFile.out == expected);
        QVERIFY(fromFile.err.isEmpty());

        const ToolRun fromInput = runTool({QStringLiteral("strip")}, page);
        QCOMPARE(fromInput.exitCode, 0);
        QVERIFY(fromInput.out == expected);
    }

    void find_givesTheReferenceText_data()
    {
        QTest::addColumn<QByteArray>("stripped");
        QTest::addColumn<QString>("anchor");
        std::mt19937 rng(160);
        for (const auto& [name, bytes] : pages()) {
            // The stripped-text file as the retrieval writes it: the stripped page and a line end.
            const QByteArray stripped = StripReference::stripHtml(bytes) + "\r\n";
            const QString text = decodeSystemText(stripped);
            // Anchors are cut in code points, so a surrogate pair is never split. from is a random
            // code point and the count runs from 5 to 44, and mid() shortens a piece that runs
            // past the end.
            const QList<uint> points = text.toUcs4();
            auto piece = [&](qsizetype from, qsizetype count) {
                const QList<uint> part = points.mid(from, count);
                return QString::fromUcs4(reinterpret_cast<const char32_t*>(part.constData()), part.size());
            };
            for (int i = 0; i < 4; ++i) {
                const qsizetype from = points.isEmpty() ? 0 : qsizetype(rng() % points.size());
                const QString anchor = piece(from, 5 + qsizetype(rng() % 40));
                QTest::addRow("%s, piece %d", qPrintable(name), i) << stripped << anchor;
                // The capitalised copy checks that the tool folds case as the reference does.
                QTest::addRow("%s, piece %d in capitals", qPrintable(name), i) << stripped << anchor.toUpper();
            }
            QTest::addRow("%s, absent", qPrintable(name))
                << stripped << QStringLiteral("no such words here at all");
        }
        for (int i = 0; i < 25; ++i) {
            const QString text = RandomCases::randomText(rng, 300);
            // Random texts go in as UTF-8, without the closing line end that the retrieval adds.
            QTest::addRow("random text %d", i) << text.toUtf8() << RandomCases::randomAnchor(rng, text);
        }
    }

    void find_givesTheReferenceText()
    {
        QFETCH(QByteArray, stripped);
        QFETCH(QString, anchor);
        const QString path = writeTemp(QStringLiteral("HTMLStripped.txt"), stripped);
        QVERIFY(!path.isEmpty());
        const ToolRun run = runTool({QStringLiteral("find"), path, anchor});
        QCOMPARE(run.exitCode, 0);
        // The reference sees the file through the same decodeSystemText as the tool's input, so
        // both work on the same characters.
        QCOMPARE(QString::fromUtf8(run.out), FindTextReference::findText(decodeSystemText(stripped), anchor));
        QVERIFY(run.err.isEmpty());
    }

    void badUse_failsWithAMessage_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        const QString missing = QStringLiteral("/nonexistent/quillmote/page.html");
        // Exit code 1 means the file could not be read, and 2 means the wrong number of arguments.
        // The rows with missing files still give 2, so the argument count is checked before the
        // file.
        QTest::newRow("strip, missing file") << QStringList{QStringLiteral("strip"), missing} << 1;
        QTest::newRow("strip, two files") << QStringList{QStringLiteral("strip"), missing, missing} << 2;
        QTest::newRow("find, missing file")
            << QStringList{QStringLiteral("find"), missing, QStringLiteral("a")} << 1;
        QTest::newRow("find, no anchor") << QStringList{QStringLiteral("find"), missing} << 2;
    }

    void badUse_failsWithAMessage()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        const ToolRun run = runTool(args);
        QCOMPARE(run.exitCode, exitCode);
        // A failing run prints nothing on standard output and some message on standard error.
        QVERIFY(run.out.isEmpty());
        QVERIFY(!run.err.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestStripFindTool)
#include "tst_strip_find_tool.moc"
