/*
 * Turns bytes from files and pages into text: valid UTF-8 stays UTF-8, and anything else falls
 * back to a one-character-per-byte Windows-1252 mapping, either for the whole input or for each
 * field on its own. Text is always encoded as UTF-8. Every decoder is local and stateless, so no
 * call depends on an earlier one.
 */
#include "common/system_text.h"

#include <QStringDecoder>

namespace {

// 0x80-0x9F of Windows-1252; the undefined bytes keep their own code point.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// A byte order mark is the file's, not a character, only at the very start.
QString decodeUtf8Else1252(const QByteArray& bytes, bool startOfFile)
{
    QStringDecoder::Flags flags = QStringDecoder::Flag::Stateless;
    // A byte order mark at the head of a field that is not the file's start is kept as the
    // character U+FEFF instead of being skipped.
    if (!startOfFile)
        flags |= QStringDecoder::Flag::ConvertInitialBom;
    QStringDecoder utf8(QStringDecoder::Utf8, flags);
    QString text = utf8.decode(bytes);
    // Any invalid sequence makes the whole run fall back, so one run never mixes the two
    // encodings.
    if (!utf8.hasError())
        return text;
    return decodeWindows1252(bytes);
}

} // namespace

QString decodeWindows1252(const QByteArray& bytes)
{
    // One QChar per byte, so the text has exactly as many characters as there were bytes.
    QString out(bytes.size(), Qt::Uninitialized);
    QChar* dst = out.data();
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        *dst++ = QChar(b >= 0x80 && b < 0xA0 ? kHighControls[b - 0x80] : char16_t(b));
    }
    return out;
}

QString decodeSystemText(const QByteArray& bytes)
{
    return decodeUtf8Else1252(bytes, true);
}

QString decodeSystemTextFields(const QByteArray& bytes)
{
    // When the whole input is valid, it is decoded in one go; a leading byte order mark is
    // skipped.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    text.clear();
    text.reserve(bytes.size());
    const char* const begin = bytes.constData();
    const char* const end = begin + bytes.size();
    for (const char* p = begin; p < end;) {
        const char* stop = p;
        while (stop < end && *stop != '\t' && *stop != '\r' && *stop != '\n')
            ++stop;
        // fromRawData does not copy, which is fine because `bytes` outlives the call. For example,
        // with "ab\t" followed by the lone byte 0xE9 and "\n", "ab" stays UTF-8 and only that one
        // byte becomes Windows-1252.
        if (stop > p)
            text += decodeUtf8Else1252(QByteArray::fromRawData(p, stop - p), p == begin);
        // Two separators in a row give an empty run: nothing is decoded for it, and the separator
        // is still appended.
        if (stop < end)
            text += QLatin1Char(*stop);
        p = stop + 1;
    }
    return text;
}

QByteArray encodeSystemText(const QString& text)
{
    return text.toUtf8();
}
