// The sent-messages log at 50,000 records (years of forwardings): reading the file, reading it into the
// viewer's table (each row's time text made once), narrowing the table with the filter as a user types,
// and appending one record to the long file.
//   build/bench/bench_sent_messages --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

#include "core/sent_messages_log.h"
#include "core/sent_messages_model.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int kRecords = 50000;

SentMessageRecord makeRecord(int i)
{
    SentMessageRecord record;
    record.time = QDateTime(QDate(2020, 1, 1), QTime(8, 0), Qt::OffsetFromUTC, 3600).addSecs(qint64(i) * 3593);
    record.entry = QStringLiteral("Headline number %1: markets open").arg(i % 40);
    record.pageAddress =
        QStringLiteral("https://news.example.com/markets/story?id=%1&section=business").arg(i % 40);
    record.outcome = i % 17 == 0 ? QStringLiteral("Browser Failure") : QStringLiteral("Suceeded");
    // 160 characters, a line break and a TAB among them, as page texts have.
    record.message =
        QStringLiteral("Headline number %1: markets open higher\r\nShares in the technology sector rose "
                       "by %2 per cent\tin early trading; analysts expect the rally to go on")
            .arg(i % 40)
            .arg(i % 97)
            .left(160);
    return record;
}

QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

const QString& logFile()
{
    static const QString path = [] {
        const QString file = folder().filePath(QStringLiteral("Sent Messages.txt"));
        QByteArray bytes;
        for (int i = 0; i < kRecords; ++i)
            bytes += formatSentMessageRecord(makeRecord(i));
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(file));
        return file;
    }();
    return path;
}

void Read(benchmark::State& state)
{
    const QString& path = logFile();
    for (auto _ : state) {
        const SentMessagesRead read = readSentMessages(path);
        if (read.records.size() != kRecords)
            state.SkipWithError("records missing");
        benchmark::DoNotOptimize(read.records.data());
    }
    state.counters["file_MB"] = double(QFile(path).size()) / (1024 * 1024);
}
BENCHMARK(Read)->Unit(benchmark::kMillisecond);

// What opening the window costs before any widget: the file read and every row's texts made.
void ReadIntoTable(benchmark::State& state)
{
    const QString& path = logFile();
    for (auto _ : state) {
        SentMessagesModel model;
        model.setRecords(readSentMessages(path).records);
        benchmark::DoNotOptimize(model.rowCount());
    }
}
BENCHMARK(ReadIntoTable)->Unit(benchmark::kMillisecond);

// One keystroke in the filter box: all 50,000 rows looked at. The needles alternate so that every
// iteration filters anew; "headline number 7" keeps about one row in forty, "FAILURE" one in seventeen.
void Filter(benchmark::State& state)
{
    SentMessagesModel model;
    model.setRecords(readSentMessages(logFile()).records);
    SentMessagesFilter filter(model);
    const QString needles[] = {QStringLiteral("headline number 7:"), QStringLiteral("FAILURE")};
    int shown = 0;
    int turn = 0;
    for (auto _ : state) {
        filter.setFilterText(needles[turn++ % 2]);
        shown = filter.rowCount();
        benchmark::DoNotOptimize(shown);
    }
    state.counters["rows_kept_last"] = shown;
}
BENCHMARK(Filter)->Unit(benchmark::kMillisecond);

void AppendToLongFile(benchmark::State& state)
{
    const QString path = folder().filePath(QStringLiteral("Appended.txt"));
    QFile::remove(path);
    QFile::copy(logFile(), path);
    SentMessagesLog log(path);
    const SentMessageRecord record = makeRecord(7);
    for (auto _ : state) {
        if (!log.append(record))
            state.SkipWithError("append failed");
    }
}
BENCHMARK(AppendToLongFile)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
