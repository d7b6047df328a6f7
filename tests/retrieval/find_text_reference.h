#pragma once

// The anchor search written a second way, for the tests: QRegularExpression's case-insensitive search for
// the escaped prefix (its global match goes left to right without overlap), and windows compared as QStrings
// built from toUcs4(). Shares nothing with the program's FindText but the not-located text.

#include <QList>
#include <QRegularExpression>
#include <QString>

#include <algorithm>

namespace FindTextReference {

inline QString notLocated()
{
    return QStringLiteral("Text not located website may have been changed please recapture txt into Quillmote");
}

inline QString findText(const QString& page, const QString& anchor)
{
    const QList<uint> text = page.toUcs4();
    const QList<uint> wanted = anchor.toUcs4();
    auto characters = [](const QList<uint>& points, qsizetype from, qsizetype count) {
        const QList<uint> part = points.mid(from, count);
        return QString::fromUcs4(reinterpret_cast<const char32_t*>(part.constData()), part.size());
    };
    if (wanted.isEmpty())
        return notLocated();

    const QRegularExpression prefix(QRegularExpression::escape(characters(wanted, 0, 10)),
                                    QRegularExpression::CaseInsensitiveOption);
    QRegularExpressionMatchIterator matches = prefix.globalMatch(page);
    if (!matches.hasNext())
        return notLocated();
    const qsizetype start = page.left(matches.next().capturedStart()).toUcs4().size();

    bool located = !matches.hasNext();
    for (qsizetype p = start + 10; !located && p <= start + 158; ++p) {
        for (qsizetype q = 10; !located && q < wanted.size(); ++q)
            located = characters(text, p, 3) == characters(wanted, q, 3);
    }
    // The extract stops before the CR LF that ends the stripped-text file.
    const qsizetype pageLength = text.size() - (page.endsWith(QStringLiteral("\r\n")) ? 2 : 0);
    return located ? characters(text, start, std::clamp<qsizetype>(pageLength - start, 0, 160)) : notLocated();
}

} // namespace FindTextReference
