/*
 * Provides a dialog for picking a time of day on a 12-hour clock with four editable combo boxes,
 * plus two free functions that convert between those box texts and times. timeSelectorPreset
 * splits a QTime into the texts the boxes show, and Form_Load selects them at construction from
 * the given clock or the system clock. At OK, timeSelectorText checks and normalises whatever the
 * boxes hold. Only a valid result is stored in m_selectedTime and accepts the dialog; otherwise a
 * warning is shown and the dialog stays open.
 */
#include "ui/frm_time.h"

#include "common/clock.h"
#include "ui/message_box.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

const QString kCaption = QStringLiteral("Time Selector");
const QString kHint = QStringLiteral("Use boxes to select a time to send out your text.");
const QString kNotATime =
    QStringLiteral("Warning: The boxes do not make a time of day. Choose an hour from 0 to "
                   "12, minutes and seconds from 00 to 59, and AM or PM.");
const QString kWarningTitle = QStringLiteral("Warning");

QString twoDigits(int value)
{
    // Pads to two digits with a leading zero: 5 gives "05", while 42 stays "42".
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

QComboBox* timeBox(const QStringList& items, const QString& name)
{
    auto* box = new QComboBox;
    box->setObjectName(name);
    // Editable, so the user may type a value that is not in the list; it is checked only by
    // timeSelectorText.
    box->setEditable(true);
    // What the user types is read at OK; it never becomes an item of the list.
    box->setInsertPolicy(QComboBox::NoInsert);
    // Sized from the list at once, so the window has its final size when it is placed over its opener.
    box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    box->addItems(items);
    return box;
}

} // namespace

std::optional<QString> timeSelectorText(const QString& hour, const QString& minute, const QString& second,
                                        const QString& half)
{
    // Each part is trimmed before joining, so " 7 " and "7" read alike; the joined text looks like
    // "7:5:9 pm".
    const QString joined =
        hour.trimmed() + u':' + minute.trimmed() + u':' + second.trimmed() + u' ' + half.trimmed();
    // One or two digits per field and AM or PM in any letter case; the static pattern is built
    // once and shared by every call.
    static const QRegularExpression pattern(QStringLiteral("^([0-9]{1,2}):([0-9]{1,2}):([0-9]{1,2}) (AM|PM)$"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(joined);
    if (!match.hasMatch())
        return std::nullopt;
    const int h = match.captured(1).toInt();
    const int m = match.captured(2).toInt();
    const int s = match.captured(3).toInt();
    // The ranges are checked after the match, since two digits allow values up to 99: the hour
    // must be 0 to 12, and minutes and seconds 0 to 59.
    if (h > 12 || m > 59 || s > 59)
        return std::nullopt;
    // Hour 0 and hour 12 are the same hour on the 12-hour clock; it is written as 12.
    const int shownHour = h == 0 ? 12 : h;
    // Example: "0", "5", "9", "pm" gives "12:05:09 PM", and "07", "30", "00", "am" gives "7:30:00
    // AM", since the hour is written without padding.
    return QString::number(shownHour) + u':' + twoDigits(m) + u':' + twoDigits(s) + u' ' +
           match.captured(4).toUpper();
}

TimeSelectorPreset timeSelectorPreset(const QTime& time)
{
    // Example: 00:15:30 gives 12, 15, 30, AM; 13:05:00 gives 1, 05, 00, PM; noon gives 12 and PM.
    const int hour12 = time.hour() % 12 == 0 ? 12 : time.hour() % 12;
    return {QString::number(hour12), twoDigits(time.minute()), twoDigits(time.second()),
            time.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM")};
}

frmTime::frmTime(QWidget* parent, const Clock* clock) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmTime"));
    setWindowTitle(kCaption);
    // A fixed border without minimise or maximise buttons; as a child of the dialog that opened it, it is
    // centred over that dialog and kept out of the task bar.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);

    QStringList hours;
    // Hour 0 is offered along with 1 to 12 because timeSelectorText accepts it and writes it as
    // 12.
    for (int h = 0; h <= 12; ++h)
        hours << QString::number(h);
    QStringList sixty;
    for (int n = 0; n < 60; ++n)
        sixty << twoDigits(n);
    m_hour = timeBox(hours, QStringLiteral("cboHour"));
    m_minute = timeBox(sixty, QStringLiteral("cboMinute"));
    m_second = timeBox(sixty, QStringLiteral("cboSecond"));
    m_half = timeBox({QStringLiteral("AM"), QStringLiteral("PM")}, QStringLiteral("cboHalf"));

    auto* page = new QWidget;
    auto* hint = new QLabel(kHint);
    auto* boxes = new QGridLayout;
    const struct
    {
        const char* label;
        QComboBox* box;
    } columns[] = {{"Hour:", m_hour}, {"Minute(s):", m_minute}, {"Second(s):", m_second}, {"AM/PM:", m_half}};
    int column = 0;
    for (const auto& c : columns) {
        auto* label = new QLabel(QString::fromLatin1(c.label));
        label->setBuddy(c.box);
        boxes->addWidget(label, 0, column);
        boxes->addWidget(c.box, 1, column);
        ++column;
    }
    m_ok = new QPushButton(QStringLiteral("OK"));
    m_ok->setObjectName(QStringLiteral("cmdOK"));
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("Cancel"));
    m_cancel->setObjectName(QStringLiteral("cmdCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->addWidget(hint);
    pageLayout->addLayout(boxes);
    pageLayout->addLayout(buttons);

    auto* tabs = new QTabWidget;
    tabs->addTab(page, QStringLiteral("Time"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs);
    // The layout fixes the dialog at its size hint, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_ok, &QPushButton::clicked, this, &frmTime::cmdOK_Click);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    // A null clock means the system clock; the boxes start at that clock's current time.
    Form_Load((clock ? *clock : systemClock()).now().time());
}

void frmTime::Form_Load(const QTime& now)
{
    const TimeSelectorPreset preset = timeSelectorPreset(now);
    // findText matches each preset because the lists hold the hours unpadded and the minutes and
    // seconds padded, the same forms the preset uses.
    m_hour->setCurrentIndex(m_hour->findText(preset.hour));
    m_minute->setCurrentIndex(m_minute->findText(preset.minute));
    m_second->setCurrentIndex(m_second->findText(preset.second));
    m_half->setCurrentIndex(m_half->findText(preset.half));
}

void frmTime::cmdOK_Click()
{
    const std::optional<QString> time = timeSelectorText(m_hour->currentText(), m_minute->currentText(),
                                                         m_second->currentText(), m_half->currentText());
    // The scheduler can only read times in the stored form: anything else stays out of the list.
    if (!time) {
        MessageBox::show(this, kNotATime, kWarningTitle, MsgIcon::Exclamation);
        return;
    }
    // The stored text is the normalised form, not what was typed: " 0 : 5 " style input is saved
    // as "12:05:…".
    m_selectedTime = *time;
    accept();
}
