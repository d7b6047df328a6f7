// libFuzzer target: every scanner of the page stripper against the five regular-expression steps as they
// stand, on small inputs (the reference is slow, and the hard cases are small).

#include "retrieval/strip_html.h"

#include "../tests/retrieval/strip_reference.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 4096)
        return 0;
    const QByteArrayView page(data, qsizetype(size));
    const QByteArray expected = StripReference::stripHtml(page);
    for (const StripHtmlScanners::Scanner scanner : StripHtmlScanners::available()) {
        const QByteArray got = StripHtmlScanners::strip(page, scanner).text;
        if (got != expected) {
            std::fprintf(stderr, "scanner %s: %zu bytes, reference %zu bytes\n",
                         StripHtmlScanners::name(scanner), std::size_t(got.size()),
                         std::size_t(expected.size()));
            std::abort();
        }
    }
    return 0;
}
