/*
 * Tests the time selector dialog frmTime and the free function timeSelectorText, which turn four
 * box texts (hour, minute, second, AM/PM half) into a 12-hour time text or refuse them. Each
 * reading row is checked twice. It is first passed straight to the function, then typed into a
 * shown window and confirmed with OK. An accepted text closes the dialog as Accepted, and a
 * refused one leaves it open behind a single Warning message. Further tests cover the boxes preset
 * from an injected clock, the boxes' fixed item lists, and the window's form and placement over
 * the window that opened it.
 */
#include "support/fixed_clock.h"
#include "ui/frm_time.h"
#include "ui/message_box.h"

#include <QComboBox>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QWindow>

class TestFrmTime : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs init before every test function and before every data row, so messages recorded
    // by one row are never counted by the next row's takeShown.
    void init() { MessageBox::reset(); }

    // The rows show the rules: hours 0 and 12 both read as 12 in either half; the hour is shown
    // without a leading zero while minutes and seconds always have two digits; hours above 12,
    // negatives, letters, minutes or seconds of 60, three-digit fields and halves other than AM or
    // PM are refused.
    void reading_data()
    {
        QTest::addColumn<QString>("hour");
        QTest::addColumn<QString>("minute");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("half");
        QTest::addColumn<QString>("expected"); // empty: refused
        // Hour 0 with AM is shown as "12:30:00 AM", never "0:30:00 AM".
        QTest::newRow("hour 0 AM is after midnight") << "0"
                                                     << "30"
                                                     << "00"
                                                     << "AM"
                                                     << "12:30:00 AM";
        QTest::newRow("hour 12 AM is after midnight") << "12"
                                                      << "00"
                                                      << "00"
                                                      << "AM"
                                                      << "12:00:00 AM";
        QTest::newRow("hour 12 PM is noon") << "12"
                                            << "00"
                                            << "00"
                                            << "PM"
                                            << "12:00:00 PM";
        QTest::newRow("hour 0 PM is noon") << "0"
                                           << "15"
                                           << "00"
                                           << "PM"
                                           << "12:15:00 PM";
        QTest::newRow("evening, no leading zero") << "9"
                                                  << "05"
                                                  << "07"
                                                  << "PM"
                                                  << "9:05:07 PM";
        QTest::newRow("morning") << "11"
                                 << "59"
                                 << "59"
                                 << "AM"
                                 << "11:59:59 AM";
        // Single digits are padded, so minute "5" gives "05", and a lower-case "am" is taken and
        // shown as "AM".
        QTest::newRow("typed single digits") << "7"
                                             << "5"
                                             << "3"
                                             << "am"
                                             << "7:05:03 AM";
        QTest::newRow("typed leading zero hour") << "07"
                                                 << "00"
                                                 << "00"
                                                 << "PM"
                                                 << "7:00:00 PM";
        // Blanks around any box's text are ignored, so " 8 " reads as hour 8 and " PM" as PM.
        QTest::newRow("blanks around a box") << " 8 "
                                             << "00"
                                             << "00 "
                                             << " PM"
                                             << "8:00:00 PM";
        QTest::newRow("hour 13") << "13"
                                 << "00"
                                 << "00"
                                 << "PM"
                                 << "";
        QTest::newRow("letters in the hour") << "ab"
                                             << "00"
                                             << "00"
                                             << "AM"
                                             << "";
        QTest::newRow("empty hour") << ""
                                    << "00"
                                    << "00"
                                    << "AM"
                                    << "";
        QTest::newRow("minute 60") << "9"
                                   << "60"
                                   << "00"
                                   << "AM"
                                   << "";
        QTest::newRow("second 60") << "9"
                                   << "00"
                                   << "60"
                                   << "AM"
                                   << "";
        QTest::newRow("empty minute") << "9"
                                      << ""
                                      << "00"
                                      << "AM"
                                      << "";
        // "005" is refused although its value 5 is in range, so the length of the field counts as
        // well as its number.
        QTest::newRow("three-digit second") << "9"
                                            << "00"
                                            << "005"
                                            << "AM"
                                            << "";
        QTest::newRow("half XM") << "9"
                                 << "00"
                                 << "00"
                                 << "XM"
                                 << "";
        QTest::newRow("empty half") << "9"
                                    << "00"
                                    << "00"
                                    << ""
                                    << "";
        // A whole time typed into one box is refused rather than split over the other boxes.
        QTest::newRow("a whole time in the hour box") << "9:05"
                                                      << "00"
                                                      << "00"
                                                      << "AM"
                                                      << "";
        QTest::newRow("negative hour") << "-1"
                                       << "00"
                                       << "00"
                                       << "AM"
                                       << "";
    }
    void reading()
    {
        QFETCH(QString, hour);
        QFETCH(QString, minute);
        QFETCH(QString, second);
        QFETCH(QString, half);
        QFETCH(QString, expected);
        // A refused input gives an empty optional; value_or turns it into an empty text so a
        // single comparison covers both accepted and refused rows.
        const std::optional<QString> text = timeSelectorText(hour, minute, second, half);
        QCOMPARE(text.value_or(QString()), expected);

        // The same texts typed into the window: OK takes them, or refuses with a warning and stays open.
        frmTime window;
        window.show();
        // setEditText puts the text in the editable box without choosing a list item, so texts
        // outside the lists, such as "13" or "ab", reach the dialog.
        window.cboHour()->setEditText(hour);
        window.cboMinute()->setEditText(minute);
        window.cboSecond()->setEditText(second);
        window.cboHalf()->setEditText(half);
        // Gives the next message box its answer in advance, so the refusal warning returns at once
        // instead of waiting for a user.
        MessageBox::setNextAnswer(MsgAnswer::Ok);
        window.cmdOK()->click();
        // After a refusal selectedTime stays empty, which matches the empty expected text of
        // refused rows.
        QCOMPARE(window.selectedTime(), expected);
        const auto shown = MessageBox::takeShown();
        if (expected.isEmpty()) {
            QVERIFY(window.isVisible());
            // The dialog was never accepted, so result() still reads Rejected while the window
            // stays open.
            QCOMPARE(window.result(), int(QDialog::Rejected));
            QCOMPARE(shown.size(), 1);
            QCOMPARE(shown[0].title, "Warning");
            QCOMPARE(shown[0].icon, MsgIcon::Exclamation);
            QVERIFY(!shown[0].text.isEmpty());
        } else {
            QVERIFY(!window.isVisible());
            QCOMPARE(window.result(), int(QDialog::Accepted));
            QVERIFY(shown.isEmpty());
        }
    }

    // The preset puts the clock's time into the boxes in 12-hour form: 14:07:45 becomes "2", "07",
    // "45", "PM", while 00:03 and 12:59 both show hour "12", with AM and PM respectively.
    void preset_data()
    {
        QTest::addColumn<QTime>("now");
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<QString>("time");
        QTest::newRow("afternoon") << QTime(14, 7, 45) << QStringList{"2", "07", "45", "PM"} << "2:07:45 PM";
        QTest::newRow("hour after midnight")
            << QTime(0, 3, 9) << QStringList{"12", "03", "09", "AM"} << "12:03:09 AM";
        QTest::newRow("hour after noon")
            << QTime(12, 59, 0) << QStringList{"12", "59", "00", "PM"} << "12:59:00 PM";
        QTest::newRow("morning") << QTime(9, 0, 5) << QStringList{"9", "00", "05", "AM"} << "9:00:05 AM";
    }
    void preset()
    {
        QFETCH(QTime, now);
        QFETCH(QStringList, boxes);
        QFETCH(QString, time);
        // A fixed clock makes the preset predictable; only the time of day shows in the boxes, so
        // the date plays no part in the result.
        const FixedClock clock(QDateTime(QDate(2026, 3, 4), now));
        frmTime window(nullptr, &clock);
        QCOMPARE((QStringList{window.cboHour()->currentText(), window.cboMinute()->currentText(),
                              window.cboSecond()->currentText(), window.cboHalf()->currentText()}),
                 boxes);
        window.show();
        // Pressing OK without touching the boxes accepts the preset as it stands, and no message
        // is shown.
        window.cmdOK()->click();
        QCOMPARE(window.selectedTime(), time);
        QVERIFY(MessageBox::takeShown().isEmpty());
    }

    // Hours run 0 to 12 (13 items, since 0 is a valid entry), minutes and seconds are "00" to "59"
    // with two digits, and the halves are AM and PM.
    void boxes_holdTheirLists()
    {
        frmTime window;
        const auto items = [](QComboBox* box) {
            QStringList list;
            for (int i = 0; i < box->count(); ++i)
                list << box->itemText(i);
            return list;
        };
        QStringList hours;
        for (int h = 0; h <= 12; ++h)
            hours << QString::number(h);
        QCOMPARE(items(window.cboHour()), hours);
        QCOMPARE(window.cboMinute()->count(), 60);
        QCOMPARE(window.cboMinute()->itemText(0), "00");
        QCOMPARE(window.cboMinute()->itemText(59), "59");
        QCOMPARE(items(window.cboSecond()), items(window.cboMinute()));
        QCOMPARE(items(window.cboHalf()), (QStringList{"AM", "PM"}));
        // Typing a text into a box never adds it to the list.
        window.cboHour()->setEditText("13");
        // An editable QComboBox normally inserts the typed text on Return; the count staying at 13
        // shows that insertion is turned off for the hour box.
        QTest::keyClick(window.cboHour()->lineEdit(), Qt::Key_Return);
        QCOMPARE(window.cboHour()->count(), 13);
    }

    void window_isAFixedDialogOverItsOpener()
    {
        QWidget opener;
        // The opener is given a known geometry so that the dialog's centring over it can be
        // measured.
        opener.setGeometry(100, 80, 600, 400);
        opener.show();
        // The test waits until the opener is exposed so its window handle exists and its geometry
        // is final before the dialog is placed.
        QVERIFY(QTest::qWaitForWindowExposed(&opener));
        frmTime window(&opener);
        QCOMPARE(window.windowTitle(), "Time Selector");
        // Neither a minimise nor a maximise button may be offered, and the fixed-size layout keeps
        // the dialog from being resized.
        QVERIFY(!(window.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        QCOMPARE(window.layout()->sizeConstraint(), QLayout::SetFixedSize);
        QCOMPARE(window.findChildren<QTabWidget*>().size(), 1);
        QCOMPARE(window.findChild<QTabWidget*>()->count(), 1);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // A child window is kept out of the task bar and placed over its opener.
        QCOMPARE(window.windowHandle()->transientParent(), opener.windowHandle());
        // The centres may differ by at most 4 pixels in Manhattan distance, a small tolerance for
        // window frames and rounding.
        QVERIFY((window.geometry().center() - opener.geometry().center()).manhattanLength() <= 4);

        // Cancel leaves the result Rejected and no time selected.
        window.cmdCancel()->click();
        QCOMPARE(window.result(), int(QDialog::Rejected));
        QVERIFY(window.selectedTime().isEmpty());
    }
};

QTEST_MAIN(TestFrmTime)
#include "tst_frm_time.moc"
