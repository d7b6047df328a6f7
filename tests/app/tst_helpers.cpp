/*
 * Qt Test cases for the common helpers: numeric reading of text, system text decoding and
 * encoding, the locale's date order, date writing and reading, the date parser guard, and the wait
 * and pause helpers. Most tests are data-driven: a `_data` slot fills a table and the slot of the
 * same name fetches one row at a time. The date tests write a moment with one helper and require
 * another to read it back as the same moment, in chosen locales and then in every locale Qt knows.
 * The wait tests change state from single-shot timers while the helper waits, and they measure
 * wall time and processor time.
 */
#include "common/numeric_value.h"
#include "common/run_state.h"
#include "common/system_text.h"
#include "common/wait.h"
#include "model/date_text.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <ctime>

class TestHelpers : public QObject
{
    Q_OBJECT

private slots:
    void numericValue_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("expected");
        QTest::newRow("plain") << "31" << 31.0;
        QTest::newRow("empty") << "" << 0.0;
        QTest::newRow("letters") << "abc" << 0.0;
        QTest::newRow("zero") << "0" << 0.0;
        // Only the leading number is read: "12abc" gives 12, while "x1" and "-" give 0.
        QTest::newRow("number then letters") << "12abc" << 12.0;
        QTest::newRow("leading blanks") << "  7" << 7.0;
        QTest::newRow("negative") << "-3" << -3.0;
        QTest::newRow("fraction") << "1.5" << 1.5;
        QTest::newRow("letters then number") << "x1" << 0.0;
        QTest::newRow("sign alone") << "-" << 0.0;
    }
    void numericValue()
    {
        QFETCH(QString, text);
        QFETCH(double, expected);
        // The global qualifier reaches the free function, which the slot of the same name would
        // otherwise hide; the other `::` calls in this class are qualified for the same reason.
        QCOMPARE(::numericValue(text), expected);
    }

    void decodeSystemText_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected");
        QTest::newRow("ascii") << QByteArray("plain text\r\n") << "plain text\r\n";
        QTest::newRow("utf-8") << QByteArray("Gr\xc3\xbc\xc3\x9f \xe2\x82\xac") << QString::fromUtf8("Grüß €");
        // Bytes that are not valid UTF-8 are read as Windows-1252 for the whole text, and the five
        // bytes that Windows-1252 leaves undefined become the code points of the same value.
        QTest::newRow("windows-1252") << QByteArray("Gr\xfc\xdf \x80 \x93q\x94")
                                      << QString::fromUtf8("Grüß € “q”");
        QTest::newRow("undefined 1252 bytes kept")
            << QByteArray("\x81\x8d\x8f\x90\x9d") << QString::fromUtf16(u"\u0081\u008d\u008f\u0090\u009d");
        // One cut sequence at the end is enough to make the whole text fall back to Windows-1252.
        QTest::newRow("cut utf-8 sequence") << QByteArray("ab\xc3") << QString::fromUtf8("abÃ");
        QTest::newRow("empty") << QByteArray() << QString();
    }
    void decodeSystemText()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        QCOMPARE(::decodeSystemText(bytes), expected);
        // Every text survives the way back as UTF-8.
        QCOMPARE(::decodeSystemText(encodeSystemText(expected)), expected);
    }

    void systemDateOrder_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<int>("order");
        QTest::newRow("en_GB") << QLocale(QLocale::English, QLocale::UnitedKingdom) << int(DayFirst);
        QTest::newRow("de_DE") << QLocale(QLocale::German, QLocale::Germany) << int(DayFirst);
        QTest::newRow("en_NZ") << QLocale(QLocale::English, QLocale::NewZealand) << int(DayFirst);
        QTest::newRow("en_US") << QLocale(QLocale::English, QLocale::UnitedStates) << int(MonthFirst);
        // Locales whose short date starts with the year are expected to give DayFirst as well;
        // only DayFirst and MonthFirst occur among the expected results.
        QTest::newRow("ja_JP, year first") << QLocale(QLocale::Japanese, QLocale::Japan) << int(DayFirst);
        QTest::newRow("sv_SE, ISO") << QLocale(QLocale::Swedish, QLocale::Sweden) << int(DayFirst);
    }
    void systemDateOrder()
    {
        QFETCH(QLocale, locale);
        QFETCH(int, order);
        QCOMPARE(::systemDateOrder(locale), order);
    }

    void generalDateText_roundTrip_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::newRow("en_GB") << QLocale(QLocale::English, QLocale::UnitedKingdom);
        QTest::newRow("en_US") << QLocale(QLocale::English, QLocale::UnitedStates);
        QTest::newRow("de_DE") << QLocale(QLocale::German, QLocale::Germany);
        QTest::newRow("fi_FI") << QLocale(QLocale::Finnish, QLocale::Finland);
        QTest::newRow("ja_JP") << QLocale(QLocale::Japanese, QLocale::Japan);
        QTest::newRow("C") << QLocale::c();
    }
    void generalDateText_roundTrip()
    {
        QFETCH(QLocale, locale);
        for (const QDateTime& moment :
             {QDateTime(QDate(2006, 10, 25), QTime(14, 5, 9)), QDateTime(QDate(2031, 1, 2), QTime(0, 0, 1)),
              QDateTime(QDate(1999, 12, 31), QTime(12, 59, 59))}) {
            const QString text = generalDateText(moment, locale);
            // readDateText returns an optional; comparing it with the moment fails when no value
            // was read.
            QVERIFY2(::readDateText(text, locale) == moment, qPrintable(text));
            if (moment.date().year() >= 2050)
                continue; // the load pattern's two-digit years reach only 1950-2049
            const QString loaded = ::loadPatternText(moment, locale, ::systemDateOrder(locale));
            QVERIFY2(::readDateText(loaded, locale) == moment, qPrintable(loaded));
        }
    }

    // Every date the program writes (the stamps of a run, the settings' dates, the loaded date fields) reads
    // back as the same moment in the locale it was written in, whichever locale that is.
    // Qt's parser overflows a buffer on some formats (found with AddressSanitizer on ee_GH's general form);
    // those are kept from it.
    void dateParserSafe_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<bool>("safe");
        // The same format is unsafe in ee_GH but safe in en_US, so the verdict depends on the
        // locale as well as on where the "AP" designator stands.
        QTest::newRow("ee_GH's general form") << "M/d/yy AP 'ga' h:mm:ss"
                                              << "ee_GH" << false;
        QTest::newRow("capitals designator before the hour") << "M/d/yy AP h:mm:ss"
                                                             << "ee_TG" << false;
        QTest::newRow("designator after the hour") << "M/d/yy h:mm:ss AP"
                                                   << "ee_GH" << true;
        QTest::newRow("small designator") << "M/d/yy ap h:mm:ss"
                                          << "ee_GH" << true;
        QTest::newRow("designator only quoted") << "M/d/yy 'AP' h:mm:ss"
                                                << "ee_GH" << true;
        QTest::newRow("ASCII words") << "M/d/yy AP 'ga' h:mm:ss"
                                     << "en_US" << true;
        QTest::newRow("no case in the script") << "yyyy-MM-dd AP h:mm:ss"
                                               << "brx_IN" << false;
        QTest::newRow("no designator") << "dd.MM.yyyy HH:mm:ss"
                                       << "de_DE" << true;
    }
    void dateParserSafe()
    {
        QFETCH(QString, format);
        QFETCH(QString, locale);
        QFETCH(bool, safe);
        QCOMPARE(::dateParserSafe(format, QLocale(locale)), safe);
    }

    void writtenDates_readBack_inEveryLocale()
    {
        // The moments reach up to 2049, the last year that the load pattern's two-digit years can
        // hold, so every loadPatternText check below applies to each of them.
        const QList<QDateTime> moments = {
            QDateTime(QDate(2006, 10, 25), QTime(14, 5, 9)), QDateTime(QDate(2031, 1, 2), QTime(0, 0, 1)),
            QDateTime(QDate(1999, 12, 31), QTime(12, 59, 59)), QDateTime(QDate(2026, 3, 10), QTime(9, 30, 0)),
            QDateTime(QDate(2049, 7, 4), QTime(23, 1, 2))};
        const auto locales =
            QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory);
        // Makes sure the loop really runs over the full set of locales rather than passing on a
        // short list.
        QVERIFY(locales.size() > 500);
        for (const QLocale& locale : locales) {
            const int order = ::systemDateOrder(locale);
            for (const QDateTime& moment : moments) {
                const QString text = generalDateText(moment, locale);
                // Both locale names and the text go into each failure message, so that a failing
                // locale can be identified.
                const QString where = locale.bcp47Name() + u' ' + locale.name() + u": " + text;
                QVERIFY2(::readDateText(text, locale) == moment, qPrintable(where));
                // Reading must also succeed when the date order is given explicitly rather than
                // taken from the locale.
                QVERIFY2(::readDateText(text, locale, order) == moment, qPrintable(where));
                // The locale's own general form wherever it reads back.
                if (generalDateFormReadsBack(locale))
                    QCOMPARE(text, locale.toString(moment, generalDateFormat(locale)));
                const QString loaded = ::loadPatternText(moment, locale, order);
                QVERIFY2(::readDateText(loaded, locale) == moment, qPrintable(locale.name() + ": " + loaded));
            }
        }
    }

    void generalDateText_formByLocale_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("expected");
        QTest::newRow("en_GB") << QLocale(QLocale::English, QLocale::UnitedKingdom) << "25/10/2006 14:05:09";
        QTest::newRow("en_US") << QLocale(QLocale::English, QLocale::UnitedStates) << "10/25/2006 2:05:09 PM";
        QTest::newRow("de_DE") << QLocale(QLocale::German, QLocale::Germany) << "25.10.2006 14:05:09";
        // Designator of two words and a trailing comma; Adlam digits; Bengali digits: the ISO form.
        QTest::newRow("sq_AL") << QLocale(QLocale::Albanian, QLocale::Albania) << "2006-10-25 14:05:09";
        QTest::newRow("ff_Adlm_GN") << QLocale(QLocale::Fulah, QLocale::AdlamScript, QLocale::Guinea)
                                    << "2006-10-25 14:05:09";
        QTest::newRow("as_IN") << QLocale(QLocale::Assamese, QLocale::India) << "2006-10-25 14:05:09";
    }
    void generalDateText_formByLocale()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, expected);
        // Milliseconds are not written; the text reads back to the second.
        const QDateTime moment(QDate(2006, 10, 25), QTime(14, 5, 9, 870));
        QCOMPARE(generalDateText(moment, locale), expected);
        // The expected text reads back as the moment without its 870 ms.
        QCOMPARE(::readDateText(expected, locale), QDateTime(QDate(2006, 10, 25), QTime(14, 5, 9)));
    }

    void decodeSystemTextFields_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected");
        QTest::newRow("all UTF-8") << QByteArray("caf\xc3\xa9\tGr\xc3\xbc\xc3\x9f\r\n")
                                   << QString::fromUtf8("café\tGrüß\r\n");
        // Each TAB-separated field, and each CR LF-separated line, chooses UTF-8 or Windows-1252
        // on its own, so one field in Windows-1252 leaves the UTF-8 fields around it as they are.
        QTest::newRow("one field Windows-1252")
            << QByteArray("caf\xc3\xa9\tcaf\xe9\tGr\xc3\xbc\xc3\x9f") << QString::fromUtf8("café\tcafé\tGrüß");
        QTest::newRow("one line Windows-1252")
            << QByteArray("\xc3\xa9\r\n\x93q\x94\r\n\xe2\x82\xac") << QString::fromUtf8("é\r\n“q”\r\n€");
        // A TAB inside a UTF-8 sequence splits it, so both halves are read as Windows-1252.
        QTest::newRow("UTF-8 sequence cut by a TAB") << QByteArray("a\xc3\t\xa9"
                                                                   "b")
                                                     << QString::fromUtf8("aÃ\t©b");
        // The mark's bytes in a field that falls back to Windows-1252 become three ordinary
        // characters.
        QTest::newRow("byte order mark only at the start") << QByteArray("\xef\xbb\xbf"
                                                                         "a\x80\t\xef\xbb\xbf"
                                                                         "b\x80\t\xef\xbb\xbf\xc3\xa9")
                                                           << QString::fromUtf8("ï»¿a€\tï»¿b€\t\xef\xbb\xbfé");
        // Empty fields keep their TABs, and a lone 0xFF byte is read as Windows-1252.
        QTest::newRow("empty fields") << QByteArray("\t\t\xff\r\n") << QString::fromUtf8("\t\tÿ\r\n");
    }
    void decodeSystemTextFields()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        QCOMPARE(::decodeSystemTextFields(bytes), expected);
    }

    void loadPatternText_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<int>("order");
        QTest::addColumn<QString>("expected");
        // The load pattern has a two-digit year, a two-digit 12-hour clock with AM or PM, the
        // locale's date separator, and the day and month in the given order.
        QTest::newRow("day-first") << QLocale(QLocale::English, QLocale::UnitedKingdom) << int(DayFirst)
                                   << "25/10/06 02:05:09 PM";
        QTest::newRow("month-first") << QLocale(QLocale::English, QLocale::UnitedStates) << int(MonthFirst)
                                     << "10/25/06 02:05:09 PM";
        QTest::newRow("dot separator")
            << QLocale(QLocale::German, QLocale::Germany) << int(DayFirst) << "25.10.06 02:05:09 PM";
    }
    void loadPatternText()
    {
        QFETCH(QLocale, locale);
        QFETCH(int, order);
        QFETCH(QString, expected);
        QCOMPARE(::loadPatternText(QDateTime(QDate(2006, 10, 25), QTime(14, 5, 9)), locale, order), expected);
        // Midnight is written as 12 AM. The last 11 characters are "12:00:00 AM" when the time
        // separator is one character, and they are built with timeSeparator so the test follows
        // the locale.
        QCOMPARE(::loadPatternText(QDateTime(QDate(2006, 10, 25), QTime(0, 0, 0)), locale, order).right(11),
                 QString("12") + timeSeparator(locale) + "00" + timeSeparator(locale) + "00 AM");
    }

    void readDateText_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("expected");
        const QLocale gb(QLocale::English, QLocale::UnitedKingdom);
        const QLocale us(QLocale::English, QLocale::UnitedStates);
        const QDateTime oct25(QDate(2006, 10, 25), QTime(14, 5, 9));
        QTest::newRow("iso blank") << gb << "2006-10-25 14:05:09" << oct25;
        QTest::newRow("iso T") << gb << "2006-10-25T14:05:09" << oct25;
        QTest::newRow("load pattern gb") << gb << "25/10/06 02:05:09 PM" << oct25;
        QTest::newRow("load pattern us") << us << "10/25/06 02:05:09 PM" << oct25;
        QTest::newRow("general us") << us << "10/25/2006 2:05:09 PM" << oct25;
        // The US locale still reads 25/10/06 as day-first, because 25 cannot be a month.
        QTest::newRow("other order, unambiguous") << us << "25/10/06 02:05:09 PM" << oct25;
        // When both orders give a valid date, the locale's own order decides: 05/10/06 is 5
        // October in en_GB and 10 May in en_US.
        QTest::newRow("ambiguous read day-first")
            << gb << "05/10/06 02:05:09 PM" << QDateTime(QDate(2006, 10, 5), QTime(14, 5, 9));
        QTest::newRow("ambiguous read month-first")
            << us << "05/10/06 02:05:09 PM" << QDateTime(QDate(2006, 5, 10), QTime(14, 5, 9));
        // Two-digit years 00 to 49 read as 2000 to 2049, and 50 to 99 as 1950 to 1999.
        QTest::newRow("year 49 is 2049")
            << gb << "01/02/49 10:00:00 AM" << QDateTime(QDate(2049, 2, 1), QTime(10, 0));
        QTest::newRow("year 50 is 1950")
            << gb << "01/02/50 10:00:00 AM" << QDateTime(QDate(1950, 2, 1), QTime(10, 0));
        QTest::newRow("12 AM is midnight")
            << gb << "01/02/20 12:00:00 AM" << QDateTime(QDate(2020, 2, 1), QTime(0, 0));
        QTest::newRow("12 PM is noon")
            << gb << "01/02/20 12:00:00 PM" << QDateTime(QDate(2020, 2, 1), QTime(12, 0));
        // A date with no time reads as midnight of that day.
        QTest::newRow("date only") << gb << "01/02/2020" << QDateTime(QDate(2020, 2, 1), QTime(0, 0));
        QTest::newRow("Not Yet") << gb << "Not Yet" << QDateTime();
        QTest::newRow("empty") << gb << "" << QDateTime();
        QTest::newRow("no month 13 either way") << gb << "13/13/06 01:00:00 AM" << QDateTime();
        QTest::newRow("hour 13 with PM") << gb << "01/02/06 13:00:00 PM" << QDateTime();
        QTest::newRow("two numbers") << gb << "10/25" << QDateTime();
        QTest::newRow("word inside") << gb << "25 Oct 2006" << QDateTime();
        QTest::newRow("iso invalid day") << gb << "2006-02-30 10:00:00" << QDateTime();
    }
    void readDateText()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, text);
        QFETCH(QDateTime, expected);
        const auto read = ::readDateText(text, locale);
        // An invalid QDateTime in the table stands for "nothing read".
        QCOMPARE(read.has_value(), expected.isValid());
        if (read)
            QCOMPARE(*read, expected);
    }

    void wait_handlesEventsMeanwhile()
    {
        bool fired = false;
        // The 10 ms timer can fire only if the 300 ms pause handles events; a pause that runs its
        // full time reports TimedOut.
        QTimer::singleShot(10, this, [&] { fired = true; });
        QCOMPARE(pauseFor(300), WaitEnd::TimedOut);
        QVERIFY(fired);

        bool ready = false;
        QTimer::singleShot(20, this, [&] { ready = true; });
        QElapsedTimer elapsed;
        elapsed.start();
        QCOMPARE(waitFor([&] { return ready; }, QDeadlineTimer(30000)), WaitEnd::Done);
        QVERIFY(elapsed.elapsed() < 20000); // it returned when ready, not at the limit
        // A condition that never holds ends with TimedOut at the 10 ms limit.
        QCOMPARE(waitFor([] { return false; }, QDeadlineTimer(10)), WaitEnd::TimedOut);
    }

    void wait_endsOnAStop_andLeavesTheRequest_data()
    {
        QTest::addColumn<bool>("stopBefore");
        QTest::addColumn<bool>("noDeadline");
        QTest::newRow("stop asked during the wait") << false << false;
        QTest::newRow("stop asked before the wait") << true << false;
        QTest::newRow("no deadline: the stop still ends it") << false << true;
    }
    void wait_endsOnAStop_andLeavesTheRequest()
    {
        QFETCH(bool, stopBefore);
        QFETCH(bool, noDeadline);
        RunState run;
        run.StopRequested = stopBefore;
        // In the rows without stopBefore, this timer raises the stop at 20 ms while waitFor is
        // running; with the Forever deadline, the stop is the only way the wait can end.
        QTimer::singleShot(20, this, [&] { run.StopRequested = true; });
        QElapsedTimer elapsed;
        elapsed.start();
        const QDeadlineTimer deadline =
            noDeadline ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(30000);
        QCOMPARE(waitFor([] { return false; }, deadline, &run), WaitEnd::Stopped);
        QVERIFY(elapsed.elapsed() < 20000);
        QVERIFY(run.StopRequested); // the caller acts on it
        // A pause ends on the stop as well; a wait that is done before reports done.
        QCOMPARE(pauseFor(30000, &run), WaitEnd::Stopped);
        QCOMPARE(waitFor([] { return true; }, QDeadlineTimer(30000), &run), WaitEnd::Done);
    }

    void wait_sleepsInsteadOfSpinning()
    {
        // std::clock counts the processor time of the process, which the test compares with the
        // wall time.
        const std::clock_t before = std::clock();
        QElapsedTimer wall;
        wall.start();
        pauseFor(500);
        const double cpuMs = 1000.0 * double(std::clock() - before) / CLOCKS_PER_SEC;
        // The pause lasts at least its 500 ms of wall time.
        QVERIFY(wall.elapsed() >= 500);
        // A busy loop would use the whole half second of processor time.
        QVERIFY2(cpuMs < 250.0, qPrintable(QString::number(cpuMs)));
    }

    // Pauses shorter than the event loop's millisecond timers still wait their time, handle the events that
    // come meanwhile, and sleep rather than spin.
    void wait_subMillisecondPauses_waitAndSleep()
    {
        int ticks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, this, [&] { ++ticks; });
        // A 5 ms timer counts the events handled between the sub-millisecond pauses.
        ticker.start(5);
        const std::clock_t before = std::clock();
        QElapsedTimer wall;
        wall.start();
        // 2000 pauses of 0.5 ms must take at least 1000 ms of wall time in all.
        for (int i = 0; i < 2000; ++i)
            QCOMPARE(pauseFor(std::chrono::microseconds(500)), WaitEnd::TimedOut);
        const qint64 wallMs = wall.elapsed();
        const double cpuMs = 1000.0 * double(std::clock() - before) / CLOCKS_PER_SEC;
        QVERIFY2(wallMs >= 1000, qPrintable(QString::number(wallMs)));
        QVERIFY(ticks > 0);
        // Processor time must stay under half the wall time, which a loop spinning through the
        // pauses would exceed.
        QVERIFY2(cpuMs < wallMs / 2.0, qPrintable(QStringLiteral("%1 ms of %2").arg(cpuMs).arg(wallMs)));

        RunState run;
        run.StopRequested = true;
        // With the stop already raised, even a 0.5 ms pause reports Stopped.
        QCOMPARE(pauseFor(std::chrono::microseconds(500), &run), WaitEnd::Stopped);
    }
};

// Runs the tests with a QCoreApplication and no GUI; the moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestHelpers)
#include "tst_helpers.moc"
