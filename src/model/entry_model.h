#pragma once

#include "model/entry.h"

#include <QAbstractTableModel>
#include <QList>

// The program's entries, in list order (their priority), as a table of 27 columns with the titles of the main
// list. This is the one copy of the entries: the main window's list shows it, the service works on it and
// the selections file is written from it.
class EntryModel final : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit EntryModel(QObject* parent = nullptr);

    const QList<Entry>& entries() const { return m_entries; }
    const Entry& entry(int row) const { return m_entries.at(row); }
    int count() const { return int(m_entries.size()); }
    // Replaces every entry (a list just read).
    void setEntries(const QList<Entry>& entries);
    // Writes one field, made storable first. False when the row or field does not exist or the text is what
    // the field holds already.
    bool setField(int row, int field, const QString& text);
    void append(const Entry& entry);
    bool remove(int row);
    // Moves the entry at `row` to `target`; false when either is outside the list.
    bool move(int row, int target);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // An edit through the model is a field write (EditRole or DisplayRole).
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

private:
    QList<Entry> m_entries;
};
