// The page stripper's speed on real pages: all corpus pages joined into one text, stripped in process.
//   StripHtml                   the program's stripping (the fastest scanner this processor runs)
//   StripScanner/<name>         each scanner on its own
//   StripHtmlExactScriptSteps   the fastest scanner when a script element joins a new one (exact steps first)
//   RegexOnePassPerStep         the five steps as QRegularExpression replacements (JIT), once each, on the
//                               text already decoded: the plain way to write it, and the figure to beat
//   RegexOnePassPerStepUnchecked  the same, walking the matches without Qt's UTF-16 check of the text
// Run: build/bench/bench_strip [--benchmark_repetitions=5 --benchmark_report_aggregates_only=true]

#include "retrieval/strip_html.h"
#include "retrieval/strip_reference.h"

#include <QDir>
#include <QFile>

#include <benchmark/benchmark.h>

namespace {

const QByteArray& corpusText()
{
    static const QByteArray text = [] {
        QByteArray all;
        const QDir dir(QStringLiteral(QUILLMOTE_CORPUS_DIR));
        for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) {
            QFile file(dir.filePath(name));
            if (file.open(QIODevice::ReadOnly))
                all += file.readAll();
        }
        return all;
    }();
    return text;
}

bool haveCorpus(benchmark::State& state)
{
    if (corpusText().isEmpty()) {
        state.SkipWithError("no corpus pages in " QUILLMOTE_CORPUS_DIR);
        return false;
    }
    return true;
}

void StripHtmlBench(benchmark::State& state)
{
    if (!haveCorpus(state))
        return;
    const QByteArray& page = corpusText();
    for (auto _ : state) {
        QByteArray text = StripHtml(page);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * page.size());
}
BENCHMARK(StripHtmlBench)->Name("StripHtml")->Unit(benchmark::kMillisecond);

void StripScannerBench(benchmark::State& state, StripHtmlScanners::Scanner scanner)
{
    if (!haveCorpus(state))
        return;
    if (!StripHtmlScanners::available().contains(scanner)) {
        state.SkipWithError("this processor does not run that scanner");
        return;
    }
    const QByteArray& page = corpusText();
    bool exact = false;
    for (auto _ : state) {
        StripHtmlScanners::Result result = StripHtmlScanners::strip(page, scanner);
        exact = result.usedExactScriptSteps;
        benchmark::DoNotOptimize(result.text.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * page.size());
    state.counters["exact_script_steps"] = exact ? 1 : 0;
}
BENCHMARK_CAPTURE(StripScannerBench, portable, StripHtmlScanners::Scanner::Portable)
    ->Name("StripScanner/portable")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(StripScannerBench, avx2, StripHtmlScanners::Scanner::Avx2)
    ->Name("StripScanner/avx2")
    ->Unit(benchmark::kMillisecond);

// The same text behind a pair of nested script elements, which sends the whole of it through the exact
// script steps first: what a page with such a join costs.
void StripHtmlExactScriptSteps(benchmark::State& state)
{
    if (!haveCorpus(state))
        return;
    const QByteArray page =
        R"(<script type="text/javascript">a<script type="text/javascript">b</script>c</script>)" + corpusText();
    bool exact = false;
    for (auto _ : state) {
        StripHtmlScanners::Result result =
            StripHtmlScanners::strip(page, StripHtmlScanners::available().constLast());
        exact = result.usedExactScriptSteps;
        benchmark::DoNotOptimize(result.text.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * page.size());
    state.counters["exact_script_steps"] = exact ? 1 : 0;
}
BENCHMARK(StripHtmlExactScriptSteps)->Unit(benchmark::kMillisecond);

void RegexOnePassPerStep(benchmark::State& state)
{
    if (!haveCorpus(state))
        return;
    const QString decoded = QString::fromLatin1(corpusText());
    for (auto _ : state) {
        QString text = decoded;
        StripReference::stripOnePassPerStep(text);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * corpusText().size());
}
BENCHMARK(RegexOnePassPerStep)->Unit(benchmark::kMillisecond);

// The same steps written with more care for speed: QString::replace has Qt check the whole text for valid
// UTF-16 before its first match, which costs more than some steps themselves; here the matches are walked
// without that check and the result is built by hand.
void RegexOnePassPerStepUnchecked(benchmark::State& state)
{
    if (!haveCorpus(state))
        return;
    const QString decoded = QString::fromLatin1(corpusText());
    for (auto _ : state) {
        QString text = decoded;
        for (const StripReference::Step& step : StripReference::steps()) {
            QString result;
            result.reserve(text.size());
            qsizetype copied = 0;
            auto matches = step.pattern.globalMatch(text, 0, QRegularExpression::NormalMatch,
                                                    QRegularExpression::DontCheckSubjectStringMatchOption);
            while (matches.hasNext()) {
                const QRegularExpressionMatch match = matches.next();
                result.append(QStringView(text).mid(copied, match.capturedStart() - copied));
                result.append(step.replacement);
                copied = match.capturedEnd();
            }
            result.append(QStringView(text).mid(copied));
            text = std::move(result);
        }
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * corpusText().size());
}
BENCHMARK(RegexOnePassPerStepUnchecked)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
