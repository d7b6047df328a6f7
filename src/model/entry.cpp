/*
 * Names the list columns and keeps field texts within what the TAB-separated selections file can
 * hold. canStoreInField checks a text in one pass, and storableText repairs a text that fails. The
 * Entry versions apply both to all 27 fields by column number; the column number also decides
 * whether CR counts as a record end.
 */
#include "model/entry.h"

namespace {

// Used only on the repair path; it must agree with canStoreInField's control-character test, so
// that a repaired text passes that test.
bool isStopCharacter(QChar c, int field)
{
    return c == u'\t' || (field == Time20 && c == u'\r');
}

} // namespace

QString entryColumnTitle(int field)
{
    switch (field) {
    case WebText:
        return QStringLiteral("Web txt");
    case PageAddress:
        return QStringLiteral("Page Address");
    case Retrieved:
        return QStringLiteral("Retrieved");
    case Forwarded:
        return QStringLiteral("Forwarded");
    case Status:
        return QStringLiteral("Status");
    case RetrievalCycle:
        return QStringLiteral("Retrieval Cycle");
    case OnceDate:
        return QStringLiteral("Once Date");
    default:
        // Time columns count from one: field 7 gives "Time 1" and field 26 gives "Time 20".
        if (field >= Time1 && field <= Time20)
            return QStringLiteral("Time ") + QString::number(field - Time1 + 1);
        return {};
    }
}

bool canStoreInField(QStringView text, int field)
{
    // One pass over the text: saving checks every field of the list.
    const bool last = field == Time20;
    const char16_t* p = text.utf16();
    const char16_t* const end = p + text.size();
    for (; p < end; ++p) {
        const char16_t c = *p;
        // Control characters other than TAB, and CR outside the last field, are accepted, so LF is
        // never refused and CR LF line breaks pass in fields 0-25.
        if (c < 0x20) {
            if (c == u'\t' || (last && c == u'\r'))
                return false;
        } else if (c >= 0xd800 && c < 0xe000) {
            // A high surrogate must be followed by a low one; a low one must not stand alone.
            if (c >= 0xdc00 || p + 1 == end || p[1] < 0xdc00 || p[1] >= 0xe000)
                return false;
            // Skips the low half of a valid pair, so it is not seen again as a lone low surrogate.
            ++p;
        }
    }
    return true;
}

bool canStoreEntry(const Entry& entry)
{
    for (int field = 0; field < kEntryFieldCount; ++field) {
        if (!canStoreInField(entry[field], field))
            return false;
    }
    return true;
}

QString storableText(QStringView text, int field)
{
    // A storable text is returned as a plain copy, without rebuilding it one character at a time.
    if (canStoreInField(text, field))
        return text.toString();
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (isStopCharacter(c, field)) {
            out += u' ';
        } else if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            out += c;
            out += text[++i];
        } else if (c.isSurrogate()) {
            out += QChar(QChar::ReplacementCharacter);
        } else {
            out += c;
        }
    }
    return out;
}

Entry storableEntry(const Entry& entry)
{
    Entry out;
    for (int field = 0; field < kEntryFieldCount; ++field)
        out[field] = storableText(entry[field], field);
    return out;
}
