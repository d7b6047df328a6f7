#pragma once

#include "common/window_interfaces.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

// Turns a downloaded page into the plain text that the anchor search reads. The result is exactly that of
// five replacement steps, each a case-insensitive global replacement:
//   1. <script language="JavaScript" type="text/javascript">[^>]*</script>  -> nothing
//   2. <script type="text/javascript">[^>]*</script>                        -> nothing
//   3. <[^>]*>                                                              -> nothing
//   4. &nbsp;                                                               -> one space
//   5. runs of space, tab, line feed, carriage return, form feed, vertical tab -> one space
// where each step is repeated as many times as its pattern matched before the step began (so a script
// element that becomes complete when an inner one is removed goes too, as far as that count reaches).
//
// Bytes in, bytes out: the patterns are ASCII, so working on bytes gives the same result for UTF-8 and for
// single-byte pages; bytes from 0x80 up are never white space and are never changed.
// Sets the progress indicator to 40 when it finishes. Never fails; an empty page gives an empty result.
QByteArray StripHtml(QByteArrayView page, ProgressIndicator* progress = nullptr);

// The scanners behind StripHtml, for tests and benchmarks: StripHtml uses the fastest one the processor
// runs. Every scanner gives the same result.
namespace StripHtmlScanners {

enum class Scanner {
    Portable, // plain C++, any processor
    Avx2,     // x86-64 with AVX2
};

// The scanners this build has and this processor runs, the portable one first.
QList<Scanner> available();
const char* name(Scanner scanner);

struct Result
{
    QByteArray text;
    // True when a removed script element could have joined pieces into a new one, so the script steps ran
    // in their exact repeated form before the single pass over the rest.
    bool usedExactScriptSteps = false;
};

// StripHtml's result with the given scanner (which must be one of available()). Sets no progress.
Result strip(QByteArrayView page, Scanner scanner);

} // namespace StripHtmlScanners
