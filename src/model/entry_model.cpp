/*
 * Holds the entry list and exposes it as a flat Qt table: rows are entries, columns are the 27
 * fields, and each cell's display and edit value is the field text. Each change is wrapped in the
 * matching begin/end calls or a dataChanged signal, so attached views stay in step. setField and
 * append pass texts through storableText or storableEntry; setEntries takes the list as given.
 */
#include "model/entry_model.h"

EntryModel::EntryModel(QObject* parent) : QAbstractTableModel(parent) {}

void EntryModel::setEntries(const QList<Entry>& entries)
{
    beginResetModel();
    m_entries = entries;
    endResetModel();
}

bool EntryModel::setField(int row, int field, const QString& text)
{
    if (row < 0 || row >= m_entries.size() || field < 0 || field >= kEntryFieldCount)
        return false;
    // Compares after making the text storable, so an edit whose only difference is a TAB that
    // becomes a blank reports no change and emits nothing.
    const QString stored = storableText(text, field);
    if (m_entries[row][field] == stored)
        return false;
    m_entries[row][field] = stored;
    const QModelIndex cell = index(row, field);
    // Only the one changed cell is signalled.
    emit dataChanged(cell, cell, {Qt::DisplayRole, Qt::EditRole});
    return true;
}

void EntryModel::append(const Entry& entry)
{
    const int row = int(m_entries.size());
    beginInsertRows({}, row, row);
    m_entries.append(storableEntry(entry));
    endInsertRows();
}

bool EntryModel::remove(int row)
{
    if (row < 0 || row >= m_entries.size())
        return false;
    beginRemoveRows({}, row, row);
    m_entries.removeAt(row);
    endRemoveRows();
    return true;
}

bool EntryModel::move(int row, int target)
{
    if (row < 0 || row >= m_entries.size() || target < 0 || target >= m_entries.size() || row == target)
        return false;
    // The model's move names the row before which the entry lands, counted before it is taken out.
    beginMoveRows({}, row, row, {}, target > row ? target + 1 : target);
    m_entries.move(row, target);
    endMoveRows();
    return true;
}

int EntryModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: a valid parent has no children.
    return parent.isValid() ? 0 : int(m_entries.size());
}

int EntryModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kEntryFieldCount;
}

QVariant EntryModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_entries.size() || index.column() >= kEntryFieldCount)
        return {};
    // Both roles give the same text, so an editor starts from the stored field.
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return m_entries[index.row()][index.column()];
    return {};
}

QVariant EntryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal) {
        if (role == Qt::DisplayRole && section >= 0 && section < kEntryFieldCount)
            return entryColumnTitle(section);
        return {};
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

bool EntryModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || (role != Qt::EditRole && role != Qt::DisplayRole))
        return false;
    // setField does the bounds check and returns false for an unchanged text, which the view takes
    // as no edit.
    return setField(index.row(), index.column(), value.toString());
}
