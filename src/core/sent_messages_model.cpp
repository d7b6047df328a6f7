/*
 * Shows the sent-messages log as a table and filters it by text. rowOf builds each row's display
 * cells once, with line breaks turned into blanks and the time written in a fixed form. It also
 * keeps the raw entry and message for tool tips and a failed flag. setRecords replaces the whole
 * table, and prepend puts a new record at row 0, which keeps the newest first. SentMessagesFilter
 * asks rowContains about each source row, so a search looks only at the texts the cells show.
 */
#include "core/sent_messages_model.h"

#include <algorithm>
#include <cstdio>

namespace {

// A text with line breaks shown on one line of the table: each break becomes a blank.
QString oneLine(QString text)
{
    // CR LF is replaced first, so "a\r\nb" becomes "a b" with one blank rather than two.
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(u'\r', u' ');
    text.replace(u'\n', u' ');
    return text;
}

// The time as the clock showed it where the message was sent, "YYYY-MM-DD HH:MM:SS": one form for every
// row, read the same in every language, and cheap enough to make for every row of a long log.
QString timeText(const QDateTime& time)
{
    // date() and time() give the clock time in the QDateTime's own offset, so the time reads as it
    // did where the message was sent.
    const QDate d = time.date();
    const QTime t = time.time();
    char text[32];
    const int length = std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", d.year(), d.month(),
                                     d.day(), t.hour(), t.minute(), t.second());
    // snprintf returns a negative value on an error, and qMax turns that into an empty text.
    return QString::fromLatin1(text, qMax(0, length));
}

} // namespace

SentMessagesModel::SentMessagesModel(QObject* parent) : QAbstractTableModel(parent) {}

SentMessagesModel::Row SentMessagesModel::rowOf(const SentMessageRecord& record) const
{
    Row row;
    row.cells[TimeColumn] = timeText(record.time);
    row.cells[EntryColumn] = oneLine(record.entry);
    row.cells[PageAddressColumn] = record.pageAddress;
    row.cells[OutcomeColumn] = record.outcome;
    row.cells[MessageColumn] = oneLine(record.message);
    row.entry = record.entry;
    row.message = record.message;
    // Any outcome other than the interpreter's success text counts as failed, an empty one
    // included.
    row.failed = !record.succeeded();
    return row;
}

void SentMessagesModel::setRecords(const QList<SentMessageRecord>& records)
{
    // The list is swapped as a whole, so views are reset instead of being told about rows one by
    // one.
    beginResetModel();
    m_rows.clear();
    m_rows.reserve(records.size());
    for (const SentMessageRecord& record : records)
        m_rows.append(rowOf(record));
    endResetModel();
}

void SentMessagesModel::prepend(const SentMessageRecord& record)
{
    // Row 0 is the top of the table, because the rows run newest first.
    beginInsertRows(QModelIndex(), 0, 0);
    m_rows.prepend(rowOf(record));
    endInsertRows();
}

bool SentMessagesModel::rowContains(int row, QStringView needle) const
{
    // Expects a row within m_rows.
    const Row& r = m_rows[row];
    // The search runs on the shown cells, where line breaks are already blanks, so "a b" also
    // finds a message that held "a\nb".
    return std::any_of(std::begin(r.cells), std::end(r.cells),
                       [needle](const QString& cell) { return cell.contains(needle, Qt::CaseInsensitive); });
}

int SentMessagesModel::rowCount(const QModelIndex& parent) const
{
    // The table is flat, so a valid parent has no rows.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int SentMessagesModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant SentMessagesModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size() || index.column() >= ColumnCount)
        return {};
    const Row& row = m_rows[index.row()];
    switch (role) {
    case Qt::DisplayRole:
        return row.cells[index.column()];
    case Qt::ToolTipRole:
        // The Message and Entry tool tips show the raw text with its line breaks. The other
        // columns repeat their cell.
        if (index.column() == MessageColumn)
            return row.message;
        if (index.column() == EntryColumn)
            return row.entry;
        return row.cells[index.column()];
    case FailedRole:
        return row.failed;
    default:
        return {};
    }
}

QVariant SentMessagesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case TimeColumn:
        return QStringLiteral("Time");
    case EntryColumn:
        return QStringLiteral("Entry");
    case PageAddressColumn:
        return QStringLiteral("Page Address");
    case OutcomeColumn:
        return QStringLiteral("Outcome");
    case MessageColumn:
        return QStringLiteral("Message");
    default:
        return {};
    }
}

SentMessagesFilter::SentMessagesFilter(SentMessagesModel& model, QObject* parent)
    : QSortFilterProxyModel(parent), m_model(model)
{
    setSourceModel(&model);
}

void SentMessagesFilter::setFilterText(const QString& text)
{
    // The same text again does not filter the rows anew.
    if (text == m_text)
        return;
    m_text = text;
    // This re-runs filterAcceptsRow on every source row.
    invalidateRowsFilter();
}

bool SentMessagesFilter::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    Q_UNUSED(sourceParent);
    // An empty filter text accepts every row.
    return m_text.isEmpty() || m_model.rowContains(sourceRow, m_text);
}
