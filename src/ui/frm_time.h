#pragma once

#include <QDialog>
#include <QString>
#include <QTime>

#include <optional>

class Clock;
class QComboBox;
class QPushButton;

// Reads the Time Selector's four box texts, joined as hour ":" minute ":" second " " half of day, as a time
// of day on the 12-hour clock (an hour of 0 or 12 is the hour after midnight with "AM", after noon with
// "PM") and gives it in the form every entry stores its times in: "h:nn:ss AM/PM", e.g. "12:30:00 AM" or
// "9:05:07 PM". Blanks around a box's text are ignored, and so is the letter case of the half of day.
// Nothing when the joined text is no such time: an hour above 12, minutes or seconds above 59, anything but
// one or two digits in a number box, an empty box, a half of day other than AM or PM.
std::optional<QString> timeSelectorText(const QString& hour, const QString& minute, const QString& second,
                                        const QString& half);

// The texts the four boxes are preset to for a time of day: the hour on the 12-hour clock without a leading
// zero (12 for the hours 0 and 12), minutes and seconds in two digits, "AM" or "PM".
struct TimeSelectorPreset
{
    QString hour;
    QString minute;
    QString second;
    QString half;
};
TimeSelectorPreset timeSelectorPreset(const QTime& time);

// The Time Selector: picks one time of day for an entry's retrieval times. Opened modally by the Retrieval
// Settings dialog; after OK, selectedTime() holds the time to append to its list.
class frmTime final : public QDialog
{
    Q_OBJECT

public:
    // The boxes are preset to the clock's time of day; the system clock when none is given.
    explicit frmTime(QWidget* parent = nullptr, const Clock* clock = nullptr);

    // The chosen time in the result form once OK has accepted it; empty before and after Cancel.
    QString selectedTime() const { return m_selectedTime; }

    QComboBox* cboHour() const { return m_hour; }
    QComboBox* cboMinute() const { return m_minute; }
    QComboBox* cboSecond() const { return m_second; }
    QComboBox* cboHalf() const { return m_half; }
    QPushButton* cmdOK() const { return m_ok; }
    QPushButton* cmdCancel() const { return m_cancel; }

private:
    void Form_Load(const QTime& now);
    void cmdOK_Click();

    QComboBox* m_hour = nullptr;
    QComboBox* m_minute = nullptr;
    QComboBox* m_second = nullptr;
    QComboBox* m_half = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    QString m_selectedTime;
};
