// Loading and saving the selections file: 10,000 entries with three-line web texts, dates in the date
// fields and all twenty times filled, and half and twice that, to show the cost grows with the file.
// "load_peak_MB" is the most memory one load takes above what the process held before it.
//   build/bench/bench_selections --benchmark_repetitions=10 --benchmark_report_aggregates_only=true
//   /usr/bin/time -v build/bench/bench_selections --benchmark_filter='Load/10000$'   (whole process)

#include "model/date_text.h"
#include "model/selections_file.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <malloc.h>
#include <map>

namespace {

const QLocale kLocale(QLocale::English, QLocale::UnitedKingdom);

QList<Entry> makeEntries(int count)
{
    QList<Entry> entries;
    entries.reserve(count);
    const QDateTime start(QDate(2006, 10, 25), QTime(14, 5, 9));
    for (int i = 0; i < count; ++i) {
        Entry entry;
        entry[WebText] =
            QStringLiteral("Headline number %1: markets open higher\r\n"
                           "Shares in the technology sector rose by %2 per cent in early trading\r\n"
                           "Analysts expect the rally to continue into the afternoon session")
                .arg(i)
                .arg(i % 97);
        entry[PageAddress] =
            QStringLiteral("http://news.example.com/markets/story?id=%1&section=business").arg(i);
        // Half the entries were run (dates as the program writes them), half are new.
        if (i % 2 == 0) {
            entry[Retrieved] = generalDateText(start.addSecs(i * 61), kLocale);
            entry[Forwarded] = loadPatternText(start.addSecs(i * 67), kLocale, DayFirst);
            entry[Status] = QStringLiteral("Suceeded");
        } else {
            entry[Retrieved] = QStringLiteral("Not Yet");
            entry[Forwarded] = QStringLiteral("Not Yet");
            entry[Status] = QStringLiteral("New");
        }
        entry[RetrievalCycle] = QString::number(1 + i % 6);
        for (int t = 0; t < kEntryTimeCount; ++t)
            entry[Time1 + t] = QStringLiteral("%1:%2:00 %3")
                                   .arg(t % 12 + 1)
                                   .arg((t * 7 + i) % 60, 2, 10, QChar(u'0'))
                                   .arg(t < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
        entries.append(entry);
    }
    return entries;
}

QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

// One file per size, made once.
QString fileFor(int count)
{
    static std::map<int, QString> files;
    auto it = files.find(count);
    if (it != files.end())
        return it->second;
    const QString path = folder().filePath(QStringLiteral("selections-%1.txt").arg(count));
    if (!SaveWebsiteLinks(makeEntries(count), DayFirst, path))
        qFatal("cannot write %s", qPrintable(path));
    return files.emplace(count, path).first->second;
}

// A figure of /proc/self/status in MB ("VmRSS", "VmHWM"); -1 when there is none.
double statusMegabytes(const char* name)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key = QByteArray(name) + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return -1;
}

// The most memory one load takes above what the process held before it: the peak is reset first.
double loadPeakMegabytes(const QString& path)
{
    malloc_trim(0);
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    if (!clearRefs.open(QIODevice::WriteOnly) || clearRefs.write("5") != 1)
        return -1;
    clearRefs.close();
    const double before = statusMegabytes("VmRSS");
    {
        const SelectionsLoad load = LoadWebsiteLinks(path, DayFirst, kLocale);
        benchmark::DoNotOptimize(load);
    }
    return statusMegabytes("VmHWM") - before;
}

void Load(benchmark::State& state)
{
    const int count = int(state.range(0));
    const QString path = fileFor(count);
    for (auto _ : state) {
        SelectionsLoad load = LoadWebsiteLinks(path, DayFirst, kLocale);
        if (load.entries.size() != count)
            state.SkipWithError("wrong entry count");
        benchmark::DoNotOptimize(load);
        // Freeing the list is not part of loading it (the program keeps it for the whole run).
        state.PauseTiming();
        load = SelectionsLoad();
        state.ResumeTiming();
    }
    state.counters["file_MB"] = double(QFileInfo(path).size()) / 1e6;
    state.counters["load_peak_MB"] = loadPeakMegabytes(path);
    state.SetBytesProcessed(state.iterations() * QFileInfo(path).size());
}

void Save(benchmark::State& state)
{
    const int count = int(state.range(0));
    const QList<Entry> entries = LoadWebsiteLinks(fileFor(count), DayFirst, kLocale).entries;
    const QString path = folder().filePath(QStringLiteral("saved-%1.txt").arg(count));
    for (auto _ : state) {
        if (!SaveWebsiteLinks(entries, DayFirst, path))
            state.SkipWithError("save failed");
    }
    state.SetBytesProcessed(state.iterations() * QFileInfo(path).size());
}

// The same without the file system: building the text and encoding it.
void SaveToMemory(benchmark::State& state)
{
    const int count = int(state.range(0));
    const QList<Entry> entries = LoadWebsiteLinks(fileFor(count), DayFirst, kLocale).entries;
    qint64 size = 0;
    for (auto _ : state) {
        // Room for the whole file from the start, as a file has: the buffer's own growth is not measured.
        QByteArray bytes;
        bytes.reserve(size);
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (!SaveWebsiteLinks(entries, DayFirst, buffer))
            state.SkipWithError("save failed");
        size = buffer.size();
    }
    state.SetBytesProcessed(state.iterations() * size);
}

} // namespace

// On a machine shared with other work the fastest repetition is the figure least disturbed by it.
double fastest(const std::vector<double>& values)
{
    return *std::min_element(values.begin(), values.end());
}

BENCHMARK(Load)
    ->Arg(5000)
    ->Arg(10000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", fastest);
BENCHMARK(Save)
    ->Arg(5000)
    ->Arg(10000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", fastest);
BENCHMARK(SaveToMemory)
    ->Arg(5000)
    ->Arg(10000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", fastest);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
