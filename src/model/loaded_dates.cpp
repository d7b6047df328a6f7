#include "model/loaded_dates.h"

#include "model/date_text.h"

namespace {

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

} // namespace

NumericDateForm NumericDateForm::loadPattern(const QLocale& locale, int dateOrder)
{
    NumericDateForm form;
    const QString ds(dateSeparator(locale));
    const QString ts(timeSeparator(locale));
    form.addField(dateOrder == MonthFirst ? Month : Day, 2, 2);
    form.addLiteral(ds);
    form.addField(dateOrder == MonthFirst ? Day : Month, 2, 2);
    form.addLiteral(ds);
    form.addField(Year, 2, 2);
    form.addLiteral(u" ");
    form.addField(Hour, 2, 2);
    form.addLiteral(ts);
    form.addField(Minute, 2, 2);
    form.addLiteral(ts);
    form.addField(Second, 2, 2);
    form.addLiteral(u" ");
    form.addField(Designator, 0, 0);
    form.m_twelveHour = true;
    form.m_am = QStringLiteral("AM");
    form.m_pm = QStringLiteral("PM");
    return form;
}

std::optional<NumericDateForm> NumericDateForm::fromFormat(const QString& format, const QLocale& locale)
{
    NumericDateForm form;
    bool designator = false;
    bool twelveHourLetter = false;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format[i];
        if (c == u'\'') {
            // Text between quotes is literal; two quotes in a row are one quote, inside or outside.
            if (i + 1 < format.size() && format[i + 1] == u'\'') {
                form.addLiteral(u"'");
                i += 2;
                continue;
            }
            QString literal;
            qsizetype j = i + 1;
            while (j < format.size()) {
                if (format[j] == u'\'' && j + 1 < format.size() && format[j + 1] == u'\'') {
                    literal += u'\'';
                    j += 2;
                } else if (format[j] == u'\'') {
                    break;
                } else {
                    literal += format[j++];
                }
            }
            form.addLiteral(literal);
            i = j + 1;
            continue;
        }
        if (c.unicode() >= 128 || !c.isLetter()) {
            form.addLiteral(QStringView(format).mid(i, 1));
            ++i;
            continue;
        }
        qsizetype run = 1;
        while (i + run < format.size() && format[i + run] == c)
            ++run;
        const auto field = [&](Kind kind) {
            if (run == 1)
                form.addField(kind, 1, 2);
            else if (run == 2)
                form.addField(kind, 2, 2);
            return run <= 2;
        };
        bool known = true;
        switch (c.unicode()) {
        case u'd':
            known = field(Day);
            break;
        case u'M':
            known = field(Month);
            break;
        case u'y':
            known = run == 2 || run == 4;
            if (known)
                form.addField(Year, int(run), int(run));
            break;
        case u'h':
            twelveHourLetter = true;
            known = field(Hour);
            break;
        case u'H':
            known = !twelveHourLetter && field(Hour);
            break;
        case u'm':
            known = field(Minute);
            break;
        case u's':
            known = field(Second);
            break;
        case u'A':
        case u'a':
            // "AP", "ap", "A" or "a".
            known = run == 1;
            if (i + 1 < format.size() && (format[i + 1] == u'P' || format[i + 1] == u'p'))
                run = 2;
            form.addField(Designator, 0, 0);
            designator = true;
            break;
        default:
            known = false;
        }
        if (!known)
            return std::nullopt;
        i += run;
    }
    // "h" is the 12-hour clock beside a designator, "H" is always the 24-hour clock: a designator beside
    // "H" is a form this reader leaves to the locale's parser.
    if (designator && !twelveHourLetter)
        return std::nullopt;
    form.m_twelveHour = designator;
    form.m_am = locale.amText();
    form.m_pm = locale.pmText();
    if (!form.isUnambiguous())
        return std::nullopt;
    return form;
}

void NumericDateForm::addField(Kind kind, int minDigits, int maxDigits)
{
    m_parts.append(Part{kind, minDigits, maxDigits, {}});
}

void NumericDateForm::addLiteral(QStringView text)
{
    if (text.isEmpty())
        return;
    if (!m_parts.isEmpty() && m_parts.last().kind == Literal)
        m_parts.last().literal += text;
    else
        m_parts.append(Part{Literal, 0, 0, text.toString()});
}

// Each field once, day, month and year present, and no field of variable width right before another number
// (the digits could be split two ways) or a literal that starts with a digit.
bool NumericDateForm::isUnambiguous() const
{
    int seen[Designator + 1] = {};
    for (qsizetype i = 0; i < m_parts.size(); ++i) {
        const Part& part = m_parts[i];
        if (part.kind == Literal)
            continue;
        if (++seen[part.kind] > 1)
            return false;
        if (part.kind == Designator || part.minDigits == part.maxDigits || i + 1 == m_parts.size())
            continue;
        const Part& next = m_parts[i + 1];
        if (next.kind != Literal && next.kind != Designator)
            return false;
        if (next.kind == Literal && isAsciiDigit(next.literal.front()))
            return false;
    }
    if (!seen[Day] || !seen[Month] || !seen[Year])
        return false;
    return !m_twelveHour || seen[Designator];
}

std::optional<std::pair<QDate, QTime>> NumericDateForm::read(QStringView text) const
{
    int values[Designator + 1] = {};
    int yearDigits = 0;
    bool pm = false;
    bool hasDesignator = false;
    qsizetype pos = 0;
    for (const Part& part : m_parts) {
        const QStringView rest = text.sliced(pos);
        switch (part.kind) {
        case Literal:
            if (!rest.startsWith(part.literal))
                return std::nullopt;
            pos += part.literal.size();
            break;
        case Designator: {
            // The longer of the two when both fit (one could begin the other).
            const bool am = !m_am.isEmpty() && rest.startsWith(m_am, Qt::CaseInsensitive);
            pm = !m_pm.isEmpty() && rest.startsWith(m_pm, Qt::CaseInsensitive);
            if (am && pm)
                pm = m_pm.size() > m_am.size();
            else if (!am && !pm)
                return std::nullopt;
            pos += pm ? m_pm.size() : m_am.size();
            hasDesignator = true;
            break;
        }
        default: {
            int value = 0;
            int digits = 0;
            while (digits < part.maxDigits && digits < rest.size() && isAsciiDigit(rest[digits]))
                value = value * 10 + (rest[digits++].unicode() - u'0');
            if (digits < part.minDigits)
                return std::nullopt;
            values[part.kind] = value;
            if (part.kind == Year)
                yearDigits = digits;
            pos += digits;
        }
        }
    }
    if (pos != text.size())
        return std::nullopt;

    int year = values[Year];
    if (yearDigits <= 2)
        year = expandTwoDigitYear(year);
    const QDate date(year, values[Month], values[Day]);
    int hour = values[Hour];
    if (m_twelveHour) {
        if (!hasDesignator || hour < 1 || hour > 12)
            return std::nullopt;
        hour = hour % 12 + (pm ? 12 : 0);
    }
    const QTime time(hour, values[Minute], values[Second]);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return std::pair{date, time};
}

LoadedDateTreatment::LoadedDateTreatment(Mode mode, int fileOrder, int systemOrder, const QLocale& locale,
                                         bool directForms)
    : m_mode(mode), m_fileOrder(fileOrder), m_systemOrder(systemOrder), m_locale(locale)
{
    if (mode != Rewrite || !directForms)
        return;
    // The load pattern first: apply() relies on its place.
    m_forms.append(NumericDateForm::loadPattern(locale, fileOrder));
    // The general form is the locale's own; it is how dates were written only when the file was written
    // under the order the locale has.
    if (fileOrder == systemDateOrder(locale)) {
        if (auto general = NumericDateForm::fromFormat(generalDateFormat(locale), locale))
            m_forms.append(*general);
    }
}

std::optional<QString> LoadedDateTreatment::apply(QStringView text) const
{
    if (m_mode == Clear)
        return QString();
    // "Not Yet" and the empty field are the most common texts.
    if (!mayHoldDate(text))
        return std::nullopt;
    for (qsizetype i = 0; i < m_forms.size(); ++i) {
        const auto read = m_forms[i].read(text);
        if (!read)
            continue;
        // Already in the load pattern that it would be written in (the designator as written): it stays.
        if (i == 0 && m_fileOrder == m_systemOrder && (text.endsWith(u"AM") || text.endsWith(u"PM")))
            return std::nullopt;
        // A wall-clock time that is no instant in any zone: UTC keeps it as it was written.
        return loadPatternText(QDateTime(read->first, read->second, Qt::UTC), m_locale, m_systemOrder);
    }
    // Texts written under the order the file records are read in that order, whatever the system's is now.
    if (const auto moment = readDateText(text, m_locale, m_fileOrder))
        return loadPatternText(*moment, m_locale, m_systemOrder);
    // A text kept here is saved under the system's order, and the next load reads it in that order: where
    // that order reads it (only the locale's own general form can, when the file's order did not), it is
    // read so now, so that a loaded list saves and loads again unchanged.
    if (m_fileOrder != m_systemOrder) {
        if (const auto moment = readDateText(text, m_locale, m_systemOrder))
            return loadPatternText(*moment, m_locale, m_systemOrder);
    }
    return std::nullopt;
}

bool LoadedDateTreatment::mayHoldDate(QStringView text)
{
    for (const QChar c : text) {
        if (c.isDigit())
            return true;
    }
    return false;
}
