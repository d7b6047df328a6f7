/*
 * Checks StripHtml and each scanner from StripHtmlScanners::available() against
 * StripReference::stripHtml: first on hand-made edge cases, then on random pages, and on the page
 * corpus when QUILLMOTE_CORPUS_DIR is set. Each edge row also says whether the scanners must
 * report taking the exact, round-by-round script steps, needed where removing one script element
 * can join or complete another. compareOnRandomPages returns the first mismatch with a
 * reproducible seed and counts how often the Portable scanner took the exact steps. The small-page
 * test demands that this count stays above 1000.
 */
#include "retrieval/strip_html.h"

#include "retrieval/random_cases.h"
#include "retrieval/recording_progress.h"
#include "retrieval/strip_reference.h"

#include <QDir>
#include <QFile>
#include <QTest>

using StripHtmlScanners::Scanner;

namespace {

constexpr std::uint32_t kSeed = 20240604;

// These are the two script opening forms that the random generator uses, shared so that these rows
// and the random pages agree.
const QByteArray kShort = RandomCases::kShortOpening;
const QByteArray kLong = RandomCases::kLongOpening;

} // namespace

class TestStripHtml : public QObject
{
    Q_OBJECT

private:
    struct RandomRun
    {
        int exactPath = 0;  // pages that took the exact script steps
        QByteArray failure; // the first page on which a scanner and the reference differ
    };

    // Compares every scanner with the reference on `cases` random pages.
    static RandomRun compareOnRandomPages(int cases, int maxPieces, bool longRuns)
    {
        // Adding maxPieces gives the small and long runs different fixed seeds, and the seed goes
        // into the failure text so the page can be made again.
        const std::uint32_t seed = kSeed + std::uint32_t(maxPieces);
        std::mt19937 rng(seed);
        RandomRun run;
        const QList<Scanner> scanners = StripHtmlScanners::available();
        for (int n = 0; n < cases; ++n) {
            const QByteArray page = RandomCases::randomPage(rng, maxPieces, longRuns);
            const QByteArray expected = StripReference::stripHtml(page);
            for (const Scanner scanner : scanners) {
                const StripHtmlScanners::Result result = StripHtmlScanners::strip(page, scanner);
                if (result.text != expected) {
                    run.failure = "seed " + QByteArray::number(seed) + ", case " + QByteArray::number(n) +
                                  ", scanner " + StripHtmlScanners::name(scanner) +
                                  "\n   page: " + RandomCases::escaped(page) +
                                  "\n    got: " + RandomCases::escaped(result.text) +
                                  "\n wanted: " + RandomCases::escaped(expected);
                    // Stops at the first mismatch; later pages are not tried.
                    return run;
                }
                // Counts a page only when the Portable scanner reports the exact steps, so each
                // page adds at most one.
                run.exactPath += result.usedExactScriptSteps && scanner == Scanner::Portable;
            }
        }
        return run;
    }

private slots:
    void edgeCases_matchTheSteps_data()
    {
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<QByteArray>("expected");
        QTest::addColumn<bool>("exactScriptSteps"); // a removal could join a new element

        const QByteArray s = kShort;
        const QByteArray l = kLong;
        auto row = [](const char* name, const QByteArray& page, const QByteArray& expected,
                      bool exact = false) { QTest::newRow(name) << page << expected << exact; };

        row("empty page", "", "");
        // A run of white space of any length, including CR, LF, form feed and vertical tab, folds
        // to one space.
        row("white space only gives one space", " \t\r\n\f\v \n", " ");
        row("two nbsp fold into one space", "a&nbsp;&nbsp;b", "a b");
        row("paragraphs over lines", "<p>Hello</p>\n<p>World</p>", "Hello World");
        row("script tags in capitals", R"(<SCRIPT TYPE="text/javascript">var a=1;</SCRIPT>Text)", "Text");
        // Content holding a '>' keeps the element from being removed whole; only its two tags go,
        // and the code stays.
        row("script with '>' keeps its code", s + "if (a > b) x();</script>Text", "if (a > b) x();Text");
        // A bare <script> opening is not one of the removed forms, so it goes as an ordinary tag.
        row("script without type keeps its code", "<script>var a=1;</script>Text", "var a=1;Text");
        row("lone '<' stays", "x < y", "x < y");
        row("'<' without '>' after it stays with the rest", "a <b c", "a <b c");
        row("other character references stay", "Fish &amp; Chips &#8217; &lt;",
            "Fish &amp; Chips &#8217; &lt;");
        row("long opening form", l + "x</script>y", "y");
        row("long opening form in mixed case",
            R"(<ScRiPt LANGUAGE="javascript" Type="TEXT/JAVASCRIPT">x</sCrIpT>y)", "y");
        row("script content over lines", s + "\nvar a;\r\nvar b;\n</script>b", "b");
        row("script content with '<'", s + "if (a<b) f();</script>x", "x");
        row("empty script", s + "</script>x", "x");
        row("script not closed", s + "x", "x");
        // A blank before the '>' keeps this from counting as a closing form, so only the tags go
        // and x stays.
        row("closing tag with a blank", s + "x</script >y", "xy");
        row("opening tag with two blanks", R"(<script  type="text/javascript">x</script>y)", "xy");
        row("white space around a removed script folds", "a \n" + s + "x</script>\t b", "a b");
        row("tag over lines", "a<div\nclass=x>b", "ab");
        // A tag runs from '<' to the first '>', so the comment ends early and its tail stays as
        // text.
        row("comment ends at its first '>'", "a<!-- x > y -->b", "a y -->b");
        // "<<b>" goes as one tag, and the '>' left behind is not joined into a new tag.
        row("tag removal makes no new tag", "<<b>>", ">");
        row("stray '>'", "a > b", "a > b");
        row("text after the last '>' keeps '<' and folds", "a<b>c<d e\n\n\tf", "ac<d e f");
        row("nbsp in capitals", "&NBSP;x&NbSp;", " x ");
        // &nbsp; is recognised after tags are removed, so halves joined by a removal become a
        // space.
        row("nbsp made by tag removal", "&nb<b>sp;", " ");
        row("nbsp made by tag removal after '&'", "a&<i>nbsp;b", "a b");
        row("nbsp folds with white space on both sides", "a \t&nbsp;\v\fb", "a b");
        // A blank between the halves leaves the text as it is.
        row("nbsp cut by white space stays", "&nb sp;", "&nb sp;");
        row("nbsp made by script removal", "&nb" + s + "x</script>sp;", " ");
        // Only ASCII white space folds; the byte 0xA0 and the UTF-8 no-break space are kept.
        row("no-break space bytes are not white space", "a\xA0 b \xC2\xA0 c", "a\xA0 b \xC2\xA0 c");
        // The byte 0x85 is kept, while the two blanks between the two 0x85 bytes fold to one.
        row("next-line byte is not white space", "a\x85  \x85z", "a\x85 \x85z");
        row("leading and trailing white space stays single", "  a  ", " a ");
        row("nul byte stays", QByteArray("a\0b", 3), QByteArray("a\0b", 3));
        // Step 2 removes only the inner short element; the long opening tag and the second closing
        // tag then go as plain tags, leaving a, c and d.
        row("short script inside long one goes in step 2", l + "a" + s + "b</script>c</script>d", "acd");
        // Step 1 runs first: removing the long element inside completes the short one for step 2.
        row("long script inside short one", s + "a" + l + "b</script>c</script>d", "d", true);
        // Nested alike: the count before the step (1) allows one round, which leaves the outer element.
        row("nested scripts, one round", s + "a" + s + "b</script>c</script>d", "acd", true);
        // A second element at the end raises the count before the step to 2, which allows a second
        // round to remove the outer element left by the first.
        row("nested scripts, two rounds", s + "a" + s + "b</script>c</script>d" + s + "e</script>f", "df",
            true);
        // Round one removes the innermost element and the one at the end, and round two removes
        // the middle one. The leftover outer tags then go as plain tags, leaving a, e, f and h.
        row("three deep, two rounds",
            s + "a" + s + "b" + s + "c</script>d</script>e</script>f" + s + "g</script>h", "aefh", true);
        // A third element at the end allows a third round, which removes the outer element that
        // two rounds left, so only f and h remain.
        row("three deep, three rounds",
            s + "a" + s + "b" + s + "c</script>d</script>e</script>f" + s + "g</script>h" + s + "i</script>",
            "fh", true);
        // Removing an element that cuts an opening tag in two joins the halves.
        row("cut opening tag, one round",
            "<scr" + s + "x</script>" + R"(ipt type="text/javascript">y</script>z)", "yz", true);
        // Once the first round has joined the halves, a second round removes the joined element
        // with y, leaving only z.
        row("cut opening tag, two rounds",
            "<scr" + s + "x</script>" + R"(ipt type="text/javascript">y</script>z)" + s + "w</script>", "z",
            true);
        // Removing the inner element joins "</scr" and "ipt>" into a closing tag for the outer
        // one. With one round, the outer tags go as plain tags, leaving a and c.
        row("cut closing tag, one round", s + "a</scr" + s + "b</script>ipt>c", "ac", true);
        row("cut closing tag, two rounds", s + "a</scr" + s + "b</script>ipt>c" + s + "d</script>", "c", true);
        // A script element inside a tag goes first, and the tag then reaches the next '>'.
        row("script inside a tag", "<a " + s + "x</script> b>c", "c", true);
        // The first element's content holds '>', so it stays and only its opening goes as a tag.
        // The second element goes whole, so no exact steps are needed.
        row("incomplete opening then stray '>' then script", s + "a>b" + s + "c</script>d", "a>bd");
        // Three elements side by side all go without the exact steps.
        row("scripts side by side", s + "a</script>" + s + "b</script>" + l + "c</script>d", "d");
    }

    void edgeCases_matchTheSteps()
    {
        QFETCH(QByteArray, page);
        QFETCH(QByteArray, expected);
        QFETCH(bool, exactScriptSteps);

        QCOMPARE(StripReference::stripHtml(page), expected);
        // StripHtml must also give the row's value, alongside every scanner.
        QCOMPARE(StripHtml(page), expected);
        for (const Scanner scanner : StripHtmlScanners::available()) {
            const StripHtmlScanners::Result result = StripHtmlScanners::strip(page, scanner);
            QVERIFY2(result.text == expected, StripHtmlScanners::name(scanner));
            // Each scanner must report the exact steps exactly when the row expects them.
            QCOMPARE(result.usedExactScriptSteps, exactScriptSteps);
        }
    }

    void stripHtml_setsProgressTo40WhenDone()
    {
        RecordingProgress progress;
        // Progress is set to 40 once, and an empty page gets the same single value.
        QCOMPARE(StripHtml("<p>a</p>", &progress), QByteArray("a"));
        QCOMPARE(progress.values, QList<int>{40});
        progress.values.clear();
        QCOMPARE(StripHtml("", &progress), QByteArray());
        QCOMPARE(progress.values, QList<int>{40});
    }

    void randomSmallPages_matchReference()
    {
        // Runs 120000 pages of up to 24 pieces each, built without long runs.
        const RandomRun run = compareOnRandomPages(120000, 24, false);
        QVERIFY2(run.failure.isEmpty(), run.failure.constData());
        // The generator must keep reaching the joined-element cases, or this test would lose its point.
        QVERIFY2(run.exactPath > 1000, QByteArray::number(run.exactPath).constData());
    }

    void randomLongPages_matchReference()
    {
        // Runs 4000 pages of up to 300 pieces, with long runs.
        const RandomRun run = compareOnRandomPages(4000, 300, true);
        QVERIFY2(run.failure.isEmpty(), run.failure.constData());
    }

    void corpusPages_matchReference()
    {
        const QString corpus = qEnvironmentVariable("QUILLMOTE_CORPUS_DIR");
        const QDir dir(corpus);
        // An empty variable would make QDir name the current directory, so nothing is listed then;
        // with no files the test is skipped rather than passed.
        const QStringList names = corpus.isEmpty() ? QStringList() : dir.entryList(QDir::Files, QDir::Name);
        if (names.isEmpty())
            QSKIP("the page corpus is not here");
        for (const QString& name : names) {
            QFile file(dir.filePath(name));
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(name));
            const QByteArray page = file.readAll();
            const QByteArray expected = StripReference::stripHtml(page);
            for (const Scanner scanner : StripHtmlScanners::available()) {
                // The message names the file and the scanner that differed.
                const QByteArray message = name.toUtf8() + " with " + StripHtmlScanners::name(scanner);
                QVERIFY2(StripHtmlScanners::strip(page, scanner).text == expected, message.constData());
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestStripHtml)
#include "tst_strip_html.moc"
