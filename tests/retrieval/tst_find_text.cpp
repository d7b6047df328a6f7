/*
 * Checks the anchor search that turns a stripped page and a typed anchor into a 160-character
 * extract or the fixed not-located message. Each table row is run through both
 * FindTextReference::findText and FindText, so the hand-made rows pin the reference as well as the
 * code under test. The random slot then compares the two on 20000 generated pages. Other slots
 * check that FindText and FindTextInFile report progress 40 and then 50 whatever the outcome, and
 * that FindTextInFile decodes UTF-8 and Windows-1252 files and leaves out the file's closing line
 * end.
 */
#include "retrieval/find_text.h"

#include "retrieval/find_text_reference.h"
#include "retrieval/random_cases.h"
#include "retrieval/recording_progress.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr std::uint32_t kSeed = 4160;

// The message is spelled out here rather than taken from textNotLocatedMessage(), so the first
// slot catches any change to its wording and the table rows do not lean on the code they test.
QString notLocated()
{
    return QStringLiteral("Text not located website may have been changed please recapture txt into Quillmote");
}

// n characters of filler that never contain the test anchors' windows.
QString filler(qsizetype n)
{
    // Repeats the 27-character phrase and cuts it to n; for example, filler(30) is the phrase
    // followed by "lor".
    QString out;
    const QString words = QStringLiteral("lorem ipsum dolor sit amet ");
    while (out.size() < n)
        out += words;
    return out.left(n);
}

// For a code point above U+FFFF the result is a surrogate pair, two UTF-16 units holding one
// character.
QString fromUcs4(char32_t c)
{
    return QString::fromUcs4(&c, 1);
}

} // namespace

class TestFindText : public QObject
{
    Q_OBJECT

private slots:
    void notLocatedMessage_isTheFixedText() { QCOMPARE(textNotLocatedMessage(), notLocated()); }

    void edgeCases_giveExtractOrMessage_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("anchor");
        QTest::addColumn<QString>("expected");
        auto row = [](const char* name, const QString& page, const QString& anchor, const QString& expected) {
            QTest::newRow(name) << page << anchor << expected;
        };

        const QString news = QStringLiteral("Front page. Breaking News today: ") + filler(300);
        // "Front page. " is 12 characters, so the case-blind prefix match starts at index 12, and
        // the extract keeps the page's own capitals.
        row("prefix once gives 160 characters in the page's case", news, "BREAKING news today",
            news.mid(12, 160));
        // A five-character anchor that occurs once is enough, and the extract starts at index 0.
        row("short anchor once is located", news, "Front", news.left(160));
        row("found at the very start", news, "front page. x", news.left(160));
        // The stripped-text file ends with a line end; typed into a one-line field it would send the form.
        row("found near the end gives a shorter extract, without the file's line end",
            QStringLiteral("abc The end of the page\r\n"), "the end of", QStringLiteral("The end of the page"));
        // "Final words " is 12 characters and the filler is 147, so ending is 159 characters and a
        // 160th would be the CR; the extract stops at 159 instead of keeping half the line end.
        const QString ending = QStringLiteral("Final words ") + filler(147);
        row("160 characters that would end inside the file's line end", ending + QStringLiteral("\r\n"),
            "final words", ending);
        // One more character makes exactly 160 before the CR LF, so nothing is cut.
        row("160 characters that end just before the file's line end", ending + QStringLiteral("!\r\n"),
            "final words", ending + QStringLiteral("!"));
        // Only the CR LF at the very end is dropped; the one inside the page and the closing bare
        // LF stay in the extract.
        row("only a closing CR LF is the file's", QStringLiteral("abc The end\r\nmore\n"), "the end",
            QStringLiteral("The end\r\nmore\n"));
        // When the match lies wholly in the dropped line end, the result is an empty string, not
        // the message.
        row("anchor found in the file's line end alone", QStringLiteral("abc\r\n"), "\r\n", QString());
        row("characters of regular expressions are plain", QStringLiteral("x (Reuters) - Shares rose. a.*?$ b"),
            "(Reuters) -", QStringLiteral("(Reuters) - Shares rose. a.*?$ b"));
        // The dots in the anchor are literal, so "a.c.e.g.i." does not match "abcdefghij".
        row("regular expression characters match only themselves", QStringLiteral("abcdefghij"), "a.c.e.g.i.",
            notLocated());
        row("empty anchor", news, "", notLocated());
        row("empty page", "", "Breaking", notLocated());
        row("prefix missing", news, "Nothing like this", notLocated());
        // The prefix is compared exactly apart from case, so a line break or a doubled blank where
        // the page has one space means no match.
        row("line break in the prefix", news, "Breaking\nNews today", notLocated());
        row("two blanks in the prefix", news, "Breaking  News today", notLocated());

        // The same 23-character sentence appears twice, 40 filler characters apart, with 200 more
        // after the second.
        const QString twice = QStringLiteral("Weather: sunny spells. ") + filler(40) +
                              QStringLiteral(" Weather: sunny spells. ") + filler(200);
        // A ten-character anchor is all prefix and is found twice, so nothing tells the
        // occurrences apart and the message comes back; the same holds for five characters.
        row("ten characters twice", twice, "Weather: s", notLocated());
        row("five characters twice", twice, "Weath", notLocated());
        // With the prefix found twice, the rest of the anchor is compared with the text after the
        // first occurrence; here it matches, so the extract starts at index 0.
        row("twice, rest of the anchor follows the first", twice, "Weather: sunny spells", twice.left(160));
        // The prefix matches whatever the case, but the rest of the anchor is compared with case,
        // so the lower-case rest fails.
        row("twice, window comparison counts case", twice, "weather: SUNNY SPELLS", notLocated());
        // Eleven characters leave one after the ten-character prefix, short of a three-character
        // window, so the result is the message.
        row("twice, eleven characters never make a full window", twice, "Weather: su", notLocated());

        // The page's last window can be shorter than three characters, and then equal an anchor's last one.
        row("twice, eleven characters meet the page's last character", QStringLiteral("abcdefghij abcdefghijQ"),
            "abcdefghijQ", QStringLiteral("abcdefghij abcdefghijQ"));

        // Windows reach from 10 to 158 characters after the first occurrence, never to a later occurrence.
        const QString first = QStringLiteral("Score: 1-0 then ");
        // The tail "final whistle" exists only after the second "Score: 1-0", which lies more than
        // 200 characters past the first, so it is never reached.
        const QString farPage = first + filler(200) + QStringLiteral(" Score: 1-0 final whistle ") + filler(50);
        row("later occurrences are never tried", farPage, "Score: 1-0 final whistle", notLocated());
        const QString score = QStringLiteral("Score: 1-0");
        // score takes 10 characters and the filler windowAt - 10 more, so "zq~" starts at
        // windowAt; scorePage(158) puts it at 158 to 160, the last three characters of a
        // 160-character extract.
        auto scorePage = [&](qsizetype windowAt) -> QString {
            return score + filler(windowAt - 10) + QStringLiteral("zq~ ") + score + filler(50);
        };
        row("window 158 characters after still counts", scorePage(158), score + QStringLiteral("zq~"),
            scorePage(158).left(160));
        // At 159 the window would end at 162, past the 160 characters, and the message comes back.
        row("window 159 characters after does not", scorePage(159), score + QStringLiteral("zq~"),
            notLocated());

        // Eleven a's hold the prefix at 0 and at 1, but overlapping matches are not counted, so it
        // occurs once and the whole page comes back.
        row("occurrences do not overlap", QStringLiteral("aaaaaaaaaaa"), "aaaaaaaaaa",
            QStringLiteral("aaaaaaaaaaa"));
        // Twenty a's hold two separate occurrences, at 0 and 10, and there is no anchor text left
        // for a window, so the message comes back.
        row("two occurrences side by side", QStringLiteral("aaaaaaaaaaaaaaaaaaaa"), "aaaaaaaaaa", notLocated());

        // Characters are code points: a surrogate pair is one, in the prefix, the windows and the extract.
        const QString smile = fromUcs4(U'\U0001F600');
        // The first smile is followed by "12345678Z", which differs from the anchor's prefix in
        // its tenth code point, so only the second occurrence matches.
        QString emojiPage = QStringLiteral("xx ") + smile + QStringLiteral("12345678Z then ") + smile +
                            QStringLiteral("123456789Y");
        for (int i = 0; i < 200; ++i)
            emojiPage += smile;
        const qsizetype second = emojiPage.indexOf(smile + QStringLiteral("123456789Y"));
        QString expected = emojiPage.mid(second, 12); // eleven code points, twelve UTF-16 units
        // Eleven code points plus 149 smiles make the 160-code-point extract, which is 310 UTF-16
        // units.
        for (int i = 0; i < 149; ++i)
            expected += smile;
        row("prefix of ten code points", emojiPage, smile + QStringLiteral("123456789Y"), expected);

        const QString deseretCapital = fromUcs4(U'\U00010400');
        const QString deseretSmall = fromUcs4(U'\U00010428');
        // U+10400 and U+10428 are a capital and small pair outside the basic plane, so case
        // folding must work on whole surrogate pairs.
        row("case folding outside the basic plane",
            QStringLiteral("a ") + deseretSmall + QStringLiteral("bc text"),
            deseretCapital + QStringLiteral("BC"), deseretSmall + QStringLiteral("bc text"));
        // Capital sigma in the page matches the final-form sigma in the anchor, and the extract
        // starts after the dash and blank.
        row("greek with final sigma", QStringLiteral("— ΟΔΟΣ ΚΛΕΙΣΤΗ σήμερα"), QStringLiteral("οδος κλειστη"),
            QStringLiteral("ΟΔΟΣ ΚΛΕΙΣΤΗ σήμερα"));
        // The Kelvin sign U+212A in the anchor matches a plain k in the page.
        row("kelvin sign folds to k", QStringLiteral("at 300 kelvin today"), QStringLiteral("300 \u212Aelvin"),
            QStringLiteral("300 kelvin today"));
        // "STRASSE" matches "Strasse" but not "Straße", so ß is not expanded to ss, and the
        // extract starts at the second word.
        row("sharp s is not ss", QStringLiteral("Straße und Strasse"), QStringLiteral("STRASSE"),
            QStringLiteral("Strasse"));
        // Accented capitals fold to their small forms, É to é.
        row("accented capitals", QStringLiteral("le café élégant"), QStringLiteral("CAFÉ ÉLÉGANT"),
            QStringLiteral("café élégant"));
    }

    void edgeCases_giveExtractOrMessage()
    {
        QFETCH(QString, page);
        QFETCH(QString, anchor);
        QFETCH(QString, expected);
        // Both the reference and FindText must give the row's value.
        QCOMPARE(FindTextReference::findText(page, anchor), expected);
        QCOMPARE(FindText(page, anchor), expected);
    }

    void findText_setsProgress40Then50()
    {
        RecordingProgress progress;
        // Progress reads 40 then 50 both for an anchor that is found and for one that is absent.
        FindText(QStringLiteral("some page text"), QStringLiteral("page"), &progress);
        QCOMPARE(progress.values, (QList<int>{40, 50}));
        progress.values.clear();
        FindText(QStringLiteral("some page text"), QStringLiteral("absent"), &progress);
        QCOMPARE(progress.values, (QList<int>{40, 50}));
    }

    void findTextInFile_readsTheFile_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<QString>("anchor");
        QTest::addColumn<QString>("expected");
        // The closing CR LF is dropped and the UTF-8 dash is decoded.
        QTest::newRow("utf-8, the line end left out")
            << QByteArray("Top story: prices fall \xe2\x80\x94 again\r\n") << "prices fall"
            << QString::fromUtf8("prices fall — again");
        // The same kind of file in Windows-1252 decodes \xe9 to é and \x96 to an en dash; "CAFÉ
        // EST F" is the ten-character prefix.
        QTest::newRow("windows-1252") << QByteArray("Le caf\xe9 est ferm\xe9 \x96 demain\r\n") << "CAFÉ EST F"
                                      << QString::fromUtf8("café est fermé – demain");
        // A file holding only the line end gives the message, unlike the empty string returned
        // when a match lies inside the line end.
        QTest::newRow("just the line end") << QByteArray("\r\n") << "anything" << notLocated();
    }

    void findTextInFile_readsTheFile()
    {
        QFETCH(QByteArray, contents);
        QFETCH(QString, anchor);
        QFETCH(QString, expected);
        // The directory and the file in it are removed when dir goes out of scope.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("HTMLStripped.txt"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(contents);
        file.close();
        RecordingProgress progress;
        QCOMPARE(FindTextInFile(path, anchor, &progress), expected);
        QCOMPARE(progress.values, (QList<int>{40, 50}));
    }

    void findTextInFile_unreadableFile_notLocated()
    {
        QTemporaryDir dir;
        // A path that does not exist and a path naming a directory both count as unreadable, and
        // progress still goes 40 then 50.
        for (const QString& path : {dir.filePath(QStringLiteral("missing.txt")), dir.path()}) {
            RecordingProgress progress;
            QCOMPARE(FindTextInFile(path, QStringLiteral("anchor"), &progress), notLocated());
            QCOMPARE(progress.values, (QList<int>{40, 50}));
        }
    }

    void randomCases_matchReference()
    {
        // The fixed seed draws the same 20000 cases on every run, and the failure text names the
        // seed and the case number so a case can be replayed.
        std::mt19937 rng(kSeed);
        for (int n = 0; n < 20000; ++n) {
            const QString page = RandomCases::randomText(rng, 300);
            const QString anchor = RandomCases::randomAnchor(rng, page);
            const QString expected = FindTextReference::findText(page, anchor);
            const QString got = FindText(page, anchor);
            if (got != expected) {
                const QString message =
                    QStringLiteral("seed %1, case %2\n   page: %3\n anchor: %4\n    got: %5\n wanted: %6")
                        .arg(kSeed)
                        .arg(n)
                        .arg(page, anchor, got, expected);
                QFAIL(qPrintable(message));
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestFindText)
#include "tst_find_text.moc"
