// The sent-messages log: its line format read back exactly, lines a crash or a hand left broken, the file's
// order, its permissions, a failed write, and the table and filter the viewer shows it with.

#include "core/sent_messages_log.h"
#include "core/sent_messages_model.h"
#include "support/folder_files.h"
#include "support/test_home.h"

#include <QBuffer>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

namespace {

const QDateTime kMoment(QDate(2026, 12, 16), QTime(10, 15, 0), Qt::OffsetFromUTC, 3600);

SentMessageRecord record(const QString& message, const QDateTime& time = kMoment)
{
    SentMessageRecord r;
    r.time = time;
    r.entry = QStringLiteral("Latest news");
    r.pageAddress = QStringLiteral("https://news.example/today");
    r.outcome = QStringLiteral("Suceeded");
    r.message = message;
    return r;
}

QByteArray line(const QString& message, const QDateTime& time = kMoment)
{
    return formatSentMessageRecord(record(message, time));
}

QStringList messagesOf(const QList<SentMessageRecord>& records)
{
    QStringList messages;
    for (const SentMessageRecord& r : records)
        messages.append(r.message);
    return messages;
}

// The warnings given while the object lives.
class WarningCatcher
{
public:
    WarningCatcher()
    {
        s_caught = &m_warnings;
        m_previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
            if (type == QtWarningMsg)
                s_caught->append(text);
        });
    }
    ~WarningCatcher()
    {
        qInstallMessageHandler(m_previous);
        s_caught = nullptr;
    }
    const QStringList& warnings() const { return m_warnings; }

private:
    static inline QStringList* s_caught = nullptr;
    QStringList m_warnings;
    QtMessageHandler m_previous = nullptr;
};

} // namespace

class TestSentMessagesLog : public QObject
{
    Q_OBJECT

private slots:
    void record_readsBackExactly_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QDateTime>("time");
        const QString entry = QStringLiteral("Latest news");
        QTest::newRow("plain") << "Latest news: rain tomorrow" << entry << kMoment;
        QTest::newRow("tab") << "Price:\t12.50\t" << entry << kMoment;
        QTest::newRow("cr lf") << "first line\r\nsecond line\r\n" << entry << kMoment;
        QTest::newRow("lone lf") << "\nfirst\nsecond" << entry << kMoment;
        QTest::newRow("lone cr") << "first\rsecond\r" << entry << kMoment;
        QTest::newRow("backslashes") << "C:\\path\\t\\n \\\\ ends with \\"
                                     << "a\\tb" << kMoment;
        QTest::newRow("non-ASCII") << QStringLiteral("Grüße, 東京 ☔ 🌧 € ‐")
                                   << QStringLiteral("Wetter für Zürich") << kMoment;
        QTest::newRow("empty message") << "" << entry << kMoment;
        QTest::newRow("160 characters") << QString(160, u'x') << entry << kMoment;
        QTest::newRow("160 with breaks") << QString(79, u'a') + "\r\n" + QString(79, u'b') << entry << kMoment;
        QTest::newRow("entry with line breaks") << "m"
                                                << "one\r\ntwo\tthree" << kMoment;
        QTest::newRow("sent by hand") << "a test" << SentMessageRecord::sentByHandMarker() << kMoment;
        QTest::newRow("UTC") << "m" << entry << QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC);
        QTest::newRow("west of UTC, half hour")
            << "m" << entry
            << QDateTime(QDate(2026, 7, 1), QTime(23, 59, 59), Qt::OffsetFromUTC, -(3 * 3600 + 1800));
        QTest::newRow("local time") << "m" << entry << QDateTime(QDate(2026, 3, 29), QTime(12, 0, 0));
    }
    void record_readsBackExactly()
    {
        QFETCH(QString, message);
        QFETCH(QString, entry);
        QFETCH(QDateTime, time);
        SentMessageRecord written = record(message, time);
        written.entry = entry;

        const QByteArray bytes = formatSentMessageRecord(written);

        // One line of five fields, whatever the texts held.
        QVERIFY(bytes.endsWith('\n'));
        QCOMPARE(bytes.count('\n'), 1);
        QCOMPARE(bytes.count('\r'), 0);
        QCOMPARE(bytes.count('\t'), 4);
        const std::optional<SentMessageRecord> read = parseSentMessageRecord(QByteArrayView(bytes).chopped(1));
        QVERIFY(read);
        QCOMPARE(read->message, message);
        QCOMPARE(read->entry, entry);
        QCOMPARE(read->pageAddress, written.pageAddress);
        QCOMPARE(read->outcome, written.outcome);
        QCOMPARE(read->time, time);
        QCOMPARE(read->time.offsetFromUtc(), time.offsetFromUtc());
        // The same through a file with CR LF line ends.
        QByteArray crlf = bytes;
        crlf.insert(crlf.size() - 1, '\r');
        QBuffer buffer(&crlf);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        const SentMessagesRead fromFile = readSentMessages(buffer);
        QCOMPARE(fromFile.skippedLines, 0);
        QCOMPARE(fromFile.records.size(), 1);
        QVERIFY(fromFile.records[0] == *read);
    }

    void time_isIso8601WithItsOffset_data()
    {
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<QString>("written");
        QTest::newRow("one hour east") << kMoment << "2026-12-16T10:15:00+01:00";
        QTest::newRow("UTC") << QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC)
                             << "2026-01-02T03:04:05+00:00";
        QTest::newRow("west") << QDateTime(QDate(2026, 7, 1), QTime(23, 59, 59), Qt::OffsetFromUTC,
                                           -(3 * 3600 + 1800))
                              << "2026-07-01T23:59:59-03:30";
    }
    void time_isIso8601WithItsOffset()
    {
        QFETCH(QDateTime, time);
        QFETCH(QString, written);
        QCOMPARE(QString::fromUtf8(line("m", time).split('\t').first()), written);
    }

    // Between two good lines, one that holds no whole record: it alone is left out.
    void read_skipsLinesThatAreNoRecord_data()
    {
        QTest::addColumn<QByteArray>("bad");
        const QByteArray good = line("x").chopped(1);
        QTest::newRow("empty line") << QByteArray("");
        QTest::newRow("a field too few") << good.left(good.lastIndexOf('\t'));
        QTest::newRow("a field too many") << good + "\tmore";
        QTest::newRow("unknown escape") << good + "\\q";
        QTest::newRow("backslash at the end") << good + "\\";
        QTest::newRow("no time") << good.mid(good.indexOf('\t'));
        QTest::newRow("a time that is none") << "yesterday" + good.mid(good.indexOf('\t'));
        QTest::newRow("not UTF-8") << good + "\xff\xfe";
        QTest::newRow("a stray CR inside") << good.left(30) + '\r' + good.mid(30);
    }
    void read_skipsLinesThatAreNoRecord()
    {
        QFETCH(QByteArray, bad);
        QByteArray bytes = line("older") + bad + '\n' + line("newer");
        QBuffer buffer(&bytes);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        const SentMessagesRead read = readSentMessages(buffer);
        QCOMPARE(messagesOf(read.records), (QStringList{"newer", "older"}));
        QCOMPARE(read.skippedLines, 1);
        QVERIFY(read.error.isEmpty());
    }

    void read_skipsALastLineCutShort_data()
    {
        QTest::addColumn<int>("cut");
        QTest::newRow("only its LF missing") << 1;
        QTest::newRow("in the message") << 5;
        QTest::newRow("in the time") << int(line("newer").size()) - 10;
    }
    void read_skipsALastLineCutShort()
    {
        QFETCH(int, cut);
        const QByteArray newer = line("newer");
        QByteArray bytes = line("older") + newer.chopped(cut);
        QBuffer buffer(&bytes);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        const SentMessagesRead read = readSentMessages(buffer);
        QCOMPARE(messagesOf(read.records), QStringList{"older"});
        QCOMPARE(read.skippedLines, 1);
    }

    void log_appendsOneLineEach_newestReadFirst_ownerOnly()
    {
        TestHome home;
        SentMessagesLog log;
        QCOMPARE(log.path(), home.installDir() + "/Sent Messages.txt");
        QSignalSpy appended(&log, &SentMessagesLog::recordAppended);
        for (const char* message : {"first", "second\r\nline", "third"})
            QVERIFY(log.append(record(message)));

        QCOMPARE(appended.size(), 3);
        QCOMPARE(appended[1][0].value<SentMessageRecord>().message, "second\r\nline");
        QCOMPARE(fileBytes(log.path()), line("first") + line("second\r\nline") + line("third"));
        const SentMessagesRead read = log.read();
        QCOMPARE(messagesOf(read.records), (QStringList{"third", "second\r\nline", "first"}));
        QCOMPARE(QFile::permissions(log.path()), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                     QFileDevice::ReadUser | QFileDevice::WriteUser);
    }

    // A crash in the middle of a write left part of a line: that part never reads as a record, and the next
    // record starts a line of its own and is read.
    void log_appendAfterALineCutShort_keepsTheNewRecord_data()
    {
        QTest::addColumn<QByteArray>("piece");
        const QByteArray whole = line("cut short \\ über");
        QTest::newRow("in the time") << whole.left(12);
        QTest::newRow("after the entry") << whole.left(whole.indexOf("\thttps"));
        QTest::newRow("in the message") << whole.left(whole.indexOf("short"));
        QTest::newRow("after an escape's backslash") << whole.left(whole.indexOf("\\") + 1);
        QTest::newRow("inside a character") << whole.left(whole.indexOf("\xc3\xbc") + 1);
        QTest::newRow("before the line end") << whole.chopped(1);
    }
    void log_appendAfterALineCutShort_keepsTheNewRecord()
    {
        QFETCH(QByteArray, piece);
        TestHome home;
        SentMessagesLog log;
        writeFileBytes(log.path(), line("older") + piece);

        QVERIFY(log.append(record("newer")));

        QCOMPARE(fileBytes(log.path()), line("older") + piece + "\xff\n" + line("newer"));
        const SentMessagesRead read = log.read();
        QCOMPARE(messagesOf(read.records), (QStringList{"newer", "older"}));
        QCOMPARE(read.skippedLines, 1);
    }

    void log_recordsForwardingsOnly()
    {
        TestHome home;
        SentMessagesLog log;
        WorkOutcome retrieval;
        retrieval.kind = WorkOutcome::Retrieval;
        retrieval.time = kMoment;
        retrieval.row = 0;
        retrieval.webText = "Latest news";
        QVERIFY(!log.record(retrieval));
        QVERIFY(!QFile::exists(log.path()));

        WorkOutcome byHand;
        byHand.kind = WorkOutcome::Forwarding;
        byHand.time = kMoment;
        byHand.result = "Browser Failure";
        byHand.message = "a test";
        QVERIFY(log.record(byHand));
        const SentMessagesRead read = log.read();
        QCOMPARE(read.records.size(), 1);
        QCOMPARE(read.records[0].entry, "(test message)");
        QVERIFY(read.records[0].pageAddress.isEmpty());
        QCOMPARE(read.records[0].outcome, "Browser Failure");
        QVERIFY(!read.records[0].succeeded());
    }

    void pageAddress_keptWithoutItsPassword_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("kept");
        QTest::newRow("no user") << "https://news.example/a?b=c#d"
                                 << "https://news.example/a?b=c#d";
        QTest::newRow("user alone") << "https://ann@news.example/a"
                                    << "https://ann@news.example/a";
        QTest::newRow("user and password") << "https://ann:s3cret@news.example/a?b=c"
                                           << "https://ann@news.example/a?b=c";
        QTest::newRow("not an address") << "news today"
                                        << "news today";
    }
    void pageAddress_keptWithoutItsPassword()
    {
        QFETCH(QString, address);
        QFETCH(QString, kept);
        WorkOutcome outcome;
        outcome.kind = WorkOutcome::Forwarding;
        outcome.time = kMoment;
        outcome.row = 2;
        outcome.webText = "Latest news";
        outcome.pageAddress = address;
        QCOMPARE(SentMessageRecord::fromOutcome(outcome).pageAddress, kept);
    }

    // The forwarding goes on; the warning says which file and why, never what was sent.
    void failedWrite_isWarnedOf_withoutTheMessage()
    {
        TestHome home;
        const QString path = home.installDir() + "/Sent Messages.txt";
        QVERIFY(QDir().mkpath(path)); // a folder where the file should be
        SentMessagesLog log(path);
        QSignalSpy appended(&log, &SentMessagesLog::recordAppended);
        SentMessageRecord secret = record("message text 4711");
        secret.entry = "entry text 0815";
        bool written = true;
        QStringList warnings;
        {
            WarningCatcher catcher;
            written = log.append(secret);
            warnings = catcher.warnings();
        }
        QVERIFY(!written);
        QCOMPARE(appended.size(), 0);
        QCOMPARE(warnings.size(), 1);
        QVERIFY2(warnings[0].contains("sent messages log"), qPrintable(warnings[0]));
        QVERIFY(!warnings[0].contains("4711"));
        QVERIFY(!warnings[0].contains("0815"));
        QVERIFY(!warnings[0].contains("news.example"));
    }

    void read_missingFileIsEmpty_unreadableFileIsTold()
    {
        TestHome home;
        const SentMessagesRead missing = readSentMessages(home.installDir() + "/Sent Messages.txt");
        QVERIFY(missing.records.isEmpty());
        QVERIFY(missing.error.isEmpty());

        const QString folder = home.installDir() + "/folder.txt";
        QVERIFY(QDir().mkpath(folder));
        const SentMessagesRead unreadable = readSentMessages(folder);
        QVERIFY(unreadable.records.isEmpty());
        QVERIFY(!unreadable.error.isEmpty());
    }

    void model_showsRecordsNewestFirst_newOnesOnTop()
    {
        SentMessagesModel model;
        SentMessageRecord failed = record("line one\r\nline two");
        failed.outcome = "Browser Failure";
        model.setRecords({failed, record("older")});
        model.prepend(record("newest"));

        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(model.columnCount(), 5);
        QStringList headers;
        for (int column = 0; column < model.columnCount(); ++column)
            headers.append(model.headerData(column, Qt::Horizontal).toString());
        QCOMPARE(headers, (QStringList{"Time", "Entry", "Page Address", "Outcome", "Message"}));
        const auto cell = [&](int row, int column, int role = Qt::DisplayRole) {
            return model.data(model.index(row, column), role);
        };
        QCOMPARE(cell(0, SentMessagesModel::MessageColumn).toString(), "newest");
        QCOMPARE(cell(2, SentMessagesModel::MessageColumn).toString(), "older");
        // Line breaks shown as blanks in the cell; the tool tip has the message as sent.
        QCOMPARE(cell(1, SentMessagesModel::MessageColumn).toString(), "line one line two");
        QCOMPARE(cell(1, SentMessagesModel::MessageColumn, Qt::ToolTipRole).toString(), "line one\r\nline two");
        QCOMPARE(cell(1, SentMessagesModel::OutcomeColumn).toString(), "Browser Failure");
        QVERIFY(cell(1, 0, SentMessagesModel::FailedRole).toBool());
        QVERIFY(!cell(0, 0, SentMessagesModel::FailedRole).toBool());
        QCOMPARE(cell(0, SentMessagesModel::EntryColumn).toString(), "Latest news");
        QCOMPARE(cell(0, SentMessagesModel::PageAddressColumn).toString(), "https://news.example/today");
        // The time as the clock showed it where it was sent.
        QCOMPARE(cell(0, SentMessagesModel::TimeColumn).toString(), "2026-12-16 10:15:00");
    }

    void filter_keepsRowsShowingTheText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("kept");
        QTest::addColumn<bool>("arrivalShown");
        QTest::newRow("nothing typed") << "" << QStringList{"hand", "rain", "sun"} << true;
        QTest::newRow("in the message, other case") << "RAIN" << QStringList{"rain"} << true;
        QTest::newRow("in the entry") << "weather" << QStringList{"rain", "sun"} << false;
        QTest::newRow("in the page address") << "news.EXAMPLE" << QStringList{"sun"} << true;
        QTest::newRow("in the outcome") << "failure" << QStringList{"rain"} << false;
        QTest::newRow("the marker of a message by hand") << "(test" << QStringList{"hand"} << false;
        QTest::newRow("across a line break as shown") << "two lines" << QStringList{"hand"} << false;
        QTest::newRow("in the time") << "2026" << QStringList{"hand", "rain", "sun"} << true;
        QTest::newRow("nowhere") << "snow" << QStringList{} << false;
    }
    void filter_keepsRowsShowingTheText()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, kept);
        QFETCH(bool, arrivalShown);
        SentMessagesModel model;
        SentMessageRecord sun = record("sun");
        sun.entry = "Weather";
        SentMessageRecord rain = record("rain");
        rain.entry = "Weather";
        rain.pageAddress = "https://weather.test/";
        rain.outcome = "Browser Failure";
        SentMessageRecord hand = record("hand: two\nlines");
        hand.entry = SentMessageRecord::sentByHandMarker();
        hand.pageAddress.clear();
        model.setRecords({hand, rain, sun});
        SentMessagesFilter filter(model);
        const auto shown = [&filter] {
            QStringList messages;
            for (int row = 0; row < filter.rowCount(); ++row)
                messages.append(
                    filter.index(row, SentMessagesModel::MessageColumn).data().toString().section(u':', 0, 0));
            return messages;
        };

        filter.setFilterText(text);
        QCOMPARE(shown(), kept);

        // A record that arrives while the filter is set shows on top when it matches.
        model.prepend(record("rain again"));
        QCOMPARE(shown(), arrivalShown ? QStringList{"rain again"} + kept : kept);
    }
};

QTEST_GUILESS_MAIN(TestSentMessagesLog)
#include "tst_sent_messages_log.moc"
