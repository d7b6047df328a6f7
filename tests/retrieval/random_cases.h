#pragma once

// Random inputs built from the pieces that make the hard cases of the page stripping and the anchor search,
// shared by the tests that hold the program against the reference forms.

#include <QByteArray>
#include <QList>
#include <QString>

#include <cctype>
#include <random>

namespace RandomCases {

inline const char kShortOpening[] = R"(<script type="text/javascript">)";
inline const char kLongOpening[] = R"(<script language="JavaScript" type="text/javascript">)";

// A page as readable text for failure messages: printable ASCII as it is, everything else as \xHH.
inline QByteArray escaped(const QByteArray& bytes)
{
    QByteArray out;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x20 && b < 0x7F && b != '\\')
            out += c;
        else
            out += "\\x" + QByteArray::number(b, 16).rightJustified(2, '0');
    }
    return out;
}

inline QByteArray withRandomCase(QByteArray piece, std::mt19937& rng)
{
    if (rng() % 2 == 0)
        return piece;
    for (char& c : piece) {
        if (std::isalpha(static_cast<unsigned char>(c)) && rng() % 2 == 0)
            c = char(c ^ 0x20);
    }
    return piece;
}

// Pages strung together at random from the pieces that make the stripping's hard cases: both script opening
// forms and their closing tag (whole, and cut where a removal in between would join them), stray '<' and
// '>', "&nbsp;" whole and cut, all six white-space characters, and bytes from 0x80 up.
inline QByteArray randomPage(std::mt19937& rng, int maxPieces, bool longRuns)
{
    static const QList<QByteArray> pieces = {
        kShortOpening,
        kShortOpening,
        kShortOpening,
        kLongOpening,
        kLongOpening,
        "</script>",
        "</script>",
        "</script>",
        "<scr",
        R"(ipt type="text/javascript">)",
        R"(ipt language="JavaScript" type="text/javascript">)",
        R"(<script type="text/javascript")",
        "</scr",
        "ipt>",
        "<script>",
        "<b>",
        R"(<p class="a">)",
        "<",
        "<",
        ">",
        ">",
        "<!-- c -->",
        "&nbsp;",
        "&nbsp;",
        "&nb",
        "sp;",
        "&",
        ";",
        "&amp;",
        " ",
        " ",
        "\t",
        "\n",
        "\r",
        "\f",
        "\v",
        "   ",
        "\r\n",
        "a",
        "Text",
        "x",
        "if (a<b)",
        "\x80",
        "\x85",
        "\xA0",
        "\xC3\xA9",
        "\xFF",
        QByteArray("\0", 1),
    };
    static const QList<QByteArray> runs = {QByteArray(40, ' '), "\n" + QByteArray(37, ' '), QByteArray(70, 'w'),
                                           "\t\t\n\r\n" + QByteArray(33, ' '),
                                           "<p title=\"" + QByteArray(90, 't') + "\">"};
    QByteArray page;
    const int count = int(rng() % (unsigned(maxPieces) + 1));
    for (int i = 0; i < count; ++i) {
        const unsigned kind = rng() % 100;
        if (kind < 3)
            page += char(rng() % 256);
        else if (longRuns && kind < 8)
            page += runs[rng() % runs.size()];
        else
            page += withRandomCase(pieces[rng() % pieces.size()], rng);
    }
    return page;
}

// A piece of text from a small alphabet that makes repeated prefixes and near-miss windows common: case
// pairs inside and outside the basic plane, a character with two lower-case forms, a sign that folds to a
// letter, one without case, and a character outside the basic plane without case.
inline QString randomText(std::mt19937& rng, int maxLength)
{
    static const QList<char32_t> alphabet = {
        U'a',     U'a', U'a',      U'b',    U'b',          U'A',          U'B',
        U' ',     U' ', U'x',      U'\xE9', U'\xC9',       U'\x3C3',      U'\x3A3',
        U'\x3C2', U'k', U'\x212A', U'\xDF', U'\U0001F600', U'\U00010400', U'\U00010428'};
    QString text;
    for (int i = 0, n = int(rng() % unsigned(maxLength + 1)); i < n; ++i) {
        const char32_t c = alphabet[rng() % alphabet.size()];
        text += QString::fromUcs4(&c, 1);
    }
    return text;
}

// An anchor for a page: mostly a piece of the page with some characters' case changed, sometimes random text.
inline QString randomAnchor(std::mt19937& rng, const QString& page)
{
    if (rng() % 4 == 0)
        return randomText(rng, 24);
    const QList<uint> points = page.toUcs4();
    const qsizetype from = points.isEmpty() ? 0 : qsizetype(rng() % points.size());
    QString anchor;
    for (const uint c : points.mid(from, qsizetype(rng() % 30))) {
        const char32_t changed = rng() % 3 == 0 ? QChar::toUpper(char32_t(c)) : char32_t(c);
        anchor += QString::fromUcs4(&changed, 1);
    }
    return anchor;
}

} // namespace RandomCases
