#pragma once

// The page stripping written as its five replacement steps stand, with QRegularExpression on the page
// decoded one character per byte (Latin-1): slow and plainly right. The tests, the fuzz target and the
// benchmark hold the fast scanner against it.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QRegularExpression>
#include <QString>

namespace StripReference {

struct Step
{
    QRegularExpression pattern;
    QString replacement;
};

// Case-insensitive, global; white space is exactly space, tab, line feed, carriage return, form feed and
// vertical tab, spelled out rather than left to an engine's idea of \s.
inline const QList<Step>& steps()
{
    static const QList<Step> list = [] {
        const auto options = QRegularExpression::CaseInsensitiveOption;
        QList<Step> s{
            {QRegularExpression(
                 QStringLiteral(R"(<script language="JavaScript" type="text/javascript">[^>]*</script>)"),
                 options),
             QString()},
            {QRegularExpression(QStringLiteral(R"(<script type="text/javascript">[^>]*</script>)"), options),
             QString()},
            {QRegularExpression(QStringLiteral("<[^>]*>"), options), QString()},
            {QRegularExpression(QStringLiteral("&nbsp;"), options), QStringLiteral(" ")},
            {QRegularExpression(QStringLiteral(R"([ \t\n\r\f\x0b]+)"), options), QStringLiteral(" ")},
        };
        for (Step& step : s)
            step.pattern.optimize();
        return s;
    }();
    return list;
}

// One step as it stands: count the matches N in the text before the step, then run the global replacement
// N times, each on the result of the one before. A round that changes nothing hands the same text to every
// later round, which then change nothing either, so stopping there is the same as running all N rounds.
inline QString applyStep(QString text, const Step& step)
{
    qsizetype matches = 0;
    for (auto it = step.pattern.globalMatch(text); it.hasNext(); it.next())
        ++matches;
    for (qsizetype round = 0; round < matches; ++round) {
        QString next = text;
        next.replace(step.pattern, step.replacement);
        if (next == text)
            break;
        text = std::move(next);
    }
    return text;
}

inline QByteArray stripHtml(QByteArrayView page)
{
    QString text = QString::fromLatin1(page);
    for (const Step& step : steps())
        text = applyStep(std::move(text), step);
    return text.toLatin1();
}

// Each step's global replacement once, on text already decoded: what a plain regex implementation does
// (not exact when a removed script element joins a new one). The benchmark's point of comparison.
inline void stripOnePassPerStep(QString& text)
{
    for (const Step& step : steps())
        text.replace(step.pattern, step.replacement);
}

} // namespace StripReference
