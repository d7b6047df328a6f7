// The entries as the table the main list shows: its shape, its titles, and every change told to a view in the
// order a view can follow (checked by Qt's own model tester).

#include "model/entry_model.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

namespace {

Entry entry(const QString& text)
{
    Entry e;
    e[WebText] = text;
    e[Status] = "New";
    return e;
}

QStringList texts(const EntryModel& model)
{
    QStringList list;
    for (int row = 0; row < model.rowCount(); ++row)
        list << model.index(row, WebText).data().toString();
    return list;
}

} // namespace

class TestEntryModel : public QObject
{
    Q_OBJECT

private slots:
    void shape_andTitles()
    {
        EntryModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setEntries({entry("a"), entry("b")});
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.columnCount(), kEntryFieldCount);
        QCOMPARE(model.headerData(WebText, Qt::Horizontal).toString(), "Web txt");
        QCOMPARE(model.headerData(PageAddress, Qt::Horizontal).toString(), "Page Address");
        QCOMPARE(model.headerData(Time1, Qt::Horizontal).toString(), "Time 1");
        QCOMPARE(model.headerData(Time20, Qt::Horizontal).toString(), "Time 20");
        QVERIFY(!model.headerData(kEntryFieldCount, Qt::Horizontal).isValid());
        QCOMPARE(model.index(1, Status).data().toString(), "New");
        // A table: no row has children.
        QCOMPARE(model.rowCount(model.index(0, 0)), 0);
    }

    void moves_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("target");
        QTest::addColumn<bool>("moved");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("first down one") << 0 << 1 << true << QStringList{"b", "a", "c", "d"};
        QTest::newRow("first to the end") << 0 << 3 << true << QStringList{"b", "c", "d", "a"};
        QTest::newRow("last up one") << 3 << 2 << true << QStringList{"a", "b", "d", "c"};
        QTest::newRow("last to the top") << 3 << 0 << true << QStringList{"d", "a", "b", "c"};
        QTest::newRow("onto itself") << 1 << 1 << false << QStringList{"a", "b", "c", "d"};
        QTest::newRow("past the end") << 2 << 4 << false << QStringList{"a", "b", "c", "d"};
        QTest::newRow("from before the first") << -1 << 0 << false << QStringList{"a", "b", "c", "d"};
    }
    void moves()
    {
        QFETCH(int, row);
        QFETCH(int, target);
        QFETCH(bool, moved);
        QFETCH(QStringList, order);
        EntryModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setEntries({entry("a"), entry("b"), entry("c"), entry("d")});
        QSignalSpy rowsMoved(&model, &EntryModel::rowsMoved);
        QCOMPARE(model.move(row, target), moved);
        QCOMPARE(texts(model), order);
        QCOMPARE(rowsMoved.size(), moved ? 1 : 0);
        // The model's rows are the entries' rows.
        for (int i = 0; i < model.count(); ++i)
            QCOMPARE(model.entry(i)[WebText], order[i]);
    }

    void edits_appends_andRemovals()
    {
        EntryModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setEntries({entry("a")});
        QSignalSpy changed(&model, &EntryModel::dataChanged);

        // A field edit is stored as the selections file can hold it, and told for that cell only.
        QVERIFY(model.setData(model.index(0, PageAddress), "http://x\ty"));
        QCOMPARE(model.entry(0)[PageAddress], "http://x y");
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed[0][0].value<QModelIndex>(), model.index(0, PageAddress));
        QCOMPARE(changed[0][1].value<QModelIndex>(), model.index(0, PageAddress));
        // The same text again changes nothing and tells nothing.
        QVERIFY(!model.setField(0, PageAddress, "http://x y"));
        QCOMPARE(changed.size(), 1);
        // Outside the table nothing is written.
        QVERIFY(!model.setField(1, WebText, "x"));
        QVERIFY(!model.setField(0, kEntryFieldCount, "x"));

        model.append(entry("b\tc"));
        QCOMPARE(texts(model), (QStringList{"a", "b c"}));
        QVERIFY(model.remove(0));
        QVERIFY(!model.remove(1));
        QCOMPARE(texts(model), (QStringList{"b c"}));
    }
};

QTEST_GUILESS_MAIN(TestEntryModel)
#include "tst_entry_model.moc"
