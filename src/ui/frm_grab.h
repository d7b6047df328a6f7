#pragma once

#include "model/entry_settings.h"
#include "retrieval/retrieve.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <optional>

class Clock;
class RetrieveHost;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

// The retrieval cycles offered by "Retrieve Every:", in the order shown, with the number of days each
// stores in an entry's "Retrieval Cycle" column.
struct RetrievalCycleChoice
{
    const char16_t* name;
    int days;
};
inline constexpr RetrievalCycleChoice kRetrievalCycles[] = {
    {u"Day", 1},    {u"2 Days", 2}, {u"3 Days", 3},   {u"4 Days", 4},   {u"5 Days", 5},
    {u"6 Days", 6}, {u"Week", 7},   {u"2 Weeks", 14}, {u"3 Weeks", 21}, {u"4 Weeks", 28},
};
inline constexpr int kMaxRetrievalTimes = 20;

// What the Retrieval Settings dialog is editing: a fresh capture (1) or an entry of the list (2).
enum class RetrievalDialogMode : int { FreshCapture = 1, EditEntry = 2 };

// The Retrieval Settings dialog: what an entry consists of (its text, page address, retrieval cycle and up
// to twenty times of day), for a fresh capture or for an entry of the list. It shows the settings it is
// given and, once OK has checked that a cycle is chosen, gives back the ones confirmed; the caller puts them
// into the list. A fresh capture without a cycle starts on "Day". It also runs a test retrieval and shows
// what would be sent.
class frmGrab final : public QDialog
{
    Q_OBJECT

public:
    frmGrab(RetrievalDialogMode mode, const EntrySettings& initial, QWidget* parent = nullptr);

    // Where the test retrieval times itself and the Time Selector reads its preset; the system clock when
    // none is set.
    void setClock(const Clock* clock) { m_clock = clock; }
    // Where the test retrieval shows its status; none (the default) for a test with no window to report to.
    void setRetrieveHost(RetrieveHost* host) { m_host = host; }
    // The page files, the server logins and the stop token of the test retrieval; without them the
    // install folder's page files and no server login.
    void setRetrieveOptions(const RetrieveOptions& options) { m_options = options; }
    // An entry typed by hand: OK also asks for a text and a web address. An address typed without a scheme
    // is taken as https.
    void setTypedByHand(bool byHand) { m_byHand = byHand; }

    RetrievalDialogMode mode() const { return m_mode; }
    // The settings OK confirmed; until then (and after Cancel) the ones the dialog was given.
    EntrySettings chosen() const { return m_chosen; }
    // The days of the cycle chosen in the cycle box; nothing when its text names no cycle (typed over, or an
    // edited entry's cycle that matches none).
    std::optional<int> selectedCycleDays() const;
    // The times list, in list order.
    QStringList times() const;
    // The row of the selected time, -1 when none is selected.
    int selectedTimeRow() const;

    QPlainTextEdit* txtWebText() const { return m_webText; }
    QLineEdit* txtPageAddress() const { return m_pageAddress; }
    QPushButton* cmdOpenAddress() const { return m_openAddress; }
    QPushButton* cmdTest() const { return m_test; }
    QComboBox* cboCycle() const { return m_cycle; }
    QListWidget* lstTimes() const { return m_times; }
    QPushButton* cmdAdd() const { return m_add; }
    QPushButton* cmdRemove() const { return m_remove; }
    QPushButton* cmdOK() const { return m_ok; }
    QPushButton* cmdCancel() const { return m_cancel; }

    // Escape and the title bar's close box are the Cancel button.
    void reject() override;

signals:
    // Around a test retrieval, from the button's press until its result window is closed: the main window
    // hides its progress bar meanwhile.
    void testStarted();
    void testFinished();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildControls();
    void Form_Load(const EntrySettings& initial);
    void showWebText(const QString& text);
    void clearFields();
    void cmdOpenAddress_Click();
    void cmdTest_Click();
    void cmdAdd_Click();
    void cmdRemove_Click();
    void cmdOK_Click();
    // For an entry typed by hand: false (with a warning) while its text or address is missing or not usable.
    bool handEntryComplete();
    void cmdCancel_Click();
    // The texts as an entry stores them: line breaks as CR LF, no TAB.
    QString storedWebText() const;
    QString storedPageAddress() const;

    RetrievalDialogMode m_mode;
    EntrySettings m_chosen;
    const Clock* m_clock = nullptr;
    RetrieveHost* m_host = nullptr;
    std::optional<RetrieveOptions> m_options;
    bool m_testing = false;
    bool m_centred = false;
    bool m_byHand = false;

    QWidget* m_page = nullptr;

    QPlainTextEdit* m_webText = nullptr;
    QLineEdit* m_pageAddress = nullptr;
    QPushButton* m_openAddress = nullptr;
    QPushButton* m_test = nullptr;
    QComboBox* m_cycle = nullptr;
    QListWidget* m_times = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_remove = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};
