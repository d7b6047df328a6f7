#include "retrieval/strip_html.h"

#include "retrieval/strip_html_scan.h"

namespace {

using ScanFunction = StripScanOutcome (*)(const char* page, std::size_t size, char* out, bool removeScripts);

StripScanOutcome scanPortable(const char* page, std::size_t size, char* out, bool removeScripts)
{
    return removeScripts ? strip::scanPagePortable<true>(page, size, out)
                         : strip::scanPagePortable<false>(page, size, out);
}

bool avx2Runs()
{
#ifdef QUILLMOTE_STRIP_AVX2
    static const bool runs =
        __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("popcnt");
    return runs;
#else
    return false;
#endif
}

ScanFunction scanFunction(StripHtmlScanners::Scanner scanner)
{
#ifdef QUILLMOTE_STRIP_AVX2
    if (scanner == StripHtmlScanners::Scanner::Avx2 && avx2Runs())
        return stripScanAvx2;
#endif
    Q_ASSERT(scanner == StripHtmlScanners::Scanner::Portable);
    return scanPortable;
}

// One global replacement of a script element pattern with nothing: every whole element whose opening tag is
// the given form, found left to right without overlap, is left out of `out`. Returns how many there were.
qsizetype removeScriptElements(QByteArrayView text, bool longForm, QByteArray& out)
{
    const char* const end = text.data() + text.size();
    const char* copied = text.data();
    const char* p = text.data();
    qsizetype removed = 0;
    out.clear();
    out.reserve(text.size());
    while (p != end) {
        p = static_cast<const char*>(std::memchr(p, '<', std::size_t(end - p)));
        if (!p)
            break;
        if (const std::ptrdiff_t openingLength = strip::scriptOpeningAt(p, end, longForm)) {
            const char* const contentBegin = p + openingLength;
            const char* const close =
                static_cast<const char*>(std::memchr(contentBegin, '>', std::size_t(end - contentBegin)));
            if (close && strip::closesScript(contentBegin, close)) {
                out.append(copied, p - copied);
                copied = p = close + 1;
                ++removed;
                continue;
            }
        }
        ++p;
    }
    out.append(copied, end - copied);
    return removed;
}

// Steps 1 and 2 as they stand: each replacement repeated as many times as its pattern matched before the
// step. Stopping at the first repetition that removes nothing gives the same text, because every later one
// would start from that same text. Used only when a removal could join a new element, so the number of
// rounds is the depth of such joins, not the number of elements.
QByteArray exactScriptSteps(QByteArrayView page)
{
    QByteArray text = page.toByteArray();
    QByteArray next;
    for (const bool longForm : {true, false}) {
        const qsizetype count = removeScriptElements(text, longForm, next);
        for (qsizetype round = 1; round <= count; ++round) {
            if (round > 1 && removeScriptElements(text, longForm, next) == 0)
                break;
            text.swap(next);
        }
    }
    return text;
}

} // namespace

namespace StripHtmlScanners {

QList<Scanner> available()
{
    QList<Scanner> scanners{Scanner::Portable};
    if (avx2Runs())
        scanners.append(Scanner::Avx2);
    return scanners;
}

const char* name(Scanner scanner)
{
    switch (scanner) {
    case Scanner::Portable:
        return "portable";
    case Scanner::Avx2:
        return "avx2";
    }
    return "?";
}

Result strip(QByteArrayView page, Scanner scanner)
{
    Result result;
    if (page.isEmpty())
        return result;
    const ScanFunction scan = scanFunction(scanner);
    // No step makes the text longer, so the page's size (plus room for whole-block stores) is enough.
    QByteArray out(page.size() + qsizetype(kStripScanSlack), Qt::Uninitialized);
    StripScanOutcome outcome = scan(page.data(), std::size_t(page.size()), out.data(), true);
    if (outcome.needsExactScriptSteps) {
        const QByteArray withoutScripts = exactScriptSteps(page);
        outcome = scan(withoutScripts.data(), std::size_t(withoutScripts.size()), out.data(), false);
        result.usedExactScriptSteps = true;
    }
    out.resize(qsizetype(outcome.length));
    result.text = std::move(out);
    return result;
}

} // namespace StripHtmlScanners

QByteArray StripHtml(QByteArrayView page, ProgressIndicator* progress)
{
    static const StripHtmlScanners::Scanner fastest = StripHtmlScanners::available().constLast();
    QByteArray text = StripHtmlScanners::strip(page, fastest).text;
    if (progress)
        progress->setProgress(40);
    return text;
}
