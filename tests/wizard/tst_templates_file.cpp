/*
 * Tests the reader for the TAB-separated website templates file and the helpers that turn its
 * templates into entries. Raw bytes go through a QBuffer into LoadWebsiteTemplates. Each item read
 * is flattened back into a string list of name plus sub-items, so data rows can state the expected
 * fields as plain lists. The fields, record and templateFields helpers build those rows and pad
 * every template to its full field count. Other tests cover loading by path inside a TestHome
 * install directory, ticking templates whose web text is already listed, building new entries,
 * column titles and the command-line tool's JSON output.
 */
#include "support/test_home.h"
#include "wizard/templates_file.h"

#include <QBuffer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTest>

namespace {

// A template's 28 fields from the first ones given; the rest are empty.
QStringList fields(const QStringList& first)
{
    // Pads with empty strings up to kTemplateSubItemCount + 1 entries, one main field plus the
    // sub-items; a longer list is left as it is.
    QStringList all = first;
    while (all.size() < kTemplateSubItemCount + 1)
        all.append(QString());
    return all;
}

QByteArray record(const QStringList& first)
{
    // Fields are joined by TAB and ended with CR LF, then encoded as UTF-8, so rows that test
    // other byte encodings build their bytes directly.
    return fields(first).join(u'\t').toUtf8() + "\r\n";
}

// A well-formed template: name, address, web text, "Not Yet" twice, "New", a cycle and three times.
QStringList templateFields(const QString& name, const QString& webText)
{
    return fields({name, "http://weather.test/today", webText, "Not Yet", "Not Yet", "New", "1", "",
                   "7:00:00 AM", "12:00:00 PM", "6:30:00 PM"});
}

QStringList itemFields(const TemplateItem& item)
{
    // The name comes first, then the sub-items in order, so the list lines up with the field
    // positions used by fields and templateFields.
    QStringList out = {item.mainText};
    for (const QString& subItem : item.subItems)
        out.append(subItem);
    return out;
}

QList<QStringList> itemLists(const QList<TemplateItem>& items)
{
    QList<QStringList> out;
    for (const TemplateItem& item : items)
        out.append(itemFields(item));
    return out;
}

// Builds a TemplateItem without going through the reader; sub-items are numbered from 1, so
// subItem(1) receives field 1, the page address.
TemplateItem itemOf(const QStringList& first)
{
    const QStringList all = fields(first);
    TemplateItem item;
    item.mainText = all[0];
    for (int number = 1; number <= kTemplateSubItemCount; ++number)
        item.subItem(number) = all[number];
    return item;
}

QList<TemplateItem> loadBytes(const QByteArray& bytes)
{
    // Feeds the stream overload of LoadWebsiteTemplates from memory, so each data row controls the
    // exact bytes, including a missing final CR LF.
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return LoadWebsiteTemplates(buffer);
}

} // namespace

class TestTemplatesFile : public QObject
{
    Q_OBJECT

private slots:
    void read_followsCharacterRules_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QList<QStringList>>("items");

        const QStringList weather = templateFields("Weather", "Today's forecast");
        const QStringList news = templateFields("News", "Top story\r\nof the day");
        QTest::newRow("two records in file order")
            << record(weather) + record(news) << QList<QStringList>{weather, news};
        QTest::newRow("empty file") << QByteArray() << QList<QStringList>{};
        // The extra CR LF sits where the next name begins, so it becomes the first two characters
        // of that name instead of adding a record.
        QTest::newRow("empty line between records goes into the next name")
            << record(weather) + "\r\n" + record(news)
            << QList<QStringList>{weather, QStringList{"\r\n" + news[0]} + news.mid(1)};
        // fields({"Long"}) has 28 entries with the last one empty, and appending "\textra" makes a
        // 29th. Everything after the 27th TAB up to CR LF goes into the last field, so it reads
        // "\textra" and the first 27 fields are unchanged.
        QTest::newRow("29 fields: the 28th TAB and 29th field go into Time 20")
            << (fields({"Long"}).join(u'\t') + "\textra\r\n").toUtf8()
            << QList<QStringList>{fields({"Long"}).mid(0, 27) << "\textra"};
        // Only the CR LF after the last field ends the record here; the ones inside the name and
        // the web text are kept as text.
        QTest::newRow("CR LF inside a field stays in it")
            << record({"Name\r\nsecond line", "addr", "web\r\ntext"})
            << QList<QStringList>{fields({"Name\r\nsecond line", "addr", "web\r\ntext"})};
        // The unfinished record keeps the three fields closed by a TAB. "Not Y" has no TAB after
        // it and is dropped, and the rest are padded empty.
        QTest::newRow("cut short: completed fields kept, the one being read lost")
            << record(weather) + "Cut\thttp://x.test/\tanchor text\tNot Y"
            << QList<QStringList>{weather, fields({"Cut", "http://x.test/", "anchor text"})};
        QTest::newRow("cut right after the first TAB: the item exists")
            << QByteArray("Name only\t") << QList<QStringList>{fields({"Name only"})};
        // The CR LF after "trailing words" stays in the name being read, and "more" is never
        // closed by a TAB, so no second item appears.
        QTest::newRow("text after the last CR LF without a TAB adds nothing")
            << record(weather) + "trailing words\r\nmore" << QList<QStringList>{weather};
        // The 28th field ends at the CR. One more character, here X, is skipped, so the next name
        // is "b", completed by its TAB.
        QTest::newRow("character after the last CR dropped, LF or not")
            << (fields({"a"}).join(u'\t') + "\rXb\t").toUtf8()
            << QList<QStringList>{fields({"a"}), fields({"b"})};
        // Without the final LF the record still counts, because the data ends right after the CR.
        QTest::newRow("last record ended by CR alone")
            << record(weather).chopped(1) << QList<QStringList>{weather};
        // Single high bytes are read as Windows-1252, giving the accented and curly-quote
        // characters of the expected row. The CR LF that follows the third field's TAB ends this
        // record, and the remaining fields come back empty.
        QTest::newRow("Windows-1252 bytes")
            << QByteArray("Caf\xe9\taddr\t\x93quoted\x94\t\r\n")
            << QList<QStringList>{fields({QString::fromUtf8("Café"), "addr", QString::fromUtf8("“quoted”")})};
    }
    void read_followsCharacterRules()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QList<QStringList>, items);
        const QList<TemplateItem> read = loadBytes(bytes);
        QCOMPARE(itemLists(read), items);
        // Every item, even one cut short, must come back with exactly kTemplateSubItemCount
        // sub-items.
        for (const TemplateItem& item : read)
            QCOMPARE(int(item.subItems.size()), kTemplateSubItemCount);
    }

    void load_missingOrUnreadableFile_givesNoItems()
    {
        // TestHome provides the install directory, and the templates file lives directly in it
        // under a fixed name.
        TestHome home;
        QCOMPARE(templatesFilePath(), home.installDir() + "/QuillmoteTemplates.txt");
        QString error;
        // A missing file and a directory path both give an empty list and set the error text.
        QVERIFY(LoadWebsiteTemplates(templatesFilePath(), &error).isEmpty());
        QVERIFY(!error.isEmpty());
        QVERIFY(LoadWebsiteTemplates(home.installDir(), &error).isEmpty());
        QVERIFY(!error.isEmpty());

        QFile file(templatesFilePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(record(templateFields("Weather", "forecast")));
        file.close();
        // The same error string is passed in again, so a successful load must clear it, not just
        // leave it unchanged.
        const QList<TemplateItem> items = LoadWebsiteTemplates(templatesFilePath(), &error);
        QVERIFY(error.isEmpty());
        QCOMPARE(items.size(), 1);
        QCOMPARE(items.first().webText(), "forecast");
    }

    // Each row gives the template web texts, the entry web texts and the expected tick for each
    // template, in template order. Matching is exact, so case, CR LF and trailing blanks all
    // count.
    void checkKnownTemplates_ticksExactMatchesOnly_data()
    {
        QTest::addColumn<QStringList>("templateTexts");
        QTest::addColumn<QStringList>("entryTexts");
        QTest::addColumn<QList<bool>>("ticks");
        QTest::newRow("known text ticked, other case not")
            << QStringList{"Weather today", "weather today", "News"} << QStringList{"Sport", "Weather today"}
            << QList<bool>{true, false, false};
        // An entry text with an extra trailing CR LF matches neither template, not even the ones
        // it starts with.
        QTest::newRow("multi-line text must match whole")
            << QStringList{"a\r\nb", "a"} << QStringList{"a\r\nb\r\n"} << QList<bool>{false, false};
        QTest::newRow("trailing blank differs")
            << QStringList{"News "} << QStringList{"News"} << QList<bool>{false};
        QTest::newRow("several templates with one text all ticked")
            << QStringList{"x", "x"} << QStringList{"x"} << QList<bool>{true, true};
        QTest::newRow("no entries") << QStringList{"x"} << QStringList{} << QList<bool>{false};
        // With no templates the result is empty, since there is one tick per template.
        QTest::newRow("no templates") << QStringList{} << QStringList{"x"} << QList<bool>{};
    }
    void checkKnownTemplates_ticksExactMatchesOnly()
    {
        QFETCH(QStringList, templateTexts);
        QFETCH(QStringList, entryTexts);
        QFETCH(QList<bool>, ticks);
        QList<TemplateItem> items;
        for (const QString& text : templateTexts)
            items.append(itemOf({"name", "addr", text}));
        QList<Entry> entries;
        for (const QString& text : entryTexts) {
            Entry entry;
            entry[WebText] = text;
            entry[PageAddress] = "addr";
            entries.append(entry);
        }
        QCOMPARE(CheckKnownTemplates(items, entries), ticks);
    }

    void newTemplateEntries_tickedAndNotYetListed_data()
    {
        QTest::addColumn<QStringList>("templateTexts");
        QTest::addColumn<QList<bool>>("ticked");
        QTest::addColumn<QStringList>("entryTexts");
        // Each returned entry is written as web text, @ and page address, so the order and the
        // source template are checked in one list.
        QTest::addColumn<QStringList>("added"); // "text@address"
        QTest::newRow("ticked ones in template order")
            << QStringList{"a", "b", "c"} << QList<bool>{true, false, true} << QStringList{"x"}
            << QStringList{"a@addr0", "c@addr2"};
        QTest::newRow("a listed text adds nothing")
            << QStringList{"a", "b"} << QList<bool>{true, true} << QStringList{"b"} << QStringList{"a@addr0"};
        // Duplicate ticked texts yield one entry, taken from the earlier template at addr0.
        QTest::newRow("one text ticked twice, the first taken")
            << QStringList{"a", "a"} << QList<bool>{true, true} << QStringList{} << QStringList{"a@addr0"};
        QTest::newRow("other case is another text")
            << QStringList{"News"} << QList<bool>{true} << QStringList{"news"} << QStringList{"News@addr0"};
        QTest::newRow("nothing ticked")
            << QStringList{"a"} << QList<bool>{false} << QStringList{} << QStringList{};
        // A template past the end of the tick list is treated as unticked.
        QTest::newRow("fewer ticks than templates")
            << QStringList{"a", "b"} << QList<bool>{true} << QStringList{} << QStringList{"a@addr0"};
    }
    void newTemplateEntries_tickedAndNotYetListed()
    {
        QFETCH(QStringList, templateTexts);
        QFETCH(QList<bool>, ticked);
        QFETCH(QStringList, entryTexts);
        QFETCH(QStringList, added);
        QList<TemplateItem> items;
        for (int i = 0; i < templateTexts.size(); ++i)
            items.append(itemOf({"name", QStringLiteral("addr%1").arg(i), templateTexts[i], "Not Yet"}));
        QList<Entry> entries;
        for (const QString& text : entryTexts) {
            // Existing entries carry only a web text, which is all the already-listed check needs
            // in these rows.
            Entry entry;
            entry[WebText] = text;
            entries.append(entry);
        }
        QStringList got;
        for (const Entry& entry : newTemplateEntries(items, ticked, entries)) {
            got.append(entry[WebText] + u'@' + entry[PageAddress]);
            QCOMPARE(entry[Retrieved], "Not Yet");
        }
        QCOMPARE(got, added);
    }

    void templateEntry_mapsFieldsAndMakesThemStorable()
    {
        // Field n is labelled fn, so each comparison shows which field lands in which entry
        // column.
        QStringList all;
        for (int i = 1; i <= 28; ++i)
            all.append(QStringLiteral("f%1").arg(i));
        // The 28th field gets a TAB to test how a TAB inside a field is stored.
        all[27] = "6:00:00 PM\tstray";
        const Entry entry = templateEntry(itemOf(all));
        QCOMPARE(entry[WebText], "f3");
        QCOMPARE(entry[PageAddress], "f2");
        QCOMPARE(entry[Retrieved], "f4");
        QCOMPARE(entry[RetrievalCycle], "f7");
        QCOMPARE(entry[OnceDate], "f8");
        QCOMPARE(entry[Time1], "f9");
        QCOMPARE(entry[25], "f27");
        // The TAB inside the last field is replaced by a space, and the resulting entry passes
        // canStoreEntry.
        QCOMPARE(entry[Time20], "6:00:00 PM stray");
        QVERIFY(canStoreEntry(entry));
    }

    void columnTitles()
    {
        QStringList titles;
        // Columns 0 through kTemplateSubItemCount give 28 titles: eight named columns, then Time 1
        // to Time 20.
        for (int column = 0; column <= kTemplateSubItemCount; ++column)
            titles.append(templateColumnTitle(column));
        QStringList expected = {"Entry Name", "Page Address", "Web txt",        "Retrieved",
                                "Forwarded",  "Status",       "Retrieve Cycle", "Once Date"};
        for (int i = 1; i <= 20; ++i)
            expected.append(QStringLiteral("Time %1").arg(i));
        QCOMPARE(titles, expected);
        // One past the last column gives an empty title.
        QCOMPARE(templateColumnTitle(28), QString());
    }

    void tool_printsItemsInFileOrder()
    {
        TestHome home;
        QFile file(templatesFilePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Writes three records: a normal one, a 29-field one preceded by an empty line, and a last
        // one cut off inside its third field.
        file.write(record(templateFields("Weather", "forecast")) + "\r\n" +
                   (fields({"Long"}).join(u'\t') + "\textra\r\n").toUtf8() + "Cut\taddr\tNot");
        file.close();

        QJsonArray expected;
        // The tool prints each item as a pair: the name, then an array of its sub-items.
        const auto add = [&](const QStringList& all) {
            expected.append(QJsonArray{all[0], QJsonArray::fromStringList(all.mid(1))});
        };
        add(templateFields("Weather", "forecast"));
        // The empty line moves into the name, and fields 1 to 26 are empty before the "\textra"
        // last field, as in the 29-field data row.
        add(QStringList{"\r\nLong"} + fields({}).mid(1, 26) + QStringList{"\textra"});
        // Only "Cut" and "addr" were closed by a TAB, so "Not" is lost.
        add(fields({"Cut", "addr"}));

        const QString tool = qEnvironmentVariable("QUILLMOTE_BIN_DIR") + "/quillmote-tool";
        QProcess run;
        run.start(tool, {"templates", templatesFilePath()});
        // waitForFinished gives up after 30 seconds and returns false, which fails the test
        // instead of hanging it.
        QVERIFY(run.waitForFinished(30000));
        QCOMPARE(run.exitCode(), 0);
        QCOMPARE(QJsonDocument::fromJson(run.readAllStandardOutput()).array(), expected);

        // A missing file must exit with 1, print nothing to standard output and name the file on
        // standard error.
        QProcess missing;
        missing.start(tool, {"templates", home.installDir() + "/none.txt"});
        QVERIFY(missing.waitForFinished(30000));
        QCOMPARE(missing.exitCode(), 1);
        QVERIFY(missing.readAllStandardOutput().isEmpty());
        QVERIFY(missing.readAllStandardError().contains("none.txt"));
    }
};

// Runs the tests under a QCoreApplication with no GUI. The .moc include supplies the meta-object
// code for the Q_OBJECT class defined in this source file.
QTEST_GUILESS_MAIN(TestTemplatesFile)
#include "tst_templates_file.moc"
