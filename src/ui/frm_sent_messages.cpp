/*
 * Builds the Sent Messages window: a filter box, a note label and a tree view over a
 * SentMessagesModel seen through the Shading filter. At construction it reads the whole log once
 * through showRead, which loads the records and sets at most one note. After that, each record the
 * log appends is prepended to the model, so the newest stays at the top. Typing in the filter box
 * passes the text straight to the filter's setFilterText. The window is a top-level window
 * parented to its opener and is deleted when closed.
 */
#include "ui/frm_sent_messages.h"

#include "core/sent_messages_log.h"
#include "ui/window_utils.h"

#include <QBrush>
#include <QColor>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

const QString kEmptyNote = QStringLiteral("No messages have been sent yet.");
const QString kUnreadableNote =
    QStringLiteral("The sent messages could not be read: %1\nThe file is left as it "
                   "is, and messages sent from now on are still added to it.");
const QString kSkippedLineNote = QStringLiteral("1 line of the file could not be read and is not shown.");
const QString kSkippedLinesNote = QStringLiteral("%1 lines of the file could not be read and are not shown.");
// A failed forwarding's outcome stands out from the others.
const QColor kFailureColour(0xb0, 0x00, 0x00);

} // namespace

// The filter, with the outcome of a failed forwarding in the warning colour.
class frmSentMessages::Shading final : public SentMessagesFilter
{
public:
    using SentMessagesFilter::SentMessagesFilter;

    // Only the foreground of the outcome column changes, and only for rows the model marks with
    // FailedRole; every other role and cell comes from the base filter.
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role == Qt::ForegroundRole && index.column() == SentMessagesModel::OutcomeColumn &&
            index.data(SentMessagesModel::FailedRole).toBool())
            return QBrush(kFailureColour);
        return SentMessagesFilter::data(index, role);
    }
};

frmSentMessages::frmSentMessages(SentMessagesLog& log, QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("frmSentMessages"));
    setWindowTitle(caption());
    setFont(programFont());
    // It goes with the main window and never keeps the program running by itself.
    setAttribute(Qt::WA_QuitOnClose, false);
    // Closing deletes the window, which also ends its connection to the log's recordAppended.
    setAttribute(Qt::WA_DeleteOnClose);

    m_filter = new Shading(m_model, this);
    m_filterBox = new QLineEdit;
    m_filterBox->setObjectName(QStringLiteral("txtFilter"));
    m_filterBox->setPlaceholderText(QStringLiteral("Type to show only the messages that contain it"));
    m_filterBox->setClearButtonEnabled(true);
    auto* filterLabel = new QLabel(QStringLiteral("&Filter:"));
    filterLabel->setBuddy(m_filterBox);
    m_note = new QLabel;
    m_note->setObjectName(QStringLiteral("lblNote"));
    m_note->setWordWrap(true);
    m_note->setTextInteractionFlags(Qt::TextSelectableByMouse);

    m_list = new QTreeView;
    m_list->setObjectName(QStringLiteral("lstSentMessages"));
    m_list->setModel(m_filter);
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setAllColumnsShowFocus(true);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Starting widths in pixels for the first four columns; any further column keeps the header's
    // default width.
    const int widths[] = {160, 180, 220, 120};
    for (int column = 0; column < int(std::size(widths)); ++column)
        m_list->header()->resizeSection(column, widths[column]);

    auto* filterRow = new QHBoxLayout;
    filterRow->addWidget(filterLabel);
    filterRow->addWidget(m_filterBox, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filterRow);
    layout->addWidget(m_note);
    layout->addWidget(m_list, 1);
    resize(960, 480);

    connect(m_filterBox, &QLineEdit::textChanged, m_filter, &SentMessagesFilter::setFilterText);
    // The first read fills the model; records appended afterwards arrive only through the
    // connection below.
    showRead(log.read());
    connect(&log, &SentMessagesLog::recordAppended, this, [this](const SentMessageRecord& record) {
        // Only the empty-log note is hidden by a new record; an error note or a skipped-lines note
        // stays, since only kEmptyNote is compared.
        if (m_note->text() == kEmptyNote)
            m_note->hide();
        m_model.prepend(record);
    });
}

QString frmSentMessages::caption()
{
    return QStringLiteral("Sent Messages");
}

void frmSentMessages::showRead(const SentMessagesRead& read)
{
    // Records are shown even when the read also reports an error or skipped lines.
    m_model.setRecords(read.records);
    // At most one note is set: an error wins over skipped lines, which win over an empty log. For
    // example, three skipped lines give "3 lines of the file could not be read and are not shown."
    // When none applies, the text is left as it is, empty for the new label, and the note is
    // hidden.
    if (!read.error.isEmpty())
        m_note->setText(kUnreadableNote.arg(read.error));
    else if (read.skippedLines > 0)
        m_note->setText(read.skippedLines == 1 ? kSkippedLineNote : kSkippedLinesNote.arg(read.skippedLines));
    else if (read.records.isEmpty())
        m_note->setText(kEmptyNote);
    m_note->setVisible(!m_note->text().isEmpty());
}
