#include "model/entry.h"

#include <QTest>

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
        QTest::newRow("tenth time") << 16 << "Time 10";
        QTest::newRow("last time") << int(Time20) << "Time 20";
        QTest::newRow("below range") << -1 << "";
        QTest::newRow("above range") << kEntryFieldCount << "";
    }
    void columnTitle()
    {
        QFETCH(int, field);
        QFETCH(QString, title);
        QCOMPARE(entryColumnTitle(field), title);
    }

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
        QTest::newRow("CR LF in the last field") << "10:00\r\n" << int(Time20) << false << "10:00 \n";
        QTest::newRow("surrogate pair") << QString::fromUtf8("sun \xf0\x9f\x8c\x9e") << int(WebText) << true
                                        << QString::fromUtf8("sun \xf0\x9f\x8c\x9e");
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

    void storableEntry_fixesEveryField()
    {
        Entry entry;
        for (int field = 0; field < kEntryFieldCount; ++field)
            entry[field] = QStringLiteral("f%1\tx\r\n").arg(field);
        QVERIFY(!canStoreEntry(entry));
        const Entry made = ::storableEntry(entry);
        QVERIFY(canStoreEntry(made));
        QCOMPARE(made[WebText], "f0 x\r\n");
        QCOMPARE(made[Time20], "f26 x \n");
        QCOMPARE(::storableEntry(made), made);
    }
};

QTEST_GUILESS_MAIN(TestEntry)
#include "tst_entry.moc"
