#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

#include <optional>

// The two date orders the program knows.
enum DateOrder : int { DayFirst = 0, MonthFirst = 1 };

// The system date order: 25 October 1980 written as the locale's short date; day-first when the text starts
// with "25", month-first when it starts with "10", day-first otherwise.
int systemDateOrder(const QLocale& locale);

// The separators the locale uses between the parts of a short date and of a time ("/" and ":" when none).
QChar dateSeparator(const QLocale& locale);
QChar timeSeparator(const QLocale& locale);

// The general date form: the locale's short date (with a four-digit year), a blank, and the time with
// seconds, without a time zone.
QString generalDateFormat(const QLocale& locale);

// Whether texts in the locale's general form read back (readDateText) as the moment they were written for.
// In a few locales they do not (digits of another script, a designator of two words, a trailing comma): there
// the program writes dates in the ISO form instead.
bool generalDateFormReadsBack(const QLocale& locale);

// Whether Qt's own date parser may be given texts of `format` in `locale`. Qt 6.4's parser writes past the
// end of a buffer when a capitals AM/PM field stands before the hour and the locale's AM/PM words are not
// plain ASCII (ee_GH's general form, "M/d/yy AP 'ga' h:mm:ss", is such a format): those texts are read by
// our own reader instead.
bool dateParserSafe(const QString& format, const QLocale& locale);

// A date as the program writes it while it runs (the "Retrieved" and "Forwarded" stamps, the settings'
// dates): in the general form where that reads back, otherwise "YYYY-MM-DD HH:MM:SS". Either reads back
// with readDateText in the same locale as the same moment, to the second.
QString generalDateText(const QDateTime& moment, const QLocale& locale);

// "dd/mm/yy hh:mm:ss AM/PM" (day-first) or "mm/dd/yy hh:mm:ss AM/PM" (month-first) with the locale's
// separators, a 12-hour clock from 01 and the designators "AM"/"PM" as written. Loaded date fields hold it.
QString loadPatternText(const QDateTime& moment, const QLocale& locale, int dateOrder);

// Reads a date and time written in any of the forms above, or ISO 8601 ("YYYY-MM-DD HH:MM:SS", or with a
// "T"). Three numbers make the date, in the locale's date order unless the first has four digits (year
// first); when the month would be out of range under that order and the other order gives a valid date,
// the other order is used. Up to three further numbers make the time, with an optional AM/PM designator.
// A year of one or two digits is taken in 1950-2049. Texts that are not a date ("Not Yet", "") give none.
std::optional<QDateTime> readDateText(QStringView text, const QLocale& locale);

// The century of a two-digit year (the load pattern writes only two digits): 50-99 are 1950-1999 and 00-49
// are 2000-2049, so that the dates the program writes read back right until 2049.
int expandTwoDigitYear(int year);

// The same, with numbers read in the given date order instead of the locale's (texts written while another
// order was in force); the locale's general form is tried only when the locale has that order.
std::optional<QDateTime> readDateText(QStringView text, const QLocale& locale, int dateOrder);
