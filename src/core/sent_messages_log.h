#pragma once

#include "core/work_outcome.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>

#include <optional>

class QIODevice;
class TextingService;

// One forwarding as the sent-messages log keeps it. Nothing of the settings is in it: no user name, password
// or destination.
struct SentMessageRecord
{
    // When the forwarding ended, with its offset from UTC.
    QDateTime time;
    // The entry's text, or sentByHandMarker() for a message sent by hand (a provider test).
    QString entry;
    // The entry's page address, without a password it may carry; empty for a message sent by hand.
    QString pageAddress;
    // The result the entry's Status column showed ("Suceeded", "Browser Failure", ...).
    QString outcome;
    QString message;

    // The record of a forwarding's outcome.
    static SentMessageRecord fromOutcome(const WorkOutcome& outcome);
    // What stands in the entry field for a message sent by hand: "(test message)".
    static QString sentByHandMarker();
    bool succeeded() const;
    friend bool operator==(const SentMessageRecord&, const SentMessageRecord&) = default;
};
Q_DECLARE_METATYPE(SentMessageRecord)

// The file's line of a record, in UTF-8 and ended by LF: the time (ISO 8601 with its offset), the entry, the
// page address, the outcome and the message, separated by TABs. A backslash, TAB, CR or LF inside a field is
// written as \\, \t, \r or \n, so every record is one line whatever the page's text held.
QByteArray formatSentMessageRecord(const SentMessageRecord& record);
// The record of one line (its LF taken off; a CR before it is allowed). Nothing for a line that is not one
// whole record: too few or too many fields, an unknown escape, a time that does not read, bytes that are not
// UTF-8.
std::optional<SentMessageRecord> parseSentMessageRecord(QByteArrayView line);

struct SentMessagesRead
{
    // Newest first: the file's order reversed.
    QList<SentMessageRecord> records;
    // Lines that held no whole record, a last one cut short by a crash among them.
    int skippedLines = 0;
    // Why the file could not be read; empty when it was read or is not there yet.
    QString error;
};

// Reads every record of the log. A last line without its LF is the end of a write that did not finish and is
// skipped like any line that is not a record.
SentMessagesRead readSentMessages(QIODevice& device);
SentMessagesRead readSentMessages(const QString& path);

// The install folder's "Sent Messages.txt".
QString sentMessagesFilePath();

// The log of sent messages: one line appended to its file for every forwarding the service reports, scheduled
// or sent by hand, whatever its outcome. The file is never rewritten: each record is a single write at its
// end, and a file made here is the user's alone.
class SentMessagesLog final : public QObject
{
    Q_OBJECT

public:
    explicit SentMessagesLog(QString path = sentMessagesFilePath(), QObject* parent = nullptr);

    const QString& path() const { return m_path; }
    // Records every forwarding the service reports from now on, for as long as both exist.
    void follow(TextingService& service);
    // Appends the outcome when it is a forwarding's; a retrieval's is not recorded. False when it was not
    // written (a warning tells why; the forwarding's result stays what it was).
    bool record(const WorkOutcome& outcome);
    bool append(const SentMessageRecord& record);
    SentMessagesRead read() const { return readSentMessages(m_path); }

signals:
    // A record reached the file.
    void recordAppended(const SentMessageRecord& record);

private:
    QString m_path;
};
