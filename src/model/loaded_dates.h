#pragma once

#include <QDate>
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringView>
#include <QTime>

#include <optional>
#include <utility>

// Reads texts written in one numeric date-and-time form exactly: the day, month, two- or four-digit year,
// hour, minute and second in fixed places between fixed separators, with an optional AM/PM designator. It
// stands beside readDateText for the two forms a selections file mostly holds (the load pattern and the
// general date form), which it reads without going through time zones or the locale's date parser: a list
// of thousands of entries loads in milliseconds instead of a second.
class NumericDateForm
{
public:
    // The load pattern of `dateOrder` with the locale's separators ("dd/mm/yy hh:mm:ss AM/PM").
    static NumericDateForm loadPattern(const QLocale& locale, int dateOrder);
    // A Qt date-time format made only of the numeric fields d, dd, M, MM, yy, yyyy, h, hh, H, HH, m, mm, s,
    // ss, the designators AP, ap, A, a and literal text; none for any other format (month names, ...).
    static std::optional<NumericDateForm> fromFormat(const QString& format, const QLocale& locale);

    // The date and time of a text written in this form; none when the text is not in the form or is not a
    // real date and time. Two-digit years are 1950-2049, as readDateText reads them.
    std::optional<std::pair<QDate, QTime>> read(QStringView text) const;

private:
    enum Kind { Literal, Day, Month, Year, Hour, Minute, Second, Designator };
    struct Part
    {
        Kind kind;
        int minDigits = 0;
        int maxDigits = 0;
        QString literal;
    };

    void addField(Kind kind, int minDigits, int maxDigits);
    void addLiteral(QStringView text);
    bool isUnambiguous() const;

    QList<Part> m_parts;
    bool m_twelveHour = false;
    QString m_am;
    QString m_pm;
};

// How the date fields (Retrieved, Forwarded, Once Date) of a loaded selections file are treated: when they
// read as a date and time in the file's order (or, failing that, in the system order, which the next load
// would read them in), rewritten in the load pattern of the system order, or all emptied.
class LoadedDateTreatment
{
public:
    enum Mode { Rewrite, Clear };

    // `directForms` false reads every text through readDateText alone (the reference the forms are checked
    // against).
    LoadedDateTreatment(Mode mode, int fileOrder, int systemOrder, const QLocale& locale,
                        bool directForms = true);

    // The text the field gets instead of `text`; none when it keeps `text`.
    std::optional<QString> apply(QStringView text) const;

    // No date is written without a digit: "Not Yet" and the empty field are no dates.
    static bool mayHoldDate(QStringView text);

private:
    Mode m_mode;
    int m_fileOrder;
    int m_systemOrder;
    QLocale m_locale;
    QList<NumericDateForm> m_forms;
};
