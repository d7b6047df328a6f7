/*
 * Converts between moments and the date texts the program writes, and reads any of those texts
 * back. Writing goes through generalDateText, which uses the locale's general form (short date
 * with a four-digit year, then the long time without a zone) only when sample moments survive a
 * write-and-read round trip; otherwise it writes ISO. loadPatternText builds the fixed-width load
 * pattern directly. readDateText tries an ISO regular expression first, then Qt's locale parser on
 * the general format, then a loose scan of numbers and one designator. Separators and the date
 * order are probed from the locale's short formats.
 */
#include "model/date_text.h"

#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <algorithm>

namespace {

// Scans the format outside single-quoted text and returns the first character that is neither a
// letter, a digit nor a space; for example "dd.MM.yy" gives '.'. Quotes only toggle the quoted
// state and are skipped, so a quoted literal never counts.
QChar firstSeparator(const QString& format, QChar fallback)
{
    bool quoted = false;
    for (const QChar c : format) {
        if (c == u'\'') {
            quoted = !quoted;
            continue;
        }
        if (!quoted && !c.isLetterOrNumber() && !c.isSpace())
            return c;
    }
    return fallback;
}

// Removes the time-zone fields ("t" runs outside quotes) from a time format.
QString withoutTimeZone(const QString& format)
{
    QString out;
    bool quoted = false;
    for (const QChar c : format) {
        if (c == u'\'')
            quoted = !quoted;
        // The quote test above runs first, so quotes are always copied and only unquoted 't'
        // letters are dropped; simplified() then collapses and trims the blank left behind, so
        // "h:mm:ss AP t" becomes "h:mm:ss AP".
        if (!quoted && c == u't')
            continue;
        out += c;
    }
    return out.simplified();
}

// The short date format with every one- or two-letter year field widened to four letters.
QString withFullYear(const QString& format)
{
    QString out;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format[i];
        if (c == u'\'') {
            quoted = !quoted;
            out += c;
            ++i;
            continue;
        }
        if (quoted || c != u'y') {
            out += c;
            ++i;
            continue;
        }
        // Consumes the whole run of 'y' so that "y", "yy" and "yyyy" alike become exactly four
        // letters; for example "d/M/yy" gives "d/M/yyyy".
        qsizetype run = 0;
        while (i + run < format.size() && format[i + run] == u'y')
            ++run;
        out += QStringLiteral("yyyy");
        i += run;
    }
    return out;
}

int expandYear(int year, int digits)
{
    // Years of three or more digits stand as read; one or two digits go through the 1950-2049
    // window.
    return digits > 2 ? year : expandTwoDigitYear(year);
}

bool isDesignator(QStringView word, const QLocale& locale, bool* pm)
{
    // Matches case-insensitively against the fixed "AM"/"PM" and the locale's own texts, so
    // English designators are accepted in every locale. An empty locale text never matches, and
    // *pm is written only on a match.
    const auto same = [&](const QString& text) {
        return !text.isEmpty() && word.compare(text, Qt::CaseInsensitive) == 0;
    };
    if (same(QStringLiteral("AM")) || same(locale.amText())) {
        *pm = false;
        return true;
    }
    if (same(QStringLiteral("PM")) || same(locale.pmText())) {
        *pm = true;
        return true;
    }
    return false;
}

} // namespace

int expandTwoDigitYear(int year)
{
    // For example, 49 gives 2049 and 50 gives 1950.
    return year < 50 ? 2000 + year : 1900 + year;
}

int systemDateOrder(const QLocale& locale)
{
    // The probe uses a day above 12, so day and month cannot be mistaken for each other. A
    // year-first short date starts with neither "25" nor "10" and falls through to day-first.
    const QString text = locale.toString(QDate(1980, 10, 25), QLocale::ShortFormat);
    if (text.startsWith(QLatin1String("25")))
        return DayFirst;
    if (text.startsWith(QLatin1String("10")))
        return MonthFirst;
    return DayFirst;
}

QChar dateSeparator(const QLocale& locale)
{
    return firstSeparator(locale.dateFormat(QLocale::ShortFormat), u'/');
}

QChar timeSeparator(const QLocale& locale)
{
    return firstSeparator(locale.timeFormat(QLocale::ShortFormat), u':');
}

QString generalDateFormat(const QLocale& locale)
{
    // For example, short formats "M/d/yy" and "h:mm:ss AP t" give "M/d/yyyy h:mm:ss AP".
    return withFullYear(locale.dateFormat(QLocale::ShortFormat)) + u' ' +
           withoutTimeZone(locale.timeFormat(QLocale::LongFormat));
}

namespace {

QString isoDateText(const QDateTime& moment)
{
    return moment.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString generalFormText(const QDateTime& moment, const QLocale& locale)
{
    return locale.toString(moment, generalDateFormat(locale));
}

// The written text holds the date and the time of day to the second, nothing finer and no zone.
bool readsBackAs(const QString& text, const QDateTime& moment, const QLocale& locale)
{
    // Compares against the moment cut to whole seconds, because the general form carries no
    // milliseconds. A text that readDateText rejects counts as not reading back.
    const auto read = readDateText(text, locale);
    const QTime time = moment.time();
    return read && read->date() == moment.date() &&
           read->time() == QTime(time.hour(), time.minute(), time.second());
}

} // namespace

bool generalDateFormReadsBack(const QLocale& locale)
{
    // Asked for each date written: the answer is kept per locale. Morning and afternoon (the designators
    // differ), one and two digits in every number, noon and midnight.
    static QMutex mutex;
    static QHash<QLocale, bool> known;
    // The lock is held for the whole probe, so two threads asking about the same new locale
    // compute it only once.
    const QMutexLocker lock(&mutex);
    if (const auto it = known.constFind(locale); it != known.constEnd())
        return *it;
    bool readsBack = true;
    for (const QDateTime& moment :
         {QDateTime(QDate(2006, 10, 25), QTime(14, 5, 9)), QDateTime(QDate(2031, 1, 2), QTime(0, 0, 1)),
          QDateTime(QDate(1999, 12, 31), QTime(12, 59, 59)), QDateTime(QDate(2026, 3, 10), QTime(9, 30, 0)),
          QDateTime(QDate(2049, 7, 4), QTime(23, 1, 2))}) {
        // Once one sample fails, && skips the remaining round trips.
        readsBack = readsBack && readsBackAs(generalFormText(moment, locale), moment, locale);
    }
    known.insert(locale, readsBack);
    return readsBack;
}

bool dateParserSafe(const QString& format, const QLocale& locale)
{
    // Records the first unquoted "AP" (a capital A directly followed by P) and the first unquoted
    // hour letter. With no hour letter, hour stays -1 and is less than any designator position, so
    // the format passes.
    qsizetype designator = -1;
    qsizetype hour = -1;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c == u'\'') {
            quoted = !quoted;
            continue;
        }
        if (quoted)
            continue;
        if (designator < 0 && c == u'A' && i + 1 < format.size() && format[i + 1] == u'P')
            designator = i;
        if (hour < 0 && (c == u'h' || c == u'H'))
            hour = i;
    }
    if (designator < 0 || hour < designator)
        return true;
    const auto plain = [](const QString& word) {
        return std::all_of(word.begin(), word.end(), [](QChar c) { return c.unicode() < 128; });
    };
    // Both locale designator texts must be wholly below code 128; empty texts pass.
    return plain(locale.amText()) && plain(locale.pmText());
}

QString generalDateText(const QDateTime& moment, const QLocale& locale)
{
    // A date that does not read back would move day zero of every cycle to each new start and let an entry
    // forwarded today count as never forwarded.
    if (generalDateFormReadsBack(locale)) {
        // The per-locale check covers only the sample moments, so this moment is round-tripped as
        // well before the general form is trusted.
        const QString text = generalFormText(moment, locale);
        if (readsBackAs(text, moment, locale))
            return text;
    }
    return isoDateText(moment);
}

QString loadPatternText(const QDateTime& moment, const QLocale& locale, int dateOrder)
{
    const QDate d = moment.date();
    const QTime t = moment.time();
    const QChar ds = dateSeparator(locale);
    const QChar ts = timeSeparator(locale);
    // Built in place: a loaded list rewrites thousands of dates.
    QString out;
    // Twenty units fit "dd/mm/yy hh:mm:ss AM" with one-unit separators.
    out.reserve(20);
    const auto two = [&out](int v) {
        // The fast path writes the two digits directly. Values outside 0-99 fall back to
        // QString::number, padded to at least two characters.
        if (v >= 0 && v < 100) {
            out += QChar(char16_t(u'0' + v / 10));
            out += QChar(char16_t(u'0' + v % 10));
        } else {
            out += QString::number(v).rightJustified(2, u'0');
        }
    };
    // Midnight and noon both become 12; for example, hour 0 gives "12 AM" and hour 13 gives "01
    // PM".
    const int hour12 = t.hour() % 12 == 0 ? 12 : t.hour() % 12;
    two(dateOrder == MonthFirst ? d.month() : d.day());
    out += ds;
    two(dateOrder == MonthFirst ? d.day() : d.month());
    out += ds;
    // Only two year digits are written, and reading back goes through expandTwoDigitYear; for
    // example, 2031 writes "31", which reads back as 2031.
    two(d.year() % 100);
    out += u' ';
    two(hour12);
    out += ts;
    two(t.minute());
    out += ts;
    two(t.second());
    out += t.hour() < 12 ? QLatin1String(" AM") : QLatin1String(" PM");
    return out;
}

std::optional<QDateTime> readDateText(QStringView text, const QLocale& locale)
{
    return readDateText(text, locale, systemDateOrder(locale));
}

std::optional<QDateTime> readDateText(QStringView text, const QLocale& locale, int dateOrder)
{
    const QString trimmed = text.trimmed().toString();
    // Whitespace-only text is not a date.
    if (trimmed.isEmpty())
        return std::nullopt;

    // Expects a four-digit year, month and day of one or two digits, and an optional time after a
    // blank or "T" with optional seconds; for example "2024-3-5T7:05" gives 07:05:00. Out-of-range
    // numbers match the pattern but are refused by the validity check below.
    static const QRegularExpression iso(
        QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})(?:[ T](\\d{1,2}):(\\d{2})(?::(\\d{2}))?)?$"));
    if (const auto m = iso.match(trimmed); m.hasMatch()) {
        const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        const QTime time = m.capturedLength(4) ? QTime(m.captured(4).toInt(), m.captured(5).toInt(),
                                                       m.capturedLength(6) ? m.captured(6).toInt() : 0)
                                               : QTime(0, 0);
        if (!date.isValid() || !time.isValid())
            return std::nullopt;
        return QDateTime(date, time);
    }

    // Our own general form in any locale, month names and CJK markers included.
    if (const QString format = generalDateFormat(locale);
        dateOrder == systemDateOrder(locale) && dateParserSafe(format, locale)) {
        // The general format carries the locale's own order, so Qt's parser is tried only when
        // that is the requested order and dateParserSafe admits the format. An invalid result
        // falls through to the scan.
        const QDateTime general = locale.toDateTime(trimmed, format);
        if (general.isValid())
            return general;
    }

    // Numbers, separators and at most one AM/PM designator, nothing else.
    struct Number
    {
        int value;
        int digits;
    };
    QList<Number> numbers;
    std::optional<bool> pm;
    // Each run of ASCII digits becomes one number, and each run of letters (trailing dots dropped)
    // must be a designator. Every other character, including non-ASCII digits, is skipped as a
    // separator.
    for (qsizetype i = 0; i < trimmed.size();) {
        const QChar c = trimmed[i];
        if (c.isDigit() && c.unicode() < 128) {
            qsizetype j = i;
            int value = 0;
            while (j < trimmed.size() && trimmed[j].isDigit() && trimmed[j].unicode() < 128) {
                // At most nine digits are accumulated, so value cannot overflow an int before runs
                // over four digits are refused.
                if (j - i < 9)
                    value = value * 10 + (trimmed[j].unicode() - u'0');
                ++j;
            }
            if (j - i > 4)
                return std::nullopt;
            numbers.append({value, int(j - i)});
            i = j;
        } else if (c.isLetter()) {
            qsizetype j = i;
            while (j < trimmed.size() && (trimmed[j].isLetter() || trimmed[j] == u'.'))
                ++j;
            bool isPm = false;
            QStringView word = QStringView(trimmed).mid(i, j - i);
            while (word.endsWith(u'.'))
                word.chop(1);
            // A second designator, or any word that is not a designator, rejects the text; this is
            // what turns "Not Yet" away.
            if (pm || !isDesignator(word, locale, &isPm))
                return std::nullopt;
            pm = isPm;
            i = j;
        } else {
            ++i;
        }
    }
    // Three numbers are a date; five add hours and minutes; six add seconds as well.
    if (numbers.size() != 3 && numbers.size() != 5 && numbers.size() != 6)
        return std::nullopt;
    if (pm && numbers.size() == 3)
        return std::nullopt;

    int year = 0;
    int month = 0;
    int day = 0;
    // A first number of three or more digits means year, month, day; otherwise the date order
    // places day and month, and the third number is the year.
    if (numbers[0].digits > 2) {
        year = numbers[0].value;
        month = numbers[1].value;
        day = numbers[2].value;
    } else {
        day = dateOrder == MonthFirst ? numbers[1].value : numbers[0].value;
        month = dateOrder == MonthFirst ? numbers[0].value : numbers[1].value;
        year = expandYear(numbers[2].value, numbers[2].digits);
        // For example, under day-first order "03/25/24" gives month 25, which is invalid, while 25
        // March is valid, so day and month swap.
        if (!QDate(year, month, day).isValid() && QDate(year, day, month).isValid())
            std::swap(day, month);
    }
    const QDate date(year, month, day);
    if (!date.isValid())
        return std::nullopt;

    QTime time(0, 0);
    if (numbers.size() > 3) {
        int hour = numbers[3].value;
        const int minute = numbers[4].value;
        const int second = numbers.size() == 6 ? numbers[5].value : 0;
        // With a designator the hour must be 1-12; 12 AM becomes 0, 12 PM stays 12, and 7 PM gives
        // 19. Without a designator the hour is taken as 24-hour.
        if (pm) {
            if (hour < 1 || hour > 12)
                return std::nullopt;
            hour = (hour % 12) + (*pm ? 12 : 0);
        }
        time = QTime(hour, minute, second);
        if (!time.isValid())
            return std::nullopt;
    }
    return QDateTime(date, time);
}
