/*
 * Tests reading and writing the selections file. A file is an order digit on the first line, then
 * records of kEntryFieldCount TAB-separated fields, each ending in CR LF, where a CR LF inside an
 * earlier field belongs to its text. LoadWebsiteLinks reads this from a device or a path into a
 * SelectionsLoad, rewriting date fields into the load pattern and reading bytes that are not UTF-8
 * as Windows-1252 in their own field; SaveWebsiteLinks writes the same format back. Helpers build
 * records from their leading fields and provide devices that fail after a byte limit. Further
 * tests cover seeded round trips, missing or unreadable files, removal of leftover temporary
 * saves, and the command-line tool's JSON output.
 */
#include "model/date_text.h"
#include "model/selections_file.h"
#include "support/test_home.h"

#include <QBuffer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryFile>
#include <QTest>

#include <unistd.h>

namespace {

const QLocale kGb(QLocale::English, QLocale::UnitedKingdom); // day-first, "/" and ":"
const QLocale kUs(QLocale::English, QLocale::UnitedStates);  // month-first
const QLocale kDe(QLocale::German, QLocale::Germany);        // day-first, "." and ":"

// An entry from its first fields; the rest are empty.
QStringList fields(const QStringList& first)
{
    // Pads with empty strings up to kEntryFieldCount and never shortens, so {"w"} becomes "w" and
    // 26 empty fields, while a longer list keeps its extra items.
    QStringList all = first;
    while (all.size() < kEntryFieldCount)
        all.append(QString());
    return all;
}

Entry entryOf(const QStringList& first)
{
    // Copies exactly kEntryFieldCount fields into the entry; items past that are ignored.
    const QStringList all = fields(first);
    Entry entry;
    for (int field = 0; field < kEntryFieldCount; ++field)
        entry[field] = all[field];
    return entry;
}

QStringList fieldsOf(const Entry& entry)
{
    // Lists of plain strings compare and print in QCOMPARE, so tests compare entries through
    // these.
    return QStringList(entry.fields.begin(), entry.fields.end());
}

QList<QStringList> fieldLists(const QList<Entry>& entries)
{
    QList<QStringList> out;
    for (const Entry& entry : entries)
        out.append(fieldsOf(entry));
    return out;
}

// A record as the program writes it: 27 fields joined by TABs, then CR LF.
QByteArray record(const QStringList& first)
{
    return fields(first).join(u'\t').toUtf8() + "\r\n";
}

// An entry as a fresh capture makes it, with all twenty times filled.
QStringList madeEntry(const QString& webText)
{
    // Seven fixed fields, then kEntryTimeCount times: time i gets hour i % 12 + 1, minutes i * 3,
    // and AM for the first twelve, so i = 13 gives "2:39:00 PM".
    QStringList f = {webText, "http://example.com/news?id=1", "Not Yet", "Not Yet", "New", "7", ""};
    for (int i = 0; i < kEntryTimeCount; ++i)
        f.append(QStringLiteral("%1:%2:00 %3")
                     .arg(i % 12 + 1)
                     .arg(i * 3, 2, 10, QChar(u'0'))
                     .arg(i < 12 ? "AM" : "PM"));
    return f;
}

// A device that takes `limit` bytes and then refuses to write.
class FailingDevice : public QIODevice
{
public:
    // Opens itself write-only so writes reach writeData at once; written keeps every byte
    // accepted.
    explicit FailingDevice(qint64 limit) : m_limit(limit) { open(QIODevice::WriteOnly); }
    QByteArray written;

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override
    {
        // Accepts what fits and then refuses: with a limit of 40 and a 100-byte write, 40 bytes
        // are taken and the next write returns -1.
        const qint64 room = m_limit - written.size();
        if (room <= 0)
            return -1;
        const qint64 n = qMin(room, size);
        written.append(data, n);
        return n;
    }

private:
    qint64 m_limit;
};

// A file of `bytes` whose reads fail after `limit` bytes.
class FailingReadDevice : public QIODevice
{
public:
    FailingReadDevice(QByteArray bytes, qint64 limit) : m_bytes(std::move(bytes)), m_limit(limit)
    {
        open(QIODevice::ReadOnly);
    }
    // The size is the whole byte array, so a reader meets the failure as a read stopping before
    // the device's end, not as the end of data.
    qint64 size() const override { return m_bytes.size(); }

protected:
    qint64 readData(char* data, qint64 max) override
    {
        const qint64 at = pos();
        // Reads at or past the limit fail with an error string, but only before the end; at the
        // end a read returns 0, as for a normal file.
        if (at >= m_limit && at < m_bytes.size()) {
            setErrorString(QStringLiteral("Input/output error"));
            return -1;
        }
        // Copies up to the limit: with 100 bytes and a limit of 40, a 64-byte read returns 40 and
        // the next one fails; with the limit equal to the size, the device reads normally.
        const qint64 n = qMin(max, qMin(m_limit, qint64(m_bytes.size())) - at);
        std::copy_n(m_bytes.constData() + at, n, data);
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_bytes;
    qint64 m_limit;
};

// Loads from an in-memory buffer, so format tests need no file on disk.
SelectionsLoad loadBytes(const QByteArray& bytes, int systemOrder, const QLocale& locale)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return LoadWebsiteLinks(buffer, systemOrder, locale);
}

QByteArray saveBytes(const QList<Entry>& entries, int systemOrder)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    // A refused save returns the marker "(refused)" instead of bytes, so a comparison against
    // expected bytes shows the refusal.
    if (!SaveWebsiteLinks(entries, systemOrder, buffer))
        return "(refused)";
    return buffer.data();
}

QString randomText(QRandomGenerator& random, int field)
{
    // Letters, blanks, punctuation, line breaks, accented and non-BMP characters; never a TAB, and no CR in
    // the last field: the texts a dialog lets through.
    static const QStringList pieces = {"a",  "Z",    " ",   "9",   "/",
                                       ":",  "\r\n", "\r",  "\n",  "é",
                                       "€",  "😀",    "\"",  "Not", "http://x.test/?a=1&b=2",
                                       "\\", "%",    "\x01"};
    QString text;
    // bounded(12) gives 0 to 11 pieces, so empty texts are among the cases.
    const int n = random.bounded(12);
    for (int i = 0; i < n; ++i) {
        const QString& piece = pieces[random.bounded(pieces.size())];
        // Pieces with a CR are left out of the last field, because a CR there ends the record on
        // load.
        if (field == Time20 && piece.contains(u'\r'))
            continue;
        text += piece;
    }
    return text;
}

} // namespace

class TestSelectionsFile : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives raw bytes, the order and order-line flag the load should report, and the
    // entries it should yield; every row loads with a day-first system in the GB locale.
    void load_followsCharacterRules_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("fileOrder");
        QTest::addColumn<bool>("hasOrderLine");
        QTest::addColumn<QList<QStringList>>("entries");

        const QStringList full = madeEntry("Headline");
        // The smallest file, an order digit and CR LF, gives no entries.
        QTest::newRow("empty list, three bytes") << QByteArray("0\r\n") << 0 << true << QList<QStringList>{};
        QTest::newRow("empty list, month-first") << QByteArray("1\r\n") << 1 << true << QList<QStringList>{};
        QTest::newRow("two records in file order")
            << "0\r\n" + record(madeEntry("first")) + record(madeEntry("second")) << 0 << true
            << QList<QStringList>{madeEntry("first"), madeEntry("second")};
        // A CR LF inside the web text does not end the record; only a CR in the last field does.
        QTest::newRow("three-line web text stays one entry")
            << "0\r\n" + record(madeEntry("one\r\ntwo\r\nthree")) << 0 << true
            << QList<QStringList>{madeEntry("one\r\ntwo\r\nthree")};
        QTest::newRow("CR LF inside field 25 belongs to it")
            << "0\r\n" + record(fields({"w", "a"}).mid(0, 25) << "x\r\ny"
                                                              << "z")
            << 0 << true
            << QList<QStringList>{fields({"w", "a"}).mid(0, 25) << "x\r\ny"
                                                                << "z"};
        // The format has 27 fields: what stands after a 27th TAB cannot be stored, and would keep the record
        // from being saved again.
        QTest::newRow("fields beyond the 27th dropped")
            << "0\r\n" + record(fields({"w"}).mid(0, 26) << "9:00:00 AM\tmore\tand more") << 0 << true
            << QList<QStringList>{fields({"w"}).mid(0, 26) << "9:00:00 AM"};
        // A trailing TAB would open a 28th field, which is dropped along with the TAB.
        QTest::newRow("a TAB before the record's end dropped")
            << "0\r\n" + record(fields({"w"}).mid(0, 26) << "9:00:00 AM\t") << 0 << true
            << QList<QStringList>{fields({"w"}).mid(0, 26) << "9:00:00 AM"};
        // After the CR that ends a record, the next character is skipped whatever it is: "\rXb"
        // drops "X", and "b" starts the second record.
        QTest::newRow("character after the last CR dropped, LF or not")
            << QByteArray("0\r\n") + fields({"a"}).join(u'\t').toUtf8() + "\rXb" + QByteArray(26, '\t') + "\r\n"
            << 0 << true << QList<QStringList>{fields({"a"}), fields({"b"})};
        // The skipped character is taken as a whole character, so both UTF-16 units of the non-BMP
        // character go and "b" still starts the next record.
        QTest::newRow("a non-BMP character after the CR is one character")
            << QByteArray("0\r\n") + fields({"a"}).join(u'\t').toUtf8() +
                   "\r\xf0\x9f\x98\x80"
                   "b" +
                   QByteArray(26, '\t') + "\r\n"
            << 0 << true << QList<QStringList>{fields({"a"}), fields({"b"})};
        // A record cut off in its fifth field keeps the four fields that ended with a TAB; the
        // partial "Ne" is lost.
        QTest::newRow("last record without CR LF keeps completed fields")
            << "0\r\n" + record(full) + "cut\thttp://x.test/\tNot Yet\tNot Yet\tNe" << 0 << true
            << QList<QStringList>{full, fields({"cut", "http://x.test/", "Not Yet", "Not Yet"})};
        // All TABs are present and only the last field lacks its CR LF, so the record is kept with
        // that field empty.
        QTest::newRow("cut in the last field loses only it")
            << "0\r\n" + fields({"w", "p"}).join(u'\t').toUtf8() + "9:00:00 AM" << 0 << true
            << QList<QStringList>{fields({"w", "p"})};
        // Text with no TAB after the last full record completes no field and adds nothing.
        QTest::newRow("cut before the first TAB adds no entry")
            << "0\r\n" + record(full) + "half a web text\r\nstill" << 0 << true << QList<QStringList>{full};
        // chopped(1) removes the final LF; the CR alone still ends the record.
        QTest::newRow("final CR without LF ends the record")
            << "0\r\n" + record(full).chopped(1) << 0 << true << QList<QStringList>{full};
        // An order digit other than 0 or 1 is reported as the file order and empties Retrieved,
        // Forwarded and OnceDate, fields 2, 3 and 6; the other fields are kept.
        QTest::newRow("first line 5 empties the date fields only")
            << "5\r\n" + record(fields({"w", "p", "25/10/06 02:05:09 PM", "Not Yet", "New", "1", "x", "t1"}))
            << 5 << true << QList<QStringList>{fields({"w", "p", "", "", "New", "1", "", "t1"})};
        // Only "1" is the order; the two characters after it, "0" and CR, are skipped as a line
        // end would be, so the LF becomes the first character of the web text.
        QTest::newRow("first line 10: only its first character is the order")
            << "10\r\n" + record(fields({"w"})) << 1 << true << QList<QStringList>{fields({"\nw"})};
        // An empty file gives order 0 and no order line.
        QTest::newRow("empty file") << QByteArray() << 0 << false << QList<QStringList>{};
        QTest::newRow("the digit alone") << QByteArray("0") << 0 << true << QList<QStringList>{};
        // Without an order digit the first line is a record, and its dates are read in the system
        // order: "05/10/2006 14:05:09" stays 5 October in the day-first pattern.
        QTest::newRow("no order digit: read from the first character, dates in the system order")
            << record({"w", "p", "05/10/2006 14:05:09", "Not Yet"}) << 0 << false
            << QList<QStringList>{fields({"w", "p", "05/10/06 02:05:09 PM", "Not Yet"})};
        // Only a digit can be the order, so this character stays in the web text.
        QTest::newRow("non-BMP first character is no digit")
            << "\xf0\x9f\x98\x80" + record({"w"}) << 0 << false
            << QList<QStringList>{fields({QString::fromUtf8("\xf0\x9f\x98\x80w")})};
        // The byte order mark is skipped before the order digit is looked for.
        QTest::newRow("UTF-8 byte order mark before the digit is no character")
            << "\xef\xbb\xbf"
               "1\r\n" +
                   record({"w"})
            << 1 << true << QList<QStringList>{fields({"w"})};
        // Bytes that are not valid UTF-8 are read as Windows-1252, giving the accented letters and
        // the euro sign shown.
        QTest::newRow("Windows-1252 bytes")
            << QByteArray("0\r\nGr\xfc\xdf \x80") + QByteArray(26, '\t') + "\r\n"
            << 0 << true << QList<QStringList>{fields({QString::fromUtf8("Grüß €")})};
    }
    void load_followsCharacterRules()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, fileOrder);
        QFETCH(bool, hasOrderLine);
        QFETCH(QList<QStringList>, entries);
        const SelectionsLoad load = loadBytes(bytes, DayFirst, kGb);
        QCOMPARE(load.fileOrder, fileOrder);
        QCOMPARE(load.hasOrderLine, hasOrderLine);
        // None of these files is an error; each one loads, however odd its shape.
        QVERIFY(load.error.isEmpty());
        QCOMPARE(fieldLists(load.entries), entries);
    }

    void load_rewritesDateFields_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<int>("systemOrder");
        QTest::addColumn<QByteArray>("orderLine");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("loaded");
        const QDateTime oct25(QDate(2006, 10, 25), QTime(14, 5, 9));
        QTest::newRow("Not Yet kept") << kGb << int(DayFirst) << QByteArray("0") << "Not Yet"
                                      << "Not Yet";
        QTest::newRow("empty kept") << kGb << int(DayFirst) << QByteArray("0") << ""
                                    << "";
        QTest::newRow("text with digits that is no date kept")
            << kGb << int(DayFirst) << QByteArray("0") << "3 days"
            << "3 days";
        // The general form is rewritten into the load pattern: a two-digit year, a two-digit
        // 12-hour hour and a designator, as in "25/10/06 02:05:09 PM".
        QTest::newRow("general date, day-first")
            << kGb << int(DayFirst) << QByteArray("0") << generalDateText(oct25, kGb) << "25/10/06 02:05:09 PM";
        QTest::newRow("general date, month-first") << kUs << int(MonthFirst) << QByteArray("1")
                                                   << generalDateText(oct25, kUs) << "10/25/06 02:05:09 PM";
        // Separators come from the system locale, so the German locale gives dots.
        QTest::newRow("system separators")
            << kDe << int(DayFirst) << QByteArray("0") << generalDateText(oct25, kDe) << "25.10.06 02:05:09 PM";
        QTest::newRow("load pattern stays as it is")
            << kGb << int(DayFirst) << QByteArray("0") << "05/10/06 02:05:09 PM"
            << "05/10/06 02:05:09 PM";
        // A date with no time gets midnight, written 12:00:00 AM.
        QTest::newRow("date alone gets midnight") << kGb << int(DayFirst) << QByteArray("0") << "25/10/2006"
                                                  << "25/10/06 12:00:00 AM";
        QTest::newRow("ISO text") << kGb << int(DayFirst) << QByteArray("0") << "2006-10-25 14:05:09"
                                  << "25/10/06 02:05:09 PM";
        // The first line says which order the texts were written in; they are read in that order.
        QTest::newRow("written month-first, read on a day-first system")
            << kGb << int(DayFirst) << QByteArray("1") << "05/10/06 02:05:09 PM"
            << "10/05/06 02:05:09 PM";
        QTest::newRow("written day-first, read on a month-first system")
            << kUs << int(MonthFirst) << QByteArray("0") << "05/10/06 02:05:09 PM"
            << "10/05/06 02:05:09 PM";
        // The file's order decides how "25.10.06" is read, even with a separator the system does
        // not use.
        QTest::newRow("written day-first with another separator")
            << kUs << int(MonthFirst) << QByteArray("0") << "25.10.06 02:05:09 PM"
            << "10/25/06 02:05:09 PM";
        // In a month-first file, 25 in first place cannot be a month, so the text is read
        // day-first and kept.
        QTest::newRow("other order, unambiguous day")
            << kGb << int(DayFirst) << QByteArray("1") << "25/10/06 02:05:09 PM"
            << "25/10/06 02:05:09 PM";
        // Two-digit years are years 1950-2049: 29 February of year 00 is a date (2000 is a leap year).
        QTest::newRow("two-digit year 00 is 2000")
            << kGb << int(DayFirst) << QByteArray("0") << "29/02/00 10:00:00 AM"
            << "29/02/00 10:00:00 AM";
        // 2031 keeps "31", and 00:00:01 becomes 12:00:01 AM.
        QTest::newRow("four-digit year keeps its last two digits")
            << kGb << int(DayFirst) << QByteArray("0") << "02/01/2031 00:00:01"
            << "02/01/31 12:00:01 AM";
        QTest::newRow("first line 7 empties dates")
            << kGb << int(DayFirst) << QByteArray("7") << "25/10/06 02:05:09 PM"
            << "";
    }
    void load_rewritesDateFields()
    {
        QFETCH(QLocale, locale);
        QFETCH(int, systemOrder);
        QFETCH(QByteArray, orderLine);
        QFETCH(QString, text);
        QFETCH(QString, loaded);
        // The same text in the three date fields, and in a field that is not a date field.
        const QStringList in = {"w", "p", text, text, text, "7", text, text};
        const SelectionsLoad load = loadBytes(orderLine + "\r\n" + record(in), systemOrder, locale);
        QCOMPARE(load.entries.size(), 1);
        const Entry& entry = load.entries.first();
        // The three date fields get the rewrite; Status and Time1 hold the same text untouched.
        QCOMPARE(entry[Retrieved], loaded);
        QCOMPARE(entry[Forwarded], loaded);
        QCOMPARE(entry[OnceDate], loaded);
        QCOMPARE(entry[Status], text);
        QCOMPARE(entry[Time1], text);
        // A loaded file saves and loads back to the same bytes: the date treatment is done once.
        const QByteArray saved = saveBytes(load.entries, systemOrder);
        // Saving, loading and saving again gives the same bytes, so a second load changes nothing
        // the first one produced.
        QCOMPARE(saveBytes(loadBytes(saved, systemOrder, locale).entries, systemOrder), saved);
    }

    void load_dayFirstExample_comesBackInLoadPattern()
    {
        // 25 October 2006, 2:05:09 p.m., as the program writes it into "Forwarded" on a day-first system.
        const QString forwarded = generalDateText(QDateTime(QDate(2006, 10, 25), QTime(14, 5, 9)), kGb);
        // On a day-first system the stamp is written with a four-digit year and a 24-hour clock;
        // the load turns it into the load pattern.
        QCOMPARE(forwarded, "25/10/2006 14:05:09");
        const SelectionsLoad load =
            loadBytes("0\r\n" + record({"w", "p", "Not Yet", forwarded, "Suceeded", "1"}), DayFirst, kGb);
        QCOMPARE(load.entries.size(), 1);
        QCOMPARE(load.entries.first()[Forwarded], "25/10/06 02:05:09 PM");
        QCOMPARE(load.entries.first()[Retrieved], "Not Yet");
    }

    void save_writesTheFormatExactly()
    {
        // An empty list is only the order line: 0 for day-first and 1 for month-first.
        QCOMPARE(saveBytes({}, DayFirst), QByteArray("0\r\n"));
        QCOMPARE(saveBytes({}, MonthFirst), QByteArray("1\r\n"));
        const Entry entry = entryOf(madeEntry(QString::fromUtf8("Grüß\r\nzwei")));
        const QByteArray bytes = saveBytes({entry, entry}, MonthFirst);
        // CR LF and non-ASCII letters inside the web text are written as they are, in UTF-8.
        QByteArray line = madeEntry(QString::fromUtf8("Grüß\r\nzwei")).join(u'\t').toUtf8() + "\r\n";
        QCOMPARE(bytes, "1\r\n" + line + line);
        // A record has one TAB fewer than kEntryFieldCount: 26 for 27 fields.
        QCOMPARE(line.count('\t'), kEntryFieldCount - 1);
    }

    // One entry whose text the format cannot hold never costs the others their save: the list is written,
    // that entry with its text made storable (a blank for each TAB, U+FFFD for a broken character).
    void save_entryThatCannotBeStored_savedWithStorableText_data()
    {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("saved");
        // Each row puts one text that cannot be stored into one field, and gives what the save
        // turns it into.
        QTest::newRow("TAB in web text") << int(WebText) << "a\tb"
                                         << "a b";
        QTest::newRow("TAB in a date field") << int(Forwarded) << "\t"
                                             << " ";
        // A CR in the last field would end the record early, so it becomes a blank.
        QTest::newRow("CR in the last field") << int(Time20) << "9:00:00 AM\r"
                                              << "9:00:00 AM ";
        // A lone high surrogate cannot be encoded in UTF-8 and is saved as U+FFFD.
        QTest::newRow("lone surrogate")
            << int(Status) << QString(QChar(0xd800)) << QString(QChar(QChar::ReplacementCharacter));
    }
    void save_entryThatCannotBeStored_savedWithStorableText()
    {
        QFETCH(int, field);
        QFETCH(QString, text);
        QFETCH(QString, saved);
        const Entry good = entryOf(madeEntry("good"));
        Entry bad = entryOf(madeEntry("w"));
        bad[field] = text;
        Entry expected = bad;
        expected[field] = saved;

        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        // The save still succeeds, and the good entries on both sides load back unchanged.
        QVERIFY(SaveWebsiteLinks({good, bad, good}, DayFirst, buffer));
        QCOMPARE(fieldLists(loadBytes(buffer.data(), DayFirst, kGb).entries),
                 fieldLists({good, expected, good}));

        TestHome home;
        const QString path = selectionsFilePath();
        // The path form is checked too: the second save replaces a file that held only the good
        // entry.
        QVERIFY(SaveWebsiteLinks({good}, DayFirst, path));
        QVERIFY(SaveWebsiteLinks({bad, good}, DayFirst, path));
        QCOMPARE(fieldLists(LoadWebsiteLinks(path, DayFirst, kGb).entries), fieldLists({expected, good}));
    }

    void save_orderThatIsNoDateOrder_isRefused()
    {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        // Order 2 is neither day-first nor month-first, so the save returns false and writes
        // nothing at all.
        QVERIFY(!SaveWebsiteLinks({entryOf(madeEntry("good"))}, 2, buffer));
        QCOMPARE(buffer.data(), QByteArray());

        TestHome home;
        const QString path = selectionsFilePath();
        QVERIFY(SaveWebsiteLinks({entryOf(madeEntry("kept"))}, DayFirst, path));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        file.close();
        // A refused save to a path leaves the existing file unchanged, byte for byte.
        QVERIFY(!SaveWebsiteLinks({entryOf(madeEntry("other"))}, 2, path));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
    }

    // A record with a 28th field loads into an entry that saves again, and the whole list with it.
    void load_recordWithExtraField_listSavesAgain()
    {
        TestHome home;
        const QString path = selectionsFilePath();
        QStringList odd = madeEntry("odd");
        // The extra TAB opens an empty 28th field in the middle record.
        odd.last() += u'\t';
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("0\r\n" + record(madeEntry("first")) + odd.join(u'\t').toUtf8() + "\r\n" +
                   record(madeEntry("last")));
        file.close();

        const SelectionsLoad load = LoadWebsiteLinks(path, DayFirst, kGb);
        // The extra field is dropped, so "odd" loads like any other entry.
        QCOMPARE(fieldLists(load.entries),
                 (QList<QStringList>{madeEntry("first"), madeEntry("odd"), madeEntry("last")}));
        QList<Entry> entries = load.entries;
        // One change makes the list differ, then the whole list is saved and must load back equal.
        entries[0][Status] = "Suceeded";
        QVERIFY(SaveWebsiteLinks(entries, DayFirst, path));
        QCOMPARE(fieldLists(LoadWebsiteLinks(path, DayFirst, kGb).entries), fieldLists(entries));
    }

    // A byte that is not UTF-8 is read as Windows-1252 in its own field only; the rest of the file stays UTF-8.
    void load_decidesTheEncodingPerField_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QList<QStringList>>("entries");
        const QByteArray utf8 = record({QString::fromUtf8("café"), "http://x.test/", "Not Yet"});
        // The UTF-8 record placed before the one with a stray byte must keep its UTF-8 reading.
        QTest::newRow("one stray byte in another record")
            << "0\r\n" + utf8 + record({"a"}).replace("a", "caf\xe9")
            << QList<QStringList>{fields({QString::fromUtf8("café"), "http://x.test/", "Not Yet"}),
                                  fields({QString::fromUtf8("café")})};
        // The Windows-1252 reading stays inside the field with the stray byte; the record's first
        // field keeps its UTF-8 text.
        QTest::newRow("one stray byte in another field of the same record")
            << "0\r\n" + record({QString::fromUtf8("Grüß €"), "p"}).replace("\tp\t", "\tna\xefve\t")
            << QList<QStringList>{fields({QString::fromUtf8("Grüß €"), QString::fromUtf8("naïve")})};
        // Only the line with the stray bytes falls back: the first line's "é" stays UTF-8, and the
        // second line gives the curly quotes shown.
        QTest::newRow("a stray byte in one line of a web text")
            << "0\r\n" + record({QString::fromUtf8("é\r\nline")}).replace("line", "\x93q\x94")
            << QList<QStringList>{fields({QString::fromUtf8("é\r\n“q”")})};
        // An incomplete UTF-8 sequence at a field's end falls back in that field only, giving
        // "wÃ", while the next field's valid sequence reads as "ü".
        QTest::newRow("UTF-8 cut at a field's end")
            << QByteArray("0\r\nw\xc3\t\xc3\xbc") + QByteArray(kEntryFieldCount - 2, '\t') + "\r\n"
            << QList<QStringList>{fields({QString::fromUtf8("wÃ"), QString::fromUtf8("ü")})};
    }
    void load_decidesTheEncodingPerField()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QList<QStringList>, entries);
        // The same bytes must load alike from a buffer and from a file path.
        QCOMPARE(fieldLists(loadBytes(bytes, DayFirst, kGb).entries), entries);
        TestHome home;
        QFile file(selectionsFilePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        const SelectionsLoad load = LoadWebsiteLinks(selectionsFilePath(), DayFirst, kGb);
        QCOMPARE(fieldLists(load.entries), entries);
        // Saved as UTF-8 and read back the same: nothing is garbled for good.
        QVERIFY(SaveWebsiteLinks(load.entries, DayFirst, selectionsFilePath()));
        QCOMPARE(fieldLists(LoadWebsiteLinks(selectionsFilePath(), DayFirst, kGb).entries), entries);
    }

    void save_failingDevice_reportsFailure()
    {
        const QList<Entry> entries = {entryOf(madeEntry("a")), entryOf(madeEntry("b"))};
        // A 40-byte limit cuts the save short: it reports failure after exactly 40 bytes went out.
        FailingDevice device(40);
        QVERIFY(!SaveWebsiteLinks(entries, DayFirst, device));
        QCOMPARE(device.written.size(), 40);
        // With 1 << 20 bytes (1 MiB) of room, the save succeeds and writes what a buffer would
        // get.
        FailingDevice roomy(1 << 20);
        QVERIFY(SaveWebsiteLinks(entries, DayFirst, roomy));
        QCOMPARE(roomy.written, saveBytes(entries, DayFirst));
    }

    void save_path_replacesTheFileOrLeavesItWhole()
    {
        TestHome home;
        const QString path = selectionsFilePath();
        // The file lives directly in the install folder under a fixed name.
        QCOMPARE(path, home.installDir() + "/QuillmoteSelections.txt");
        QVERIFY(SaveWebsiteLinks({entryOf(madeEntry("first")), entryOf(madeEntry("second"))}, DayFirst, path));
        // The second save replaces the file whole; nothing of the first two entries remains.
        QVERIFY(SaveWebsiteLinks({entryOf(madeEntry("only"))}, MonthFirst, path));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), "1\r\n" + record(madeEntry("only")));
        // A path in a folder that does not exist cannot be saved.
        QVERIFY(!SaveWebsiteLinks({}, DayFirst, home.installDir() + "/no such folder/file.txt"));
    }

    void roundTrip_entriesTheProgramMakes_loadBackEqual_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<int>("order");
        QTest::newRow("day-first") << kGb << int(DayFirst);
        QTest::newRow("month-first") << kUs << int(MonthFirst);
        QTest::newRow("day-first, dots") << kDe << int(DayFirst);
    }
    void roundTrip_entriesTheProgramMakes_loadBackEqual()
    {
        QFETCH(QLocale, locale);
        QFETCH(int, order);
        // A fixed seed makes the 200 rounds the same on every run.
        QRandomGenerator random(20061025);
        for (int round = 0; round < 200; ++round) {
            QList<Entry> entries;
            // 0 to 3 entries per round, so empty lists are covered.
            const int count = random.bounded(4);
            for (int i = 0; i < count; ++i) {
                Entry entry;
                for (int field = 0; field < kEntryFieldCount; ++field)
                    entry[field] = randomText(random, field);
                // Date fields hold what the program puts there: "Not Yet", nothing, or a loaded date.
                for (const int field : {int(Retrieved), int(Forwarded), int(OnceDate)}) {
                    // Days drawn from 0 to 36499 after 1 January 1950 stay within 1950-2049, the
                    // years a two-digit year can name, at any second of the day.
                    const QDateTime moment(QDate(1950, 1, 1).addDays(random.bounded(36500)),
                                           QTime(0, 0).addSecs(random.bounded(86400)));
                    // Date fields take only forms that a load keeps as they are.
                    const QString choices[] = {"Not Yet", "", loadPatternText(moment, locale, order)};
                    entry[field] = choices[random.bounded(3)];
                }
                entries.append(entry);
            }
            QBuffer buffer;
            buffer.open(QIODevice::WriteOnly);
            QVERIFY(SaveWebsiteLinks(entries, order, buffer));
            const SelectionsLoad load = loadBytes(buffer.data(), order, locale);
            QCOMPARE(load.fileOrder, order);
            // Every field, including the random texts with CR LF, comes back equal.
            QCOMPARE(fieldLists(load.entries), fieldLists(entries));
        }
    }

    void load_missingOrUnreadableFile_givesEmptyList()
    {
        TestHome home;
        // A missing file is an error, but it is marked missing and a later save may create it.
        const SelectionsLoad missing = LoadWebsiteLinks(selectionsFilePath(), DayFirst, kGb);
        QVERIFY(!missing.error.isEmpty());
        QVERIFY(missing.missing);
        QVERIFY(missing.entries.isEmpty());
        QVERIFY(missing.mayReplaceFile());
        // A missing folder on the way is as missing; a link that leads nowhere is not: its file may come back.
        QVERIFY(LoadWebsiteLinks(home.installDir() + "/gone/QuillmoteSelections.txt", DayFirst, kGb).missing);
        // A link pointing at a missing file is not missing: the link itself exists, and replacing
        // it is refused.
        QCOMPARE(::symlink("gone.txt", QFile::encodeName(selectionsFilePath()).constData()), 0);
        const SelectionsLoad dangling = LoadWebsiteLinks(selectionsFilePath(), DayFirst, kGb);
        QVERIFY(!dangling.error.isEmpty());
        QVERIFY(!dangling.missing);
        QVERIFY(!dangling.mayReplaceFile());
        // The link is removed before the next case reuses the name.
        QVERIFY(QFile::remove(selectionsFilePath()));

        // A folder's path fails to read and is not missing.
        const SelectionsLoad folder = LoadWebsiteLinks(home.installDir(), DayFirst, kGb);
        QVERIFY(!folder.error.isEmpty());
        QVERIFY(!folder.missing);
        QVERIFY(folder.entries.isEmpty());

        // A zero-byte file is no error: an empty list with no order line, which a save may
        // replace.
        QFile empty(selectionsFilePath());
        QVERIFY(empty.open(QIODevice::WriteOnly));
        empty.close();
        const SelectionsLoad none = LoadWebsiteLinks(selectionsFilePath(), DayFirst, kGb);
        QVERIFY(none.error.isEmpty());
        QVERIFY(none.entries.isEmpty());
        QVERIFY(!none.hasOrderLine);
        QVERIFY(none.mayReplaceFile());
    }

    // A file that is there but cannot be read is never taken for an empty list (the next save would replace
    // it with one): it reports why, and it is not "missing".
    void load_fileThatCannotBeRead_reportsIt_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("a folder in its place") << "folder";
        QTest::newRow("a link that leads to itself") << "loop";
        QTest::newRow("a read that fails") << "io";
        QTest::newRow("no permission to read") << "denied";
        QTest::newRow("its folder cannot be searched") << "closed folder";
    }
    void load_fileThatCannotBeRead_reportsIt()
    {
        QFETCH(QString, kind);
        TestHome home;
        const QString path = selectionsFilePath();
        const QByteArray nativePath = QFile::encodeName(path);
        // Permission bits do not stop root, so these two cases could not fail and are skipped.
        if ((kind == "denied" || kind == "closed folder") && ::geteuid() == 0)
            QSKIP("root reads every file");
        if (kind == "folder") {
            QVERIFY(QDir().mkdir(path));
        } else if (kind == "loop") {
            // A link to itself cannot be resolved.
            QCOMPARE(::symlink(nativePath.constData(), nativePath.constData()), 0);
        } else if (kind == "io") {
            // Reading the process's memory from address 0 fails with EIO.
            QCOMPARE(::symlink("/proc/self/mem", nativePath.constData()), 0);
        } else {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("0\r\n" + record(madeEntry("kept")));
            file.close();
        }
        // The folder for the closed-folder case, otherwise the file itself.
        const QString closed = kind == "closed folder" ? home.installDir() : path;
        // Leaving only write permission removes read permission from the file, or read and search
        // permission from the folder, so the file cannot be reached.
        if (kind == "denied" || kind == "closed folder")
            QVERIFY(QFile::setPermissions(closed, QFileDevice::WriteOwner));
        const SelectionsLoad load = LoadWebsiteLinks(path, DayFirst, kGb);
        // Permissions are restored right after the load and before any check, so a failing check
        // cannot leave them changed.
        QFile::setPermissions(closed, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QVERIFY(!load.error.isEmpty());
        QVERIFY2(load.error.contains(path), qPrintable(load.error));
        QVERIFY(!load.missing);
        QVERIFY(load.entries.isEmpty());
        // An unreadable file is never replaceable, so the next save cannot overwrite it with an
        // empty list.
        QVERIFY(!load.mayReplaceFile());
    }

    // The same through a device: a read that stops before the device's end is an error, not a short list.
    void load_deviceThatFailsToRead_reportsIt()
    {
        const QByteArray bytes = "0\r\n" + record(madeEntry("first")) + record(madeEntry("second"));
        // Reads fail after 40 bytes, inside the first record; the load gives no entries rather
        // than a partial list.
        FailingReadDevice device(bytes, 40);
        const SelectionsLoad load = LoadWebsiteLinks(device, DayFirst, kGb);
        QVERIFY(!load.error.isEmpty());
        QVERIFY(!load.missing);
        QVERIFY(load.entries.isEmpty());
        QVERIFY(!load.mayReplaceFile());

        // With the limit at the end, the device reads normally and both records load.
        FailingReadDevice whole(bytes, bytes.size());
        const SelectionsLoad read = LoadWebsiteLinks(whole, DayFirst, kGb);
        QVERIFY(read.error.isEmpty());
        QCOMPARE(read.entries.size(), 2);
        QVERIFY(read.mayReplaceFile());
    }

    // Only the leftovers of interrupted saves go: the file's name, a dot and six letters, as Qt draws them.
    void leftoverSaveName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("leftover");
        // A leftover name is the file's exact name, a dot, and six letters with at least one
        // capital.
        QTest::newRow("six letters") << "QuillmoteSelections.txt.AbCdEf" << true;
        QTest::newRow("the file itself") << "QuillmoteSelections.txt" << false;
        QTest::newRow("five letters") << "QuillmoteSelections.txt.AbCdE" << false;
        QTest::newRow("seven letters") << "QuillmoteSelections.txt.AbCdEfG" << false;
        QTest::newRow("a digit") << "QuillmoteSelections.txt.AbCd3f" << false;
        QTest::newRow("no dot") << "QuillmoteSelections.txtxAbCdEf" << false;
        QTest::newRow("another file's") << "QuillmoteTemplates.txt.AbCdEf" << false;
        QTest::newRow("a longer name") << "MyQuillmoteSelections.txt.AbCdEf" << false;
        QTest::newRow("other case") << "quillmoteselections.txt.AbCdEf" << false;
        QTest::newRow("a backup") << "QuillmoteSelections.txt.bak" << false;
        // Six lower-case letters count as a name a person gave.
        QTest::newRow("a word of six small letters") << "QuillmoteSelections.txt.backup" << false;
        // One capital letter is enough to count as a leftover.
        QTest::newRow("one capital") << "QuillmoteSelections.txt.backuP" << true;
    }
    void leftoverSaveName()
    {
        QFETCH(QString, name);
        QFETCH(bool, leftover);
        QCOMPARE(isLeftoverSaveName(name, "QuillmoteSelections.txt"), leftover);
    }

    void removeLeftoverSaves_removesOnlyThem()
    {
        TestHome home;
        const QString path = selectionsFilePath();
        const QString folder = home.installDir();
        QVERIFY(SaveWebsiteLinks({entryOf(madeEntry("kept"))}, DayFirst, path));
        // The name Qt gives a temporary file made from the file's name, as a save's is.
        // One in 64 names Qt draws has no capital and counts as a person's; draw until one has.
        QString drawn;
        // Starts from an empty name, which has no capital, so at least one file is drawn; stops at
        // the first name with a capital or after 100 tries.
        for (int attempt = 0; attempt < 100 && drawn.right(6) == drawn.right(6).toLower(); ++attempt) {
            // Each temporary file is deleted again when it leaves scope; only its name is kept.
            QTemporaryFile temporary(path + ".XXXXXX");
            QVERIFY(temporary.open());
            drawn = QFileInfo(temporary.fileName()).fileName();
        }
        QVERIFY2(isLeftoverSaveName(drawn, "QuillmoteSelections.txt"), qPrintable(drawn));
        // The drawn name and one of the same shape count as leftovers of the selections file; the
        // last one belongs to the .ini file.
        const QStringList leftovers = {drawn, "QuillmoteSelections.txt.QwErTy", "Quillmote.ini.aBcDeF"};
        // Names that must survive: a different extension, six lower-case letters, a digit, another
        // file's name, and an unrelated file.
        const QStringList others = {"QuillmoteSelections.txt.bak", "QuillmoteSelections.txt.backup",
                                    "QuillmoteSelections.txt.AbC12x", "QuillmoteTemplates.txt.AbCdEf",
                                    "notes.txt"};
        for (const QString& name : leftovers + others) {
            QFile file(folder + u'/' + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("0\r\nhalf a rec");
        }
        // A folder and a link with leftover-shaped names must remain too, so only plain files are
        // removed.
        QVERIFY(QDir(folder).mkdir("QuillmoteSelections.txt.FoLdEr"));
        QCOMPARE(
            ::symlink("notes.txt", QFile::encodeName(folder + "/QuillmoteSelections.txt.LiNkEd").constData()),
            0);

        // Two files go for the selections file, the drawn one and QwErTy; the .ini leftover is
        // left for the second call, which removes 1.
        QCOMPARE(removeLeftoverSaves(path), 2);
        QCOMPARE(removeLeftoverSaves(folder + "/Quillmote.ini"), 1);
        const QStringList remaining =
            QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
        for (const QString& name : leftovers)
            QVERIFY2(!remaining.contains(name), qPrintable(name));
        for (const QString& name :
             others + QStringList{"QuillmoteSelections.txt", "QuillmoteSelections.txt.FoLdEr",
                                  "QuillmoteSelections.txt.LiNkEd"})
            QVERIFY2(remaining.contains(name), qPrintable(name));
        // The real file still loads its one entry.
        QCOMPARE(LoadWebsiteLinks(path, DayFirst, kGb).entries.size(), 1);
        // A missing folder removes nothing and returns 0.
        QCOMPARE(removeLeftoverSaves(home.installDir() + "/no such folder/QuillmoteSelections.txt"), 0);
    }

    void tool_printsOrderAndLoadedEntries_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("json");
        // Under LC_ALL en_GB.UTF-8 the tool's system is day-first: "10/25/2006 2:05:09 PM" becomes
        // "25/10/06 02:05:09 PM", and in the cut record "05/10/06", read month-first as 10 May,
        // becomes "10/05/06", while the unfinished fourth field is dropped.
        QTest::newRow("month-first file on a day-first system, cut off")
            << "1\r\n" + record({"one\r\ntwo", "http://x.test/", "10/25/2006 2:05:09 PM", "Not Yet", "New"}) +
                   "cut\taddr\t05/10/06 02:05:09 PM\tNot"
            << QByteArray(R"([1,[["one\r\ntwo","http://x.test/","25/10/06 02:05:09 PM","Not Yet","New"],)"
                          R"(["cut","addr","10/05/06 02:05:09 PM"]]])");
        // Order 5 is printed as it is, and the date fields come out empty.
        QTest::newRow("first line 5") << "5\r\n" + record({"w", "p", "25/10/06 02:05:09 PM", "Not Yet", "New"})
                                      << QByteArray(R"([5,[["w","p","","","New"]]])");
        QTest::newRow("empty list") << QByteArray("0\r\n") << QByteArray("[0,[]]");
        // An empty file prints order 0.
        QTest::newRow("empty file") << QByteArray() << QByteArray("[0,[]]");
    }
    void tool_printsOrderAndLoadedEntries()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, json);
        TestHome home;
        QFile file(selectionsFilePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();

        // The expected entries are written with their first fields only; the tool prints all 27.
        QJsonArray expected = QJsonDocument::fromJson(json).array();
        // Each expected entry is padded with empty strings up to kEntryFieldCount.
        QJsonArray entries = expected[1].toArray();
        for (qsizetype i = 0; i < entries.size(); ++i) {
            QJsonArray entry = entries[i].toArray();
            while (entry.size() < kEntryFieldCount)
                entry.append(QString());
            entries[i] = entry;
        }
        expected[1] = entries;

        QProcess tool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("LC_ALL", "en_GB.UTF-8");
        tool.setProcessEnvironment(env);
        tool.start(qEnvironmentVariable("QUILLMOTE_BIN_DIR") + "/quillmote-tool",
                   {"selections", selectionsFilePath()});
        // Waits at most 30 seconds for the tool to finish.
        QVERIFY(tool.waitForFinished(30000));
        QCOMPARE(tool.exitCode(), 0);
        // The output is compared as parsed JSON, so spacing does not matter.
        QCOMPARE(QJsonDocument::fromJson(tool.readAllStandardOutput()).array(), expected);
    }

    void tool_missingFileOrWrongUsage_failsOnStderr()
    {
        TestHome home;
        const QString tool = qEnvironmentVariable("QUILLMOTE_BIN_DIR") + "/quillmote-tool";
        QProcess missing;
        missing.start(tool, {"selections", selectionsFilePath()});
        QVERIFY(missing.waitForFinished(30000));
        // A missing file gives exit code 1, nothing on standard output, and the file's name on
        // standard error.
        QCOMPARE(missing.exitCode(), 1);
        QVERIFY(missing.readAllStandardOutput().isEmpty());
        QVERIFY(missing.readAllStandardError().contains("QuillmoteSelections.txt"));
        QProcess usage;
        usage.start(tool, {"selections"});
        QVERIFY(usage.waitForFinished(30000));
        // Leaving out the path gives exit code 2.
        QCOMPARE(usage.exitCode(), 2);
    }
};

QTEST_GUILESS_MAIN(TestSelectionsFile)
#include "tst_selections_file.moc"
