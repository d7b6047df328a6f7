/*
 * Tests date reading for loaded files. NumericDateForm is built from a format string and either
 * reads a text exactly or is refused when it is built; loadPattern forms read back what
 * loadPatternText writes. LoadedDateTreatment rewrites date texts from a file into the load
 * pattern, and the tests check that a second load, with the file order equal to the system order,
 * leaves that result unchanged. Several tests run over every locale Qt knows, and a failure names
 * the locale and the texts involved.
 */
#include "model/date_text.h"
#include "model/loaded_dates.h"

#include <QTest>

using DateAndTime = std::pair<QDate, QTime>;

class TestLoadedDates : public QObject
{
    Q_OBJECT

private slots:
    void formRead_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("expected"); // invalid: the text is not in the form
        // Shared expected value, 25 October 2006 at 14:05:09, written in different ways in the
        // rows below.
        const QDateTime oct25(QDate(2006, 10, 25), QTime(14, 5, 9));
        QTest::newRow("day-first 24 hours") << "dd/MM/yyyy HH:mm:ss"
                                            << "25/10/2006 14:05:09" << oct25;
        QTest::newRow("month-first AM/PM") << "M/d/yyyy h:mm:ss AP"
                                           << "10/25/2006 2:05:09 PM" << oct25;
        QTest::newRow("designator in any case") << "M/d/yyyy h:mm:ss AP"
                                                << "10/25/2006 2:05:09 pm" << oct25;
        // On the 12-hour clock 12 AM is hour 0, so "12:05:09 AM" reads as 00:05:09.
        QTest::newRow("12 AM is midnight")
            << "M/d/yyyy h:mm:ss AP"
            << "10/25/2006 12:05:09 AM" << QDateTime(QDate(2006, 10, 25), QTime(0, 5, 9));
        // Quoted literal text and a designator before the hour are both read.
        QTest::newRow("designator first, quoted text") << "yyyy'年'M'月'd'日' AP h:mm:ss"
                                                       << "2006年10月25日 PM 2:05:09" << oct25;
        // Two-digit years map into 1950-2049: 49 is 2049 and the next row's 50 is 1950.
        QTest::newRow("two-digit year 49 is 2049")
            << "dd.MM.yy HH:mm:ss"
            << "01.02.49 10:00:00" << QDateTime(QDate(2049, 2, 1), QTime(10, 0));
        QTest::newRow("two-digit year 50 is 1950")
            << "dd.MM.yy HH:mm:ss"
            << "01.02.50 10:00:00" << QDateTime(QDate(1950, 2, 1), QTime(10, 0));
        // From here on every text must be rejected: a date that does not exist, an hour out of
        // range for its clock, extra or missing characters, a different separator, and text that
        // is no date.
        QTest::newRow("no such day") << "dd/MM/yyyy HH:mm:ss"
                                     << "31/02/2006 10:00:00" << QDateTime();
        QTest::newRow("hour 13 with PM") << "M/d/yyyy h:mm:ss AP"
                                         << "10/25/2006 13:05:09 PM" << QDateTime();
        QTest::newRow("hour 24") << "dd/MM/yyyy HH:mm:ss"
                                 << "25/10/2006 24:00:00" << QDateTime();
        QTest::newRow("text after the form") << "dd/MM/yyyy HH:mm:ss"
                                             << "25/10/2006 14:05:09 x" << QDateTime();
        QTest::newRow("other separator") << "dd/MM/yyyy HH:mm:ss"
                                         << "25.10.2006 14:05:09" << QDateTime();
        QTest::newRow("missing seconds") << "dd/MM/yyyy HH:mm:ss"
                                         << "25/10/2006 14:05" << QDateTime();
        QTest::newRow("Not Yet") << "dd/MM/yyyy HH:mm:ss"
                                 << "Not Yet" << QDateTime();
    }
    void formRead()
    {
        QFETCH(QString, format);
        QFETCH(QString, text);
        QFETCH(QDateTime, expected);
        // A fixed locale keeps the result independent of the machine's settings.
        const auto form = NumericDateForm::fromFormat(format, QLocale(QLocale::English, QLocale::UnitedStates));
        QVERIFY(form);
        const auto read = form->read(text);
        // read gives an optional date and time pair, which must be present exactly when the row
        // expects a valid moment.
        QCOMPARE(read.has_value(), expected.isValid());
        if (read)
            QCOMPARE(QDateTime(read->first, read->second), expected);
    }

    void formFromFormat_refusesWhatItCannotReadExactly_data()
    {
        QTest::addColumn<QString>("format");
        // Each refused format has a field that is not a plain number, a one-letter or missing
        // year, a field given twice, a designator beside a 24-hour clock, or touching fields of
        // varying width, where "1112006" could be day 1 of November or day 11 of January.
        QTest::newRow("month name") << "dd MMM yyyy HH:mm:ss";
        QTest::newRow("weekday") << "dddd dd/MM/yyyy HH:mm:ss";
        QTest::newRow("time zone") << "dd/MM/yyyy HH:mm:ss t";
        QTest::newRow("one-letter year") << "d/M/y H:mm:ss";
        QTest::newRow("no year") << "dd/MM HH:mm:ss";
        QTest::newRow("day twice") << "dd/dd/yyyy";
        QTest::newRow("designator beside 24-hour clock") << "dd/MM/yyyy HH:mm:ss AP";
        QTest::newRow("fields of varying width touching") << "dMyyyy";
    }
    void formFromFormat_refusesWhatItCannotReadExactly()
    {
        QFETCH(QString, format);
        QVERIFY(!NumericDateForm::fromFormat(format, QLocale::c()));
    }

    void loadPattern_readsWhatLoadPatternTextWrites()
    {
        const QLocale de(QLocale::German, QLocale::Germany);
        for (const int order : {int(DayFirst), int(MonthFirst)}) {
            const NumericDateForm form = NumericDateForm::loadPattern(de, order);
            // Moments at the edges the pattern must survive: the first and last years a two-digit
            // year can name, midnight, the last second before 1 PM, and a leap day.
            for (const QDateTime& moment :
                 {QDateTime(QDate(2006, 10, 25), QTime(14, 5, 9)), QDateTime(QDate(1950, 1, 1), QTime(0, 0)),
                  QDateTime(QDate(2049, 12, 31), QTime(12, 59, 59)),
                  QDateTime(QDate(2000, 2, 29), QTime(11, 0))}) {
                const auto read = form.read(loadPatternText(moment, de, order));
                QVERIFY(read);
                QCOMPARE(QDateTime(read->first, read->second), moment);
            }
            // The other order's text, when both numbers could be a month, reads as this order says.
            const auto swapped = form.read(loadPatternText(QDateTime(QDate(2006, 5, 10), QTime(1, 2, 3)), de,
                                                           order == DayFirst ? MonthFirst : DayFirst));
            // 10 May 2006 written in the other order reads here as 5 October: day-first reads
            // "05/10" as day 5 of month 10, and month-first reads "10/05" as month 10, day 5.
            QVERIFY(swapped);
            QCOMPARE(swapped->first, QDate(2006, 10, 5));
        }
    }

    // A stamp written in a run ("Retrieved", "Forwarded") comes out of the next load as a text that reads as
    // the same moment, in every locale Qt knows: the cycle's "not again before" survives the restart.
    void runStamp_loadsAsTheSameMoment_inEveryLocale()
    {
        const QList<QDateTime> moments = {QDateTime(QDate(2006, 10, 25), QTime(14, 5, 9)),
                                          QDateTime(QDate(2031, 1, 2), QTime(0, 0, 1)),
                                          QDateTime(QDate(1999, 12, 31), QTime(12, 59, 59))};
        for (const QLocale& locale :
             QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory)) {
            const int order = systemDateOrder(locale);
            // File order equal to the locale's own order, as on a load that follows a save on the
            // same system.
            const LoadedDateTreatment treatment(LoadedDateTreatment::Rewrite, order, order, locale);
            for (const QDateTime& moment : moments) {
                const QString stamp = generalDateText(moment, locale);
                // apply returns a rewritten text or nothing; nothing means the text is kept as it
                // stands, which value_or expresses.
                const QString loaded = treatment.apply(stamp).value_or(stamp);
                QVERIFY2(readDateText(loaded, locale) == moment,
                         qPrintable(locale.name() + ": " + stamp + " -> " + loaded));
            }
        }
    }

    // The treatment reads the two common forms directly and hands every other text to readDateText. In every
    // locale Qt knows, whatever readDateText rewrites, the direct reading rewrites the same way; where the
    // locale's own parser cannot read the locale's own general form back (a handful of locales), the direct
    // reading still can, and its result is stable.
    void treatment_directFormsAgreeWithDateReader_inEveryLocale()
    {
        const QList<QDateTime> moments = {
            QDateTime(QDate(2006, 10, 25), QTime(14, 5, 9)), QDateTime(QDate(2006, 5, 10), QTime(0, 5, 9)),
            QDateTime(QDate(1999, 12, 31), QTime(12, 59, 59)), QDateTime(QDate(2000, 2, 29), QTime(23, 0))};
        int compared = 0;
        for (const QLocale& locale :
             QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory)) {
            for (const int fileOrder : {int(DayFirst), int(MonthFirst)}) {
                for (const int systemOrder : {int(DayFirst), int(MonthFirst)}) {
                    // direct and reference differ only by reference's false last argument; again
                    // loads a second time with the system order as the file order, as the next
                    // load of a saved file would.
                    const LoadedDateTreatment direct(LoadedDateTreatment::Rewrite, fileOrder, systemOrder,
                                                     locale);
                    const LoadedDateTreatment reference(LoadedDateTreatment::Rewrite, fileOrder, systemOrder,
                                                        locale, false);
                    const LoadedDateTreatment again(LoadedDateTreatment::Rewrite, systemOrder, systemOrder,
                                                    locale);
                    for (const QDateTime& moment : moments) {
                        for (const QString& text :
                             {generalDateText(moment, locale), loadPatternText(moment, locale, fileOrder),
                              loadPatternText(moment, locale, 1 - fileOrder), QStringLiteral("Not Yet")}) {
                            const auto fast = direct.apply(text);
                            const QString loaded = fast.value_or(text);
                            // Compared only where the reference gives a rewrite; where it gives
                            // none, the direct result is checked only for stability below.
                            if (const auto slow = reference.apply(text)) {
                                QVERIFY2(loaded == *slow, qPrintable(locale.name() + ": " + text + " -> " +
                                                                     loaded + " / " + *slow));
                            }
                            // A rewritten date is in the load pattern, which the next load keeps.
                            if (fast)
                                QCOMPARE(again.apply(loaded).value_or(loaded), loaded);
                            // Counts every text checked, whether or not the reference gave a
                            // result to compare.
                            ++compared;
                        }
                    }
                }
            }
        }
        // Guards against loops that ran over too few locales: each locale adds 2 × 2 × 4 × 4 = 64
        // texts, so more than 10000 needs at least 157 locales.
        QVERIFY(compared > 10000);
    }

    // A loaded list, saved under the system's order and loaded again, comes back as it was: a date text that
    // the file's order does not read, but the system's order does (only the locale's own general form can,
    // where Qt's parser takes an hour of 0 beside "PM"), is rewritten by the first load, not the second.
    void treatment_nextLoadKeepsWhatThisLoadGives_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<int>("fileOrder");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("loaded");
        const QLocale us(QLocale::English, QLocale::UnitedStates);
        const QLocale uk(QLocale::English, QLocale::UnitedKingdom);
        // On a month-first system, hour 0 beside PM is read through the US general form and
        // written as 12:25:09 PM with a two-digit year.
        QTest::newRow("hour 0 PM, day-first file, month-first system")
            << us << int(DayFirst) << "10/25/2006 0:25:09 PM"
            << "10/25/06 12:25:09 PM";
        QTest::newRow("hour 0 PM, month-first file and system")
            << us << int(MonthFirst) << "10/25/2006 0:25:09 PM"
            << "10/25/06 12:25:09 PM";
        // A day of 25 can only be read day-first, and the result comes out in the US load pattern.
        QTest::newRow("day-first stamp, month-first system") << us << int(DayFirst) << "25/10/2006 14:05:09"
                                                             << "10/25/06 02:05:09 PM";
        QTest::newRow("month-first stamp, day-first system") << uk << int(MonthFirst) << "10/25/2006 2:05:09 PM"
                                                             << "25/10/06 02:05:09 PM";
        // On a day-first system the month-first reading fails on hour 0 with PM, and 25 cannot be
        // a month in the UK form, so the text is kept unchanged.
        QTest::newRow("hour 0 PM, month-first file, day-first system")
            << uk << int(MonthFirst) << "10/25/2006 0:25:09 PM"
            << "10/25/2006 0:25:09 PM";
        // Neither 13 nor 25 can be a month, so no order reads the text and it is kept.
        QTest::newRow("no month in either order") << us << int(DayFirst) << "13/25/2006 1:00:00 PM"
                                                  << "13/25/2006 1:00:00 PM";
        QTest::newRow("Not Yet") << us << int(DayFirst) << "Not Yet"
                                 << "Not Yet";
    }
    void treatment_nextLoadKeepsWhatThisLoadGives()
    {
        QFETCH(QLocale, locale);
        QFETCH(int, fileOrder);
        QFETCH(QString, text);
        QFETCH(QString, loaded);
        // The system order comes from the locale, so the US rows run month-first and the UK rows
        // day-first.
        const int systemOrder = systemDateOrder(locale);
        const LoadedDateTreatment first(LoadedDateTreatment::Rewrite, fileOrder, systemOrder, locale);
        const QString once = first.apply(text).value_or(text);
        QCOMPARE(once, loaded);
        // The second load sees a file saved under the system order, so both of its orders are the
        // system's.
        const LoadedDateTreatment next(LoadedDateTreatment::Rewrite, systemOrder, systemOrder, locale);
        QCOMPARE(next.apply(once).value_or(once), once);
    }
};

QTEST_GUILESS_MAIN(TestLoadedDates)
#include "tst_loaded_dates.moc"
