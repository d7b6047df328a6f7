#pragma once

#include "core/sent_messages_log.h"

#include <QAbstractTableModel>
#include <QSortFilterProxyModel>

// The sent-messages log as a table, newest first: Time, Entry, Page Address, Outcome, Message. Each cell's
// text is made once, when its record joins the table.
class SentMessagesModel final : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { TimeColumn, EntryColumn, PageAddressColumn, OutcomeColumn, MessageColumn, ColumnCount };
    // True for a record whose forwarding failed.
    static constexpr int FailedRole = Qt::UserRole + 1;

    // Times are shown as "YYYY-MM-DD HH:MM:SS", as the clock showed them where each message was sent.
    explicit SentMessagesModel(QObject* parent = nullptr);

    // Records newest first, as readSentMessages gives them.
    void setRecords(const QList<SentMessageRecord>& records);
    // A record newer than all the others.
    void prepend(const SentMessageRecord& record);
    // Whether any cell of the row shows `needle`, whatever its case.
    bool rowContains(int row, QStringView needle) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    struct Row
    {
        QString cells[ColumnCount];
        // The message and the entry as they are, line breaks included, for their tool tips.
        QString entry;
        QString message;
        bool failed = false;
    };
    Row rowOf(const SentMessageRecord& record) const;

    QList<Row> m_rows;
};

// The rows whose shown texts hold the filter text, whatever its case; all rows when it is empty.
class SentMessagesFilter : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit SentMessagesFilter(SentMessagesModel& model, QObject* parent = nullptr);
    void setFilterText(const QString& text);
    const QString& filterText() const { return m_text; }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    SentMessagesModel& m_model;
    QString m_text;
};
