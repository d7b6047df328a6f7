// The stripper's pass with AVX2: text between tags is handled 64 bytes at a time as bit masks (bit i for
// byte i), and tags are crossed 64 bytes at a time. Built with -mavx2 -mbmi -mpopcnt and called only on
// processors that have them (see strip_html.cpp). Includes no Qt on purpose: see strip_html_scan.h, which
// also says why the pass is exact.
//
// For 64 bytes of text up to the next '<':
// - only white space: at most one space is written;
// - white space that follows white space is dropped, the rest is written with white space as spaces (packed
//   with pshufb and a table, 8 bytes at a time, when something is dropped);
// - text holding "&nbsp;", or a ';' soon after an '&' already written, goes byte by byte through
//   writeText, which knows "&nbsp;".

#include "retrieval/strip_html_scan.h"

#include <immintrin.h>

namespace {

// For each 8-bit keep mask, the pshufb indices that gather the kept bytes of 8 to the front.
struct KeepShuffles
{
    std::uint64_t entry[256] = {};

    constexpr KeepShuffles()
    {
        for (unsigned mask = 0; mask < 256; ++mask) {
            std::uint64_t indices = 0;
            int kept = 0;
            for (unsigned bit = 0; bit < 8; ++bit) {
                if (mask >> bit & 1)
                    indices |= std::uint64_t(bit) << (8 * kept++);
            }
            entry[mask] = indices;
        }
    }
};

constexpr KeepShuffles kKeepShuffles;

constexpr std::ptrdiff_t kBlock = 64;

// How far ahead of the pass the page is fetched into the cache. The pass jumps about, and the processor's own
// prefetching starts afresh at each 4 KB page; asking 2 KB ahead made the pass some 14% faster here.
constexpr std::ptrdiff_t kPrefetchDistance = 2048;

inline void prefetchAhead(const char* p, const char* end)
{
    if (end - p > kPrefetchDistance)
        _mm_prefetch(p + kPrefetchDistance, _MM_HINT_T0);
}

inline __m256i splat(char c)
{
    return _mm256_set1_epi8(c);
}

inline __m256i load32(const char* p)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

inline void store32(char* p, __m256i bytes)
{
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), bytes);
}

inline std::uint64_t bits(__m256i low, __m256i high)
{
    return std::uint64_t(std::uint32_t(_mm256_movemask_epi8(low))) |
           std::uint64_t(std::uint32_t(_mm256_movemask_epi8(high))) << 32;
}

// 0xFF where a byte is white space: tab to carriage return are 9..13, which subtracting 9 turns into the
// only bytes that min(x, 4) keeps; and the space.
inline __m256i whiteSpaceLanes(__m256i bytes)
{
    const __m256i offset = _mm256_sub_epi8(bytes, splat('\t'));
    const __m256i control = _mm256_cmpeq_epi8(_mm256_min_epu8(offset, splat(4)), offset);
    return _mm256_or_si256(control, _mm256_cmpeq_epi8(bytes, splat(' ')));
}

// 64 bytes of the page, and which of them are white space.
struct Block
{
    __m256i low;
    __m256i high;
    __m256i lowSpace;
    __m256i highSpace;

    explicit Block(const char* p)
        : low(load32(p)), high(load32(p + 32)), lowSpace(whiteSpaceLanes(low)), highSpace(whiteSpaceLanes(high))
    {}

    std::uint64_t equal(char c) const
    {
        return bits(_mm256_cmpeq_epi8(low, splat(c)), _mm256_cmpeq_epi8(high, splat(c)));
    }
    std::uint64_t ampersandOrSemicolon() const
    {
        return bits(_mm256_or_si256(_mm256_cmpeq_epi8(low, splat('&')), _mm256_cmpeq_epi8(low, splat(';'))),
                    _mm256_or_si256(_mm256_cmpeq_epi8(high, splat('&')), _mm256_cmpeq_epi8(high, splat(';'))));
    }
    std::uint64_t whiteSpace() const { return bits(lowSpace, highSpace); }
    std::uint64_t letter(char lower) const
    {
        return bits(_mm256_cmpeq_epi8(_mm256_or_si256(low, splat(0x20)), splat(lower)),
                    _mm256_cmpeq_epi8(_mm256_or_si256(high, splat(0x20)), splat(lower)));
    }
    // Bit i set where bytes i-5..i are "&nbsp;" in any case.
    std::uint64_t nbspEnds() const
    {
        return equal(';') & equal('&') << 5 & letter('n') << 4 & letter('b') << 3 & letter('s') << 2 &
               letter('p') << 1;
    }
    __m256i lowWithSpaces() const { return _mm256_blendv_epi8(low, splat(' '), lowSpace); }
    __m256i highWithSpaces() const { return _mm256_blendv_epi8(high, splat(' '), highSpace); }
};

// Writes the bytes of 16 whose keep bit is set, in order; writes up to 16 bytes.
inline char* storeKept16(char* at, __m128i bytes, unsigned keep)
{
    const unsigned low = keep & 0xFF;
    const unsigned high = keep >> 8;
    const __m128i shuffle =
        _mm_set_epi64x(static_cast<long long>(kKeepShuffles.entry[high] + 0x0808080808080808),
                       static_cast<long long>(kKeepShuffles.entry[low]));
    const __m128i packed = _mm_shuffle_epi8(bytes, shuffle);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(at), packed);
    at += __builtin_popcount(low);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(at), _mm_unpackhi_epi64(packed, packed));
    return at + __builtin_popcount(high);
}

// Writes the bytes of the block whose keep bit is set, white space as spaces, in order; writes up to 64 bytes.
inline char* storeKept(char* at, const Block& block, std::uint64_t keep)
{
    const __m256i low = block.lowWithSpaces();
    const __m256i high = block.highWithSpaces();
    at = storeKept16(at, _mm256_castsi256_si128(low), keep & 0xFFFF);
    at = storeKept16(at, _mm256_extracti128_si256(low, 1), (keep >> 16) & 0xFFFF);
    at = storeKept16(at, _mm256_castsi256_si128(high), (keep >> 32) & 0xFFFF);
    return storeKept16(at, _mm256_extracti128_si256(high, 1), keep >> 48);
}

// Tags are mostly shorter than 64 bytes: looking at 64 at a time ends the search in one round.
inline const char* findGreaterThan(const char* p, const char* end)
{
    for (; end - p >= kBlock; p += kBlock) {
        prefetchAhead(p, end);
        const __m256i low = _mm256_cmpeq_epi8(load32(p), splat('>'));
        const __m256i high = _mm256_cmpeq_epi8(load32(p + 32), splat('>'));
        if (const std::uint64_t found = bits(low, high))
            return p + __builtin_ctzll(found);
    }
    return static_cast<const char*>(std::memchr(p, '>', std::size_t(end - p)));
}

template <bool kRemoveScripts>
StripScanOutcome scanPage(const char* const page, const std::size_t size, char* const out)
{
    const char* const end = page + size;
    const char* p = page;
    char* at = out;
    bool lastSpace = false;  // the last byte written is white space
    bool noMoreTags = false; // a '<' had no '>' after it
    strip::ScriptState scripts;

    for (;;) {
        // Text, up to the '<' of the next tag.
        const char* tag = nullptr;
        while (end - p >= kBlock) {
            if (*p == '<' && !noMoreTags) {
                tag = p; // a tag right after a tag
                break;
            }
            prefetchAhead(p, end);
            const Block block(p);
            const std::uint64_t lessThan = noMoreTags ? 0 : block.equal('<');
            const int count = lessThan ? __builtin_ctzll(lessThan) : int(kBlock);
            const std::uint64_t text = lessThan ? (lessThan - 1) & ~lessThan : ~std::uint64_t(0);
            const std::uint64_t special = block.ampersandOrSemicolon() & text;
            const std::uint64_t space = block.whiteSpace() & text;
            if (special && ((block.nbspEnds() & text) ||
                            ((block.equal(';') & text & 0x1F) && strip::recentAmpersand(out, at)))) {
                // "&nbsp;" here, or a ';' that may complete one begun among the last bytes written.
                const strip::Output o = strip::writeText({at, lastSpace}, out, p, p + count);
                at = o.at;
                lastSpace = o.lastSpace;
            } else if (space == text) {
                // Only white space (the common run between two tags): at most one space.
                if (count > 0) {
                    *at = ' ';
                    at += !lastSpace;
                    lastSpace = true;
                }
            } else {
                const std::uint64_t dropped = space & ((space << 1) | std::uint64_t(lastSpace));
                if (dropped) {
                    at = storeKept(at, block, text & ~dropped);
                } else {
                    store32(at, block.lowWithSpaces());
                    store32(at + 32, block.highWithSpaces());
                    at += count;
                }
                lastSpace = (space >> (count - 1)) & 1;
            }
            p += count;
            if (lessThan) {
                tag = p;
                break;
            }
        }
        if (!tag) {
            const char* const next =
                noMoreTags ? nullptr : static_cast<const char*>(std::memchr(p, '<', std::size_t(end - p)));
            const strip::Output o = strip::writeText({at, lastSpace}, out, p, next ? next : end);
            at = o.at;
            lastSpace = o.lastSpace;
            if (!next)
                break;
            tag = p = next;
        }

        // A tag, from its '<' to the next '>'.
        const char* const gt = findGreaterThan(tag + 1, end);
        if (!gt) {
            noMoreTags = true; // p stays at the '<': it and all after it are text
            continue;
        }
        p = gt + 1;
        if (kRemoveScripts && strip::mayEndScriptOpening(page, gt)) {
            const char* close = nullptr;
            switch (
                strip::checkScriptElement(scripts, tag, gt, end, &close, [](const char* from, const char* to) {
                    return findGreaterThan(from, to);
                })) {
            case strip::ScriptCheck::NotAnElement:
                break;
            case strip::ScriptCheck::Remove:
                p = close + 1;
                break;
            case strip::ScriptCheck::GiveUp:
                return {0, true};
            }
        }
    }
    return {std::size_t(at - out), false};
}

} // namespace

StripScanOutcome stripScanAvx2(const char* page, std::size_t size, char* out, bool removeScripts)
{
    return removeScripts ? scanPage<true>(page, size, out) : scanPage<false>(page, size, out);
}
