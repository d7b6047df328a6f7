#pragma once

// The HTML stripper's single pass over the bytes: what the portable pass (strip_html.cpp) and the AVX2
// pass (strip_html_avx2.cpp, built with -mavx2) share, and the portable pass itself.
//
// Apart from the two declarations at the top, everything here has internal linkage, and this header
// includes nothing that defines shared inline functions (no Qt, no standard containers): a shared inline
// function compiled with -mavx2 could be the copy the linker keeps for the whole program, and would then run
// on processors without AVX2.
//
// What the pass does, and why it is exact
// ---------------------------------------
// The five steps (see strip_html.h) are fused into one left-to-right pass:
// - Tags: a '<' begins a tag that ends at the next '>'; the tag is dropped. A '<' with no '>' after it is
//   text, and so is everything after it (no later '<' has a '>' after it either).
// - "&nbsp;" becomes a space. It is recognised on the output side, when its ';' arrives: the last five bytes
//   written are then "&nbsp" exactly when the text after tag removal held "&nbsp;" there, since those five
//   bytes are never white space and so are written unchanged. This also catches "&nb<b>sp;".
// - White space: a white-space byte (including the space made from "&nbsp;") is written as one space unless
//   the last byte written is already such a space. Tags are transparent to this, as they are in the steps.
// - Script elements (the two opening forms, content without '>', then "</script>") go whole. Every opening
//   tag ends at a '>' that also ends a tag of the pass, so the pass looks for them only at tag ends
//   (checkScriptElement).
//
// Removing an element joins the text before it to the text after it, and the steps repeat the script
// removal so that a join which completes a new element removes that one too (as often as the step's first
// count allows). A new element across a join would have to begin left of the join with either
//   (a) a '<' after the last '>' before the removed element (a cut opening tag, or a tag around it), or
//   (b) a whole opening tag ending at that last '>', followed by content without '>'.
// Neither holds when the element begins a tag of the pass (no '<' since the last tag ended) and the last
// '>' before it does not end a script opening tag (for a short-form element, a short-form opening tag: it
// goes in step 2, when long-form elements no longer matter). When every removed element passes, no join
// makes anything new: removing all elements that are whole in the page is exactly steps 1 and 2, and the
// pass over what is left is steps 3 to 5. When one fails, the pass gives up and the caller runs the script
// steps in their exact repeated form first (StripScanOutcome::needsExactScriptSteps).

#include <cstddef>
#include <cstdint>
#include <cstring>

// What one scan produced: the length written, or that the caller must run the exact script steps first.
// (No member initialisers: a constructor would be an inline function shared with the AVX2 file.)
struct StripScanOutcome
{
    std::size_t length;
    bool needsExactScriptSteps;
};

// The AVX2 scan (strip_html_avx2.cpp). `out` must hold size + kStripScanSlack bytes.
StripScanOutcome stripScanAvx2(const char* page, std::size_t size, char* out, bool removeScripts);

inline constexpr std::size_t kStripScanSlack = 64;

namespace {
namespace strip {

// The script opening tags, in lower case: both end with kOpeningTail; the short one begins with
// kShortHead, the long one with kLongHead.
constexpr char kOpeningTail[] = " type=\"text/javascript\">";
constexpr char kShortHead[] = "<script";
constexpr char kLongHead[] = "<script language=\"javascript\"";
constexpr char kClosingHead[] = "</script"; // the closing tag before its '>'

constexpr std::ptrdiff_t kTailLength = sizeof(kOpeningTail) - 1;
constexpr std::ptrdiff_t kShortHeadLength = sizeof(kShortHead) - 1;
constexpr std::ptrdiff_t kLongHeadLength = sizeof(kLongHead) - 1;
constexpr std::ptrdiff_t kShortLength = kShortHeadLength + kTailLength; // 31
constexpr std::ptrdiff_t kLongLength = kLongHeadLength + kTailLength;   // 53
constexpr std::ptrdiff_t kClosingHeadLength = sizeof(kClosingHead) - 1;

inline bool isWhiteSpace(unsigned char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r'); // tab, line feed, vertical tab, form feed, carriage return
}

// Bytes against a lower-case ASCII pattern: letters match in either case, everything else exactly.
inline bool equalsIgnoringCase(const char* bytes, const char* lowerPattern, std::ptrdiff_t length)
{
    for (std::ptrdiff_t i = 0; i < length; ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        const auto p = static_cast<unsigned char>(lowerPattern[i]);
        if (b != p && !(p >= 'a' && p <= 'z' && (b | 0x20) == p))
            return false;
    }
    return true;
}

// The length of the script opening tag that begins at `at`, or 0. `end` bounds the text.
inline std::ptrdiff_t scriptOpeningAt(const char* at, const char* end, bool longForm)
{
    const char* head = longForm ? kLongHead : kShortHead;
    const std::ptrdiff_t headLength = longForm ? kLongHeadLength : kShortHeadLength;
    if (end - at < headLength + kTailLength || !equalsIgnoringCase(at, head, headLength) ||
        !equalsIgnoringCase(at + headLength, kOpeningTail, kTailLength))
        return 0;
    return headLength + kTailLength;
}

// Where the script opening tag that ends at the '>' at `gt` begins, or null. It may not begin before `from`.
inline const char* scriptOpeningEndingAt(const char* from, const char* gt)
{
    if (gt - from < kShortLength - 1 || (gt[-2] | 0x20) != 't' ||
        !equalsIgnoringCase(gt - (kTailLength - 1), kOpeningTail, kTailLength))
        return nullptr;
    if (equalsIgnoringCase(gt - (kShortLength - 1), kShortHead, kShortHeadLength))
        return gt - (kShortLength - 1);
    if (gt - from >= kLongLength - 1 && equalsIgnoringCase(gt - (kLongLength - 1), kLongHead, kLongHeadLength))
        return gt - (kLongLength - 1);
    return nullptr;
}

// Whether the '>' at `gt` ends "</script>" that begins at or after `contentBegin`.
inline bool closesScript(const char* contentBegin, const char* gt)
{
    return gt - contentBegin >= kClosingHeadLength &&
           equalsIgnoringCase(gt - kClosingHeadLength, kClosingHead, kClosingHeadLength);
}

// The output side of the pass: where the next byte goes, and whether the last byte written is a space (a
// white-space run is open, so more white space is dropped). Passed by value so that it stays in registers.
struct Output
{
    char* at;
    bool lastSpace;
};

// Whether the output (which begins at `begin`) ends with "&nbsp", ignoring case.
inline bool endsWithNbspHead(const char* begin, const char* at)
{
    return at - begin >= 5 && at[-5] == '&' && (at[-4] | 0x20) == 'n' && (at[-3] | 0x20) == 'b' &&
           (at[-2] | 0x20) == 's' && (at[-1] | 0x20) == 'p';
}

// Whether one of the last five bytes written is '&', so that a ';' soon may complete "&nbsp;".
inline bool recentAmpersand(const char* begin, const char* at)
{
    const std::ptrdiff_t n = at - begin < 5 ? at - begin : 5;
    return n > 0 && std::memchr(at - n, '&', std::size_t(n)) != nullptr;
}

// Writes text that holds no tag (a '<' in it is text): white space folded, "&nbsp;" made white space.
__attribute__((noinline)) inline Output writeText(Output o, const char* begin, const char* p, const char* end)
{
    for (; p != end; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (isWhiteSpace(c)) {
            if (!o.lastSpace)
                *o.at++ = ' ';
            o.lastSpace = true;
        } else if (c == ';' && endsWithNbspHead(begin, o.at)) {
            o.at -= 5;
            if (o.at == begin || o.at[-1] != ' ')
                *o.at++ = ' ';
            o.lastSpace = true;
        } else {
            *o.at++ = char(c);
            o.lastSpace = false;
        }
    }
    return o;
}

// Whether the eight bytes before and at the '>' at `gt` may end a script opening tag ("script\">" in any
// case): a cheap test that nearly every tag fails, before the full one.
inline bool mayEndScriptOpening(const char* page, const char* gt)
{
    static constexpr char kTail[8] = {'s', 'c', 'r', 'i', 'p', 't', '"', '>'};
    static constexpr char kLetters[8] = {0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0, 0};
    std::uint64_t tail = 0;
    std::uint64_t want = 0;
    std::uint64_t letters = 0;
    if (gt - page >= 7)
        std::memcpy(&tail, gt - 7, 8);
    std::memcpy(&want, kTail, 8);
    std::memcpy(&letters, kLetters, 8);
    return (tail | letters) == want;
}

// What the pass keeps about script opening tags whose element is not whole.
struct ScriptState
{
    const char* openingTagEnd = nullptr; // the '>' of the last such opening tag
    bool openingTagEndIsLong = false;    // ...and whether it is the long form
};

enum class ScriptCheck {
    NotAnElement, // the tag is not the opening tag of a whole script element: an ordinary tag
    Remove,       // the element from the tag's '<' to *close goes
    GiveUp,       // removing the element might join a new one: run the exact script steps instead
};

// Looks at a tag from `tag` to the '>' at `gt` that passed mayEndScriptOpening. `findGreaterThan(from, end)`
// gives the first '>' in [from, end) or null.
template <class FindGreaterThan>
ScriptCheck checkScriptElement(ScriptState& state, const char* tag, const char* gt, const char* end,
                               const char** close, FindGreaterThan findGreaterThan)
{
    const char* const opening = scriptOpeningEndingAt(tag, gt);
    if (!opening)
        return ScriptCheck::NotAnElement;
    const bool longForm = gt - opening == kLongLength - 1;
    const char* const elementEnd = findGreaterThan(gt + 1, end);
    if (!elementEnd || !closesScript(gt + 1, elementEnd)) {
        state.openingTagEnd = gt; // an opening tag whose element is not whole: a tag like any other
        state.openingTagEndIsLong = longForm;
        return ScriptCheck::NotAnElement;
    }
    // A whole element. Its removal cannot join a new one when it begins the tag and the last '>' before it
    // does not end a script opening tag. (openingTagEnd may be older than the last tag: a '>' between then
    // shows it.) A short-form element goes in step 2, when long-form ones no longer matter: then only a
    // short-form opening tag before it counts.
    const bool joinPossible =
        opening != tag ||
        (state.openingTagEnd && (longForm || !state.openingTagEndIsLong) &&
         !std::memchr(state.openingTagEnd + 1, '>', std::size_t(tag - state.openingTagEnd - 1)));
    if (joinPossible)
        return ScriptCheck::GiveUp;
    state.openingTagEnd = nullptr;
    *close = elementEnd;
    return ScriptCheck::Remove;
}

inline const char* findGreaterThanPortable(const char* p, const char* end)
{
    return static_cast<const char*>(std::memchr(p, '>', std::size_t(end - p)));
}

// The portable pass over page[0, size) into out (size + kStripScanSlack bytes): memchr from tag to tag, the
// text between them byte by byte. With kRemoveScripts, whole script elements go too.
template <bool kRemoveScripts>
StripScanOutcome scanPagePortable(const char* const page, const std::size_t size, char* const out)
{
    const char* const end = page + size;
    const char* p = page;
    Output output{out, false};
    ScriptState scripts;
    for (;;) {
        const char* const tag = static_cast<const char*>(std::memchr(p, '<', std::size_t(end - p)));
        const char* const gt = tag ? findGreaterThanPortable(tag + 1, end) : nullptr;
        if (!gt) {
            // No more tags: a '<' without a '>' after it is text, and so is all that follows.
            output = writeText(output, out, p, end);
            break;
        }
        output = writeText(output, out, p, tag);
        p = gt + 1;
        if (kRemoveScripts && mayEndScriptOpening(page, gt)) {
            const char* close = nullptr;
            switch (checkScriptElement(scripts, tag, gt, end, &close, findGreaterThanPortable)) {
            case ScriptCheck::NotAnElement:
                break;
            case ScriptCheck::Remove:
                p = close + 1;
                break;
            case ScriptCheck::GiveUp:
                return {0, true};
            }
        }
    }
    return {std::size_t(output.at - out), false};
}

} // namespace strip
} // namespace
