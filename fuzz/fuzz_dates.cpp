// The date reader on any text, in any locale Qt knows and both date orders; and every moment the program
// writes, in that locale, read back as the same moment to the second.
//
// Input: two bytes pick the locale, one byte the date order, nine bytes make a moment, the rest is the text
// (UTF-8).

#include "fuzz_check.h"
#include "model/date_text.h"

#include <QDateTime>
#include <QLocale>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

const QList<QLocale>& allLocales()
{
    static const QList<QLocale> locales =
        QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory);
    return locales;
}

// The locales whose date forms have given trouble before must stay within reach of the two locale bytes.
[[maybe_unused]] const bool kLocalesReachable = [] {
    const QList<QLocale>& locales = allLocales();
    CHECK(!locales.isEmpty() && locales.size() <= 0x10000);
    for (const char* name : {"ee_GH", "as_IN", "sq_AL", "ccp", "ff_Adlm"}) {
        const QLocale wanted(QString::fromLatin1(name));
        CHECK(wanted != QLocale::c() && locales.contains(wanted));
    }
    return true;
}();

int byteAt(const uint8_t* data, size_t size, size_t i)
{
    return i < size ? data[i] : 0;
}

bool sameToTheSecond(const std::optional<QDateTime>& read, const QDateTime& moment)
{
    const QTime time = moment.time();
    return read && read->date() == moment.date() &&
           read->time() == QTime(time.hour(), time.minute(), time.second());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QList<QLocale>& locales = allLocales();
    const QLocale& locale = locales[((byteAt(data, size, 0) << 8) | byteAt(data, size, 1)) % locales.size()];
    const int order = byteAt(data, size, 2) & 1 ? MonthFirst : DayFirst;

    constexpr size_t kHeader = 12;
    const QString text = size > kHeader ? QString::fromUtf8(reinterpret_cast<const char*>(data) + kHeader,
                                                            qsizetype(size - kHeader))
                                        : QString();
    for (const auto& read : {readDateText(text, locale), readDateText(text, locale, order)}) {
        if (read)
            CHECK(read->isValid());
    }

    // Any moment of a year with four digits: a settings date read from the file may be any such year, and
    // is written back as it was read. The milliseconds of the clock are not written.
    const int year = 1 + ((byteAt(data, size, 3) << 8) | byteAt(data, size, 4)) % 9999;
    const int month = 1 + byteAt(data, size, 5) % 12;
    const int day = 1 + byteAt(data, size, 6) % QDate(year, month, 1).daysInMonth();
    const QTime time(byteAt(data, size, 7) % 24, byteAt(data, size, 8) % 60, byteAt(data, size, 9) % 60,
                     ((byteAt(data, size, 10) << 8) | byteAt(data, size, 11)) % 1000);
    const QDateTime moment(QDate(year, month, day), time);
    CHECK(moment.date().isValid() && moment.time().isValid());

    const QString written = generalDateText(moment, locale);
    if (!sameToTheSecond(readDateText(written, locale), moment)) {
        std::fprintf(stderr, "%s: %s does not read back\n", qPrintable(locale.name()), qPrintable(written));
        __builtin_trap();
    }

    // The load pattern holds a two-digit year: it stands for 1950-2049 only.
    if (year >= 1950 && year <= 2049) {
        const QString pattern = loadPatternText(moment, locale, order);
        if (!sameToTheSecond(readDateText(pattern, locale, order), moment)) {
            std::fprintf(stderr, "%s: %s does not read back\n", qPrintable(locale.name()), qPrintable(pattern));
            __builtin_trap();
        }
    }
    return 0;
}
