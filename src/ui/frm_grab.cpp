/*
 * Implements the Retrieval Settings dialog. The constructor builds the widgets, then Form_Load
 * fills the cycle box from kRetrievalCycles and shows the given EntrySettings. m_chosen holds
 * those settings until OK passes its checks and replaces them. Text enters the dialog through
 * showWebText and leaves through storedWebText and storedPageAddress, so CR LF line breaks survive
 * the round trip. The test button runs a blocking testRetrieval with the page disabled and
 * m_testing set, which reject() respects. Cancel, Escape and the close box all clear the fields
 * and reject.
 */
#include "ui/frm_grab.h"

#include "common/settings.h"

#include "model/entry.h"
#include "retrieval/retrieve.h"
#include "ui/frm_test.h"
#include "ui/frm_time.h"
#include "ui/message_box.h"
#include "ui/window_utils.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTabWidget>
#include <QTextDocument>
#include <QUrl>
#include <QVBoxLayout>

#include <iterator>

namespace {

// Captions and warnings for the handlers below; each warning is shown through MessageBox with the
// exclamation icon.
const QString kCaption = QStringLiteral("Retrieval Settings");
const QString kWarningTitle = QStringLiteral("Warning");
const QString kNoTextTyped =
    QStringLiteral("Warning: Type or paste the text to watch, as it stands on the page.");
const QString kNoAddressTyped =
    QStringLiteral("Warning: Type or paste the page's web address, starting with http:// or https://.");
const QString kTooManyTimes = QStringLiteral("Warning: Maximum of twenty times may be stored.");
const QString kTooManyTimesTitle = QStringLiteral("Maximum entries exceeded");
const QString kSelectTimeFirst =
    QStringLiteral("Warning: Entry must be selected first before it can be removed.");
const QString kNoCycle = QStringLiteral("Warning: Choose how often to retrieve the text from the \"Retrieve "
                                        "Every:\" list before saving these settings.");

// The label is made without a parent; the layout that receives it reparents it to the dialog.
QLabel* note(const QString& text)
{
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    return label;
}

} // namespace

// m_chosen starts as `initial`, so chosen() returns the given settings until OK succeeds.
frmGrab::frmGrab(RetrievalDialogMode mode, const EntrySettings& initial, QWidget* parent)
    : QDialog(parent), m_mode(mode), m_chosen(initial)
{
    setObjectName(QStringLiteral("frmGrab"));
    setWindowTitle(kCaption);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    // buildControls must run first, because Form_Load fills the widgets it creates.
    buildControls();
    Form_Load(initial);
}

void frmGrab::buildControls()
{
    m_webText = new QPlainTextEdit;
    m_webText->setObjectName(QStringLiteral("txtWebText"));
    m_webText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_webText->setFixedHeight(90);
    m_pageAddress = new QLineEdit;
    m_pageAddress->setObjectName(QStringLiteral("txtPageAddress"));
    m_pageAddress->setToolTip(QStringLiteral("Website text is comming from"));
    m_openAddress = new QPushButton(QStringLiteral("..."));
    m_openAddress->setObjectName(QStringLiteral("cmdOpenAddress"));
    m_openAddress->setAutoDefault(false);
    m_test = new QPushButton(QStringLiteral("Test txt Retrieve... "));
    m_test->setObjectName(QStringLiteral("cmdTest"));
    m_test->setToolTip(QStringLiteral("Test text collection"));
    m_test->setAutoDefault(false);
    m_cycle = new QComboBox;
    m_cycle->setObjectName(QStringLiteral("cboCycle"));
    // The box is editable so a cycle can be typed, but NoInsert keeps typed text out of the item
    // list. selectedCycleDays only accepts text that equals an item exactly.
    m_cycle->setEditable(true);
    m_cycle->setInsertPolicy(QComboBox::NoInsert);
    m_cycle->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_cycle->setToolTip(QStringLiteral("Retrieval period"));
    m_times = new QListWidget;
    m_times->setObjectName(QStringLiteral("lstTimes"));
    m_times->setSelectionMode(QAbstractItemView::SingleSelection);
    m_times->setToolTip(QStringLiteral("Retrieval times"));
    m_times->setFixedHeight(110);
    m_add = new QPushButton(QStringLiteral("&Add..."));
    m_add->setObjectName(QStringLiteral("cmdAdd"));
    m_add->setToolTip(QStringLiteral("Add new time"));
    m_add->setAutoDefault(false);
    m_remove = new QPushButton(QStringLiteral("&Remove"));
    m_remove->setObjectName(QStringLiteral("cmdRemove"));
    m_remove->setToolTip(QStringLiteral("Select time first"));
    m_remove->setAutoDefault(false);
    m_ok = new QPushButton(QStringLiteral("OK"));
    m_ok->setObjectName(QStringLiteral("cmdOK"));
    m_ok->setToolTip(QStringLiteral("Close saving changes"));
    m_ok->setAutoDefault(false);
    m_cancel = new QPushButton(QStringLiteral("Cancel"));
    m_cancel->setObjectName(QStringLiteral("cmdCancel"));
    m_cancel->setToolTip(QStringLiteral("Cancel without saving"));
    m_cancel->setAutoDefault(false);

    auto* details = new QGroupBox(QStringLiteral("HTML Details"));
    auto* detailsLayout = new QGridLayout(details);
    auto* webLabel = new QLabel(QStringLiteral("Website Txt:"));
    webLabel->setBuddy(m_webText);
    auto* addressLabel = new QLabel(QStringLiteral("Page Address:"));
    addressLabel->setBuddy(m_pageAddress);
    detailsLayout->addWidget(webLabel, 0, 0, Qt::AlignTop);
    detailsLayout->addWidget(m_webText, 0, 1, 1, 2);
    detailsLayout->addWidget(addressLabel, 1, 0);
    detailsLayout->addWidget(m_pageAddress, 1, 1);
    detailsLayout->addWidget(m_openAddress, 1, 2);

    auto* test = new QGroupBox(QStringLiteral("Test Retrival of Text"));
    auto* testLayout = new QHBoxLayout(test);
    testLayout->addWidget(
        note(QStringLiteral("After you have selected the text you wish to collect, we recomend "
                            "that you test Quillmote to see that it is extracting correctly.")),
        1);
    testLayout->addWidget(m_test, 0, Qt::AlignVCenter);

    auto* times = new QGroupBox(QStringLiteral("Text Retrieval Times"));
    auto* timesLayout = new QGridLayout(times);
    auto* cycleLabel = new QLabel(QStringLiteral("Retrieve Every:"));
    cycleLabel->setBuddy(m_cycle);
    auto* timesLabel = new QLabel(QStringLiteral("At time(s):"));
    timesLabel->setBuddy(m_times);
    auto* timeButtons = new QVBoxLayout;
    timeButtons->addWidget(m_add);
    timeButtons->addWidget(m_remove);
    timeButtons->addStretch();
    timesLayout->addWidget(cycleLabel, 0, 0);
    timesLayout->addWidget(m_cycle, 0, 1);
    timesLayout->addWidget(
        note(QStringLiteral("You can have Quillmote send extracted text updates to your phone "
                            "every day, a couple of times a day or more.")),
        1, 0, 1, 3);
    timesLayout->addWidget(timesLabel, 2, 0, Qt::AlignTop);
    timesLayout->addWidget(m_times, 2, 1);
    timesLayout->addLayout(timeButtons, 2, 2);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);

    m_page = new QWidget;
    auto* pageLayout = new QVBoxLayout(m_page);
    pageLayout->addWidget(details);
    pageLayout->addWidget(test);
    pageLayout->addWidget(times);
    pageLayout->addWidget(
        note(QStringLiteral("These settings are required to get your SMS service to your phone running.")));
    pageLayout->addLayout(buttons);

    auto* tabs = new QTabWidget;
    tabs->addTab(m_page, QStringLiteral("Retrieval"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs);
    // With SetFixedSize the dialog follows its layout's size hint and cannot be resized. The
    // page's minimum width sets how wide it is.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    m_page->setMinimumWidth(460);

    connect(m_openAddress, &QPushButton::clicked, this, &frmGrab::cmdOpenAddress_Click);
    connect(m_test, &QPushButton::clicked, this, &frmGrab::cmdTest_Click);
    connect(m_add, &QPushButton::clicked, this, &frmGrab::cmdAdd_Click);
    connect(m_remove, &QPushButton::clicked, this, &frmGrab::cmdRemove_Click);
    connect(m_ok, &QPushButton::clicked, this, &frmGrab::cmdOK_Click);
    connect(m_cancel, &QPushButton::clicked, this, &frmGrab::cmdCancel_Click);
}

// Both the index and the editable text are reset so the cycle box shows nothing, while its items
// stay.
void frmGrab::clearFields()
{
    m_webText->clear();
    m_pageAddress->clear();
    m_cycle->setCurrentIndex(-1);
    m_cycle->setEditText(QString());
    m_times->clear();
}

// The cycle items are rebuilt on every call, so a second load does not duplicate them. Item rows
// follow table order, which lets a row be used as an index into kRetrievalCycles.
void frmGrab::Form_Load(const EntrySettings& initial)
{
    clearFields();
    m_cycle->clear();
    for (const RetrievalCycleChoice& cycle : kRetrievalCycles)
        m_cycle->addItem(QString::fromUtf16(cycle.name));
    m_cycle->setCurrentIndex(-1);
    m_cycle->setEditText(QString());

    showWebText(initial.webText);
    m_pageAddress->setText(initial.pageAddress);
    // A fresh capture has no cycle yet and starts on "Day"; a cycle that matches none leaves the box empty.
    std::optional<int> days = initial.cycleDays;
    if (!days && m_mode == RetrievalDialogMode::FreshCapture)
        days = kRetrievalCycles[0].days;
    // This is a linear search by days. For example, cycleDays 14 selects row 7 ("2 Weeks"), while
    // 10 matches nothing and leaves the box empty, even for a fresh capture.
    for (int row = 0; days && row < int(std::size(kRetrievalCycles)); ++row) {
        if (kRetrievalCycles[row].days == *days) {
            m_cycle->setCurrentIndex(row);
            break;
        }
    }
    // Empty times are skipped and any beyond the limit are dropped without a warning; 25 stored
    // times show only the first 20.
    for (const QString& time : initial.times) {
        if (!time.isEmpty() && m_times->count() < kMaxRetrievalTimes)
            m_times->addItem(time);
    }
}

void frmGrab::showWebText(const QString& text)
{
    // The box shows each CR LF as one line break; the entry gets CR LF back.
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    m_webText->setPlainText(shown);
}

QString frmGrab::storedWebText() const
{
    // The raw text keeps non-breaking spaces, which the plain text form would turn into blanks; its
    // paragraph and line separators are the box's line breaks.
    QString text = m_webText->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
    text.replace(QChar::LineSeparator, QStringLiteral("\r\n"));
    return storableText(text, WebText);
}

QString frmGrab::storedPageAddress() const
{
    return storableText(m_pageAddress->text(), PageAddress);
}

// The match is exact and case-sensitive, so a typed "week" matches nothing. The bound check keeps
// the row inside the table.
std::optional<int> frmGrab::selectedCycleDays() const
{
    const int row = m_cycle->findText(m_cycle->currentText(), Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (row < 0 || row >= int(std::size(kRetrievalCycles)))
        return std::nullopt;
    return kRetrievalCycles[row].days;
}

QStringList frmGrab::times() const
{
    QStringList list;
    for (int row = 0; row < m_times->count(); ++row)
        list << m_times->item(row)->text();
    return list;
}

// SingleSelection allows at most one selected item, so the first selected item is the only one.
int frmGrab::selectedTimeRow() const
{
    const QList<QListWidgetItem*> selected = m_times->selectedItems();
    return selected.isEmpty() ? -1 : m_times->row(selected.first());
}

// Centring happens only on the first show; later shows keep wherever the user moved the dialog.
// For example, a 500x400 dialog on an available area centred at (960, 520) moves to (710, 320).
void frmGrab::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_centred)
        return;
    m_centred = true;
    // Centred on the screen, not over the window that opened it.
    if (const QScreen* shownOn = screen())
        move(shownOn->availableGeometry().center() - QPoint(width() / 2, height() / 2));
}

void frmGrab::cmdOpenAddress_Click()
{
    OpenDocument(m_pageAddress->text());
}

void frmGrab::cmdTest_Click()
{
    emit testStarted();
    setCursor(Qt::WaitCursor);
    // The download processes pending events while it waits: a second test, OK or Cancel in the middle of
    // this one would act on a dialog that is still busy.
    m_testing = true;
    m_page->setEnabled(false);

    WidgetMessageHost messages(this);
    // Without options set, the defaults come from a default-constructed Settings, not from the
    // program's settings.
    RetrieveOptions options = m_options ? *m_options : defaultRetrieveOptions(Settings{});
    options.interactive = true;
    options.messages = &messages;
    options.clock = m_clock;
    // Without a window to report to (a fresh capture before the main window exists) the status goes nowhere.
    DetachedRetrieveHost detached;
    RetrieveHost& host = m_host ? *m_host : detached;
    const TestRetrievalResult result = testRetrieval(m_pageAddress->text(), storedWebText(), host, options);

    // The page is re-enabled and m_testing cleared before the result window opens, so Escape works
    // again there. testFinished follows only when that window closes.
    m_page->setEnabled(true);
    m_testing = false;
    unsetCursor();
    frmTest test(this);
    test.setResult(m_pageAddress->text(), result.seconds, result.text);
    test.exec();
    emit testFinished();
}

void frmGrab::cmdAdd_Click()
{
    // The limit is checked before the Time Selector opens. An empty or cancelled selection adds
    // nothing.
    if (m_times->count() >= kMaxRetrievalTimes) {
        MessageBox::show(this, kTooManyTimes, kTooManyTimesTitle, MsgIcon::Exclamation);
        return;
    }
    frmTime selector(this, m_clock);
    if (selector.exec() == QDialog::Accepted && !selector.selectedTime().isEmpty())
        m_times->addItem(selector.selectedTime());
}

// For example, with three times, removing row 2 leaves two, and row min(2, 1) = 1 becomes current.
// Removing row 0 instead puts the former second time at row 0.
void frmGrab::cmdRemove_Click()
{
    const int row = selectedTimeRow();
    if (row < 0) {
        MessageBox::show(this, kSelectTimeFirst, kWarningTitle, MsgIcon::Exclamation);
        return;
    }
    delete m_times->takeItem(row);
    m_times->clearSelection();
    // When the list is empty the current item is cleared, so no row from before the removal stays
    // current.
    if (m_times->count() == 0) {
        m_times->setCurrentItem(nullptr);
        return;
    }
    // The time that moved into the removed one's place, or the one before it when it was the last.
    m_times->setCurrentRow(qMin(row, m_times->count() - 1));
}

// The text only has to be non-blank after trimming.
bool frmGrab::handEntryComplete()
{
    if (m_webText->toPlainText().trimmed().isEmpty()) {
        MessageBox::show(this, kNoTextTyped, kWarningTitle, MsgIcon::Exclamation);
        m_webText->setFocus();
        return false;
    }
    QString address = m_pageAddress->text().trimmed();
    // "www.example.com/news" or "localhost:8080/news" is what people type; a browser would take it as https
    // too. A scheme ("mailto:", "file:") is kept, and refused below unless it is http or https.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:(?![0-9])"));
    // An empty address gets no prefix, so it fails the checks below. The lookahead stops
    // "localhost:8080" from being read as a scheme, because its colon is followed by a digit.
    if (!address.isEmpty() && !scheme.match(address).hasMatch())
        address.prepend(QStringLiteral("https://"));
    const QUrl url(address, QUrl::StrictMode);
    const QString urlScheme = url.scheme().toLower();
    // A URL can be valid and still have no host, as with "http:/news", so the host is checked
    // separately.
    if (!url.isValid() || (urlScheme != u"http" && urlScheme != u"https") || url.host().isEmpty()) {
        MessageBox::show(this, kNoAddressTyped, kWarningTitle, MsgIcon::Exclamation);
        m_pageAddress->setFocus();
        return false;
    }
    // The trimmed and prefixed address goes back into the box, so storedPageAddress picks it up on
    // OK.
    m_pageAddress->setText(address);
    return true;
}

// The hand-entry check runs before the cycle check. On any failure the dialog stays open and
// m_chosen is left unchanged.
void frmGrab::cmdOK_Click()
{
    if (m_byHand && !handEntryComplete())
        return;
    const std::optional<int> days = selectedCycleDays();
    if (!days) {
        MessageBox::show(this, kNoCycle, kWarningTitle, MsgIcon::Exclamation);
        return;
    }
    // days is known to be set here. The texts go in their stored forms.
    m_chosen = EntrySettings{storedWebText(), storedPageAddress(), days, times()};
    accept();
}

// Clearing the fields leaves m_chosen untouched, so chosen() still returns the settings the dialog
// was given.
void frmGrab::cmdCancel_Click()
{
    clearFields();
    QDialog::reject();
}

void frmGrab::reject()
{
    // The download processes pending events, so Escape or the close box could arrive in the middle
    // of a test; they are ignored until it ends.
    if (m_testing)
        return;
    cmdCancel_Click();
}
