#include "retrieval/find_text.h"

#include "common/system_text.h"

#include <QFile>

#include <algorithm>
#include <vector>

namespace {

constexpr qsizetype kPrefixLength = 10;      // characters of the anchor searched for
constexpr qsizetype kExtractLength = 160;    // characters returned
constexpr qsizetype kFirstPageWindow = 10;   // page windows from this far after the occurrence...
constexpr qsizetype kLastPageWindow = 158;   // ...up to and including this far
constexpr qsizetype kFirstAnchorWindow = 10; // anchor windows from its eleventh character on
constexpr qsizetype kWindowLength = 3;
// The retrieval ends the stripped-text file with this; the stripped page itself holds no line break.
constexpr QStringView kFileLineEnd = u"\r\n";

// A text as code points, with where each one begins in the UTF-16 text (and the text's length at the end),
// so that the extract is taken from the text itself. A lone surrogate counts as one character.
struct CodePoints
{
    std::vector<char32_t> points;
    std::vector<qsizetype> starts;

    explicit CodePoints(QStringView text)
    {
        points.reserve(std::size_t(text.size()));
        starts.reserve(std::size_t(text.size()) + 1);
        for (qsizetype i = 0; i < text.size(); ++i) {
            starts.push_back(i);
            const QChar c = text[i];
            if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
                points.push_back(QChar::surrogateToUcs4(c, text[i + 1]));
                ++i;
            } else {
                points.push_back(c.unicode());
            }
        }
        starts.push_back(text.size());
    }

    qsizetype size() const { return qsizetype(points.size()); }
};

std::vector<char32_t> caseFolded(const std::vector<char32_t>& points, qsizetype count)
{
    std::vector<char32_t> folded(points.begin(), points.begin() + count);
    for (char32_t& c : folded)
        c = QChar::toCaseFolded(c);
    return folded;
}

// Up to kWindowLength characters from `at` (none beyond the end) of both texts are the same.
bool windowsEqual(const std::vector<char32_t>& page, qsizetype pageAt, const std::vector<char32_t>& anchor,
                  qsizetype anchorAt)
{
    const qsizetype pageLength = std::clamp<qsizetype>(qsizetype(page.size()) - pageAt, 0, kWindowLength);
    const qsizetype anchorLength = std::min<qsizetype>(qsizetype(anchor.size()) - anchorAt, kWindowLength);
    return pageLength == anchorLength &&
           std::equal(page.begin() + pageAt, page.begin() + pageAt + pageLength, anchor.begin() + anchorAt);
}

// Where the anchor is located in the page (a code point index), or -1.
qsizetype locateAnchor(const std::vector<char32_t>& page, const std::vector<char32_t>& anchor)
{
    if (anchor.empty())
        return -1;
    const qsizetype prefixLength = std::min<qsizetype>(qsizetype(anchor.size()), kPrefixLength);
    const std::vector<char32_t> prefix = caseFolded(anchor, prefixLength);
    const std::vector<char32_t> text = caseFolded(page, qsizetype(page.size()));

    // The first occurrence, and whether another begins after it ends (occurrences do not overlap).
    const auto first = std::search(text.begin(), text.end(), prefix.begin(), prefix.end());
    if (first == text.end())
        return -1;
    const qsizetype at = first - text.begin();
    if (std::search(first + prefixLength, text.end(), prefix.begin(), prefix.end()) == text.end())
        return at;

    for (qsizetype p = at + kFirstPageWindow; p <= at + kLastPageWindow && p < qsizetype(page.size()); ++p) {
        for (qsizetype q = kFirstAnchorWindow; q < qsizetype(anchor.size()); ++q) {
            if (windowsEqual(page, p, anchor, q))
                return at;
        }
    }
    return -1;
}

void setProgress(ProgressIndicator* progress, int value)
{
    if (progress)
        progress->setProgress(value);
}

} // namespace

QString textNotLocatedMessage()
{
    return QStringLiteral("Text not located website may have been changed please recapture txt into Quillmote");
}

QString FindText(const QString& pageText, const QString& anchor, ProgressIndicator* progress)
{
    const CodePoints page(pageText);
    const qsizetype at = locateAnchor(page.points, CodePoints(anchor).points);
    setProgress(progress, 40);
    QString result = textNotLocatedMessage();
    if (at >= 0) {
        // The line end that closes the stripped-text file is no text of the page: typed into a one-line
        // message field it would be Enter, and send the form before the script does. The search above still
        // runs over the whole text, so what is located and what is not stays the same.
        const qsizetype pageEnd =
            pageText.endsWith(kFileLineEnd) ? pageText.size() - kFileLineEnd.size() : pageText.size();
        const qsizetype from = page.starts[std::size_t(at)];
        const qsizetype end = page.starts[std::size_t(std::min(at + kExtractLength, page.size()))];
        const qsizetype to = std::max(from, std::min(end, pageEnd));
        result = pageText.mid(from, to - from);
    }
    setProgress(progress, 50);
    return result;
}

QString FindTextInFile(const QString& strippedFilePath, const QString& anchor, ProgressIndicator* progress)
{
    QFile file(strippedFilePath);
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    return FindText(decodeSystemText(bytes), anchor, progress);
}
