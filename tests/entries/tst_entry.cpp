/*
 * Checks the entry helpers field by field: the column titles, making a text storable in a given
 * field, and the conversion between an entry's columns and EntrySettings. A tab becomes a space in
 * any field, and an unpaired surrogate becomes the replacement character. In the last field a CR
 * before LF becomes a space, while line breaks elsewhere are kept. Reading settings packs the time
 * columns and parses the cycle. Applying them writes the times from Time 1 on, empties the rest
 * and keeps a cycle that is not a number.
 */
#include "model/entry.h"
#include "model/entry_settings.h"

#include <QTest>

namespace {

// An entry with every column filled in, the times at the given columns (1 to 20).
Entry listedEntry(const QString& cycle, const QList<std::pair<int, QString>>& times)
{
    Entry entry;
    entry[WebText] = "Headline\r\nsecond line";
    entry[PageAddress] = "https://news.example.test/a?b=1";
    entry[Retrieved] = "16/12/26 09:30:05 AM";
    entry[Forwarded] = "Not Yet";
    entry[Status] = "Suceeded";
    entry[RetrievalCycle] = cycle;
    entry[OnceDate] = "01/01/26 12:00:00 AM";
    for (const auto& [column, time] : times)
        entry[Time1 + column - 1] = time;
    return entry;
}

} // namespace

// These declarations let Entry and EntrySettings serve as QTest data columns.
Q_DECLARE_METATYPE(Entry)
Q_DECLARE_METATYPE(EntrySettings)

class TestEntry : public QObject
{
    Q_OBJECT

private slots:
    void columnTitle_data()
    {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("title");
        QTest::newRow("web text") << int(WebText) << "Web txt";
        QTest::newRow("page address") << int(PageAddress) << "Page Address";
        QTest::newRow("retrieved") << int(Retrieved) << "Retrieved";
        QTest::newRow("forwarded") << int(Forwarded) << "Forwarded";
        QTest::newRow("status") << int(Status) << "Status";
        QTest::newRow("retrieval cycle") << int(RetrievalCycle) << "Retrieval Cycle";
        QTest::newRow("once date") << int(OnceDate) << "Once Date";
        QTest::newRow("first time") << int(Time1) << "Time 1";
        // Field 16 is the tenth time because Time1 is field 7: 16 - 7 + 1 = 10.
        QTest::newRow("tenth time") << 16 << "Time 10";
        QTest::newRow("last time") << int(Time20) << "Time 20";
        // Indices outside 0 to kEntryFieldCount - 1 have an empty title.
        QTest::newRow("below range") << -1 << "";
        QTest::newRow("above range") << kEntryFieldCount << "";
    }
    void columnTitle()
    {
        QFETCH(int, field);
        QFETCH(QString, title);
        QCOMPARE(entryColumnTitle(field), title);
    }

    // storable is canStoreInField on the input text; made is what storableText returns, which must
    // itself be storable.
    void storableText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("field");
        QTest::addColumn<bool>("storable");
        QTest::addColumn<QString>("made");
        QTest::newRow("plain") << "Weather today" << int(WebText) << true << "Weather today";
        QTest::newRow("empty") << "" << int(Time20) << true << "";
        QTest::newRow("multi-line web text")
            << "one\r\ntwo\r\nthree" << int(WebText) << true << "one\r\ntwo\r\nthree";
        QTest::newRow("CR inside field 25") << "a\rb" << 25 << true << "a\rb";
        QTest::newRow("LF inside the last field") << "a\nb" << int(Time20) << true << "a\nb";
        QTest::newRow("TAB in web text") << "cell\tcell" << int(WebText) << false << "cell cell";
        QTest::newRow("TAB in the last field") << "10:00\t" << int(Time20) << false << "10:00 ";
        // Only the CR before the final LF becomes a space, and the tab before it does too.
        QTest::newRow("CR LF in the last field") << "10:00\r\n" << int(Time20) << false << "10:00 \n";
        QTest::newRow("surrogate pair") << QString::fromUtf8("sun \xf0\x9f\x8c\x9e") << int(WebText) << true
                                        << QString::fromUtf8("sun \xf0\x9f\x8c\x9e");
        // Unpaired halves of a surrogate pair, each replaced by the replacement character, while a
        // whole pair is kept.
        const QChar high(0xd83c);
        const QChar low(0xdf1e);
        const QChar replacement(QChar::ReplacementCharacter);
        QTest::newRow("lone high surrogate") << QString(u'a' + QString(high) + u'b') << int(Status) << false
                                             << QString(u'a' + QString(replacement) + u'b');
        QTest::newRow("lone low surrogate at end") << QString(u'a' + QString(low)) << int(PageAddress) << false
                                                   << QString(u'a' + QString(replacement));
    }
    void storableText()
    {
        QFETCH(QString, text);
        QFETCH(int, field);
        QFETCH(bool, storable);
        QFETCH(QString, made);
        QCOMPARE(canStoreInField(text, field), storable);
        QCOMPARE(::storableText(text, field), made);
        QVERIFY(canStoreInField(made, field));
    }

    // Every field gets a tab and a CR LF; each one is fixed by its own rule, and a second pass
    // changes nothing.
    void storableEntry_fixesEveryField()
    {
        Entry entry;
        for (int field = 0; field < kEntryFieldCount; ++field)
            entry[field] = QStringLiteral("f%1\tx\r\n").arg(field);
        QVERIFY(!canStoreEntry(entry));
        const Entry made = ::storableEntry(entry);
        QVERIFY(canStoreEntry(made));
        QCOMPARE(made[WebText], "f0 x\r\n");
        // Time20 is field 26: the tab becomes a space, and so does the CR of its CR LF.
        QCOMPARE(made[Time20], "f26 x \n");
        QCOMPARE(::storableEntry(made), made);
    }

    // Reading skips empty time columns and reads the cycle as a number, so "9" is kept even if no
    // choice offers it; an empty or non-numeric cycle reads as nullopt.
    void entrySettings_readFromAnEntry_data()
    {
        QTest::addColumn<Entry>("entry");
        QTest::addColumn<EntrySettings>("expected");
        const QString text = "Headline\r\nsecond line";
        const QString address = "https://news.example.test/a?b=1";
        QTest::newRow("cycle and times in the first columns")
            << listedEntry("14", {{1, "9:00:00 AM"}, {2, "5:00:00 PM"}})
            << EntrySettings{text, address, 14, {"9:00:00 AM", "5:00:00 PM"}};
        QTest::newRow("times with empty columns between them, packed")
            << listedEntry("7", {{2, "9:00:00 AM"}, {5, "1:00:00 PM"}, {20, "11:00:00 PM"}})
            << EntrySettings{text, address, 7, {"9:00:00 AM", "1:00:00 PM", "11:00:00 PM"}};
        QTest::newRow("a cycle no choice offers is still its number")
            << listedEntry("9", {}) << EntrySettings{text, address, 9, {}};
        QTest::newRow("no cycle") << listedEntry("", {{1, "9:00:00 AM"}})
                                  << EntrySettings{text, address, std::nullopt, {"9:00:00 AM"}};
        QTest::newRow("a cycle that is no number")
            << listedEntry("Week", {}) << EntrySettings{text, address, std::nullopt, {}};
    }
    void entrySettings_readFromAnEntry()
    {
        QFETCH(Entry, entry);
        QFETCH(EntrySettings, expected);
        QCOMPARE(entrySettings(entry), expected);
    }

    void entrySettings_appliedToAnEntry_data()
    {
        QTest::addColumn<Entry>("entry");
        QTest::addColumn<EntrySettings>("settings");
        QTest::addColumn<Entry>("expected");
        const Entry listed =
            listedEntry("14", {{1, "9:00:00 AM"}, {2, ""}, {3, "5:00:00 PM"}, {20, "11:00:00 PM"}});

        // Applying one time writes it into Time1 and empties Time 2 to Time 20.
        Entry edited = listed;
        edited[WebText] = "Other text";
        edited[PageAddress] = "http://other.example.test/";
        edited[RetrievalCycle] = "7";
        for (int field = Time1; field <= Time20; ++field)
            edited[field] = QString();
        edited[Time1] = "6:00:00 AM";
        QTest::newRow("every setting changed, the time columns after the last one emptied")
            << listed << EntrySettings{"Other text", "http://other.example.test/", 7, {"6:00:00 AM"}} << edited;

        // The listed times at columns 1, 3 and 20 move to columns 1, 2 and 3, and Time20 is
        // emptied.
        Entry packed = listed;
        packed[Time1 + 1] = "5:00:00 PM";
        packed[Time1 + 2] = "11:00:00 PM";
        packed[Time20] = QString();
        QTest::newRow("its own settings back: the times packed, nothing else changed")
            << listed << entrySettings(listed) << packed;

        // Tabs in both texts become spaces on the way in.
        Entry storable = packed;
        storable[WebText] = "price 12.50";
        storable[PageAddress] = "http://a.example.test/ page";
        QTest::newRow("texts made storable") << listed
                                             << EntrySettings{"price\t12.50",
                                                              "http://a.example.test/\tpage",
                                                              14,
                                                              {"9:00:00 AM", "5:00:00 PM", "11:00:00 PM"}}
                                             << storable;

        // The listed "Week" reads as no cycle, and applying no cycle leaves "Week" in the column.
        Entry keptCycle = packed;
        keptCycle[RetrievalCycle] = "Week";
        Entry listedWeek = listed;
        listedWeek[RetrievalCycle] = "Week";
        QTest::newRow("a cycle of nothing leaves the column")
            << listedWeek << entrySettings(listedWeek) << keptCycle;

        // The hours run i % 12 + 1, so i = 12 gives "1:30:00 AM" again.
        QStringList twenty;
        for (int i = 0; i < kEntryTimeCount; ++i)
            twenty << QStringLiteral("%1:30:00 AM").arg(i % 12 + 1);
        Entry full = listed;
        for (int i = 0; i < kEntryTimeCount; ++i)
            full[Time1 + i] = twenty[i];
        QTest::newRow("twenty times fill every column")
            << listed << EntrySettings{listed[WebText], listed[PageAddress], 14, twenty} << full;
    }
    void entrySettings_appliedToAnEntry()
    {
        QFETCH(Entry, entry);
        QFETCH(EntrySettings, settings);
        QFETCH(Entry, expected);
        applyEntrySettings(entry, settings);
        QCOMPARE(entry, expected);
        // Every applied entry must also be storable as a whole.
        QVERIFY(canStoreEntry(entry));
    }

    // A new entry is stamped "Not Yet" twice and "New", with the cycle as text and the times from
    // Time1 on; the tab in the web text becomes a space and the CR LF stays.
    void newEntry_isNotYetRetrievedOrForwarded_andNew()
    {
        const EntrySettings settings{
            "Top story\r\nsecond\tline", "https://news.example.test/a", 7, {"2:07:45 PM", "9:07:45 PM"}};
        const Entry made = newEntry(settings);
        Entry expected;
        expected[WebText] = "Top story\r\nsecond line";
        expected[PageAddress] = "https://news.example.test/a";
        expected[Retrieved] = "Not Yet";
        expected[Forwarded] = "Not Yet";
        expected[Status] = "New";
        expected[RetrievalCycle] = "7";
        expected[Time1] = "2:07:45 PM";
        expected[Time1 + 1] = "9:07:45 PM";
        QCOMPARE(made, expected);
    }
};

QTEST_GUILESS_MAIN(TestEntry)
#include "tst_entry.moc"
