#include "core/sent_messages_log.h"

#include "common/install_paths.h"
#include "core/texting_service.h"
#include "forwarding/script_interpreter.h"

#include <QFile>
#include <QStringDecoder>
#include <QUrl>

#include <algorithm>

namespace {

constexpr int kFieldCount = 5;

// The characters a field writes escaped, and the letter after the backslash that stands for each.
struct Escape
{
    char16_t character;
    char16_t letter;
};
constexpr Escape kEscapes[] = {{u'\\', u'\\'}, {u'\t', u't'}, {u'\r', u'r'}, {u'\n', u'n'}};

void appendEscaped(QString& line, const QString& field)
{
    for (const QChar c : field) {
        const auto escape = std::find_if(std::begin(kEscapes), std::end(kEscapes),
                                         [c](const Escape& e) { return e.character == c.unicode(); });
        if (escape == std::end(kEscapes)) {
            line += c;
        } else {
            line += u'\\';
            line += QChar(escape->letter);
        }
    }
}

std::optional<QString> unescaped(QStringView field)
{
    // CR is a line end only; the writer escapes every one inside a field.
    if (field.contains(u'\r'))
        return std::nullopt;
    qsizetype escape = field.indexOf(u'\\');
    // Most fields hold nothing to undo.
    if (escape < 0)
        return field.toString();
    QString text;
    text.reserve(field.size());
    qsizetype from = 0;
    while (escape >= 0) {
        text += field.sliced(from, escape - from);
        if (escape + 1 == field.size())
            return std::nullopt;
        const char16_t letter = field[escape + 1].unicode();
        const auto known = std::find_if(std::begin(kEscapes), std::end(kEscapes),
                                        [letter](const Escape& e) { return e.letter == letter; });
        if (known == std::end(kEscapes))
            return std::nullopt;
        text += QChar(known->character);
        from = escape + 2;
        escape = field.indexOf(u'\\', from);
    }
    text += field.sliced(from);
    return text;
}

// The digits at `at` as a number; -1 when one is not a digit.
int digits(QStringView text, qsizetype at, qsizetype count)
{
    int value = 0;
    for (qsizetype i = at; i < at + count; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

// The time as it is written, "YYYY-MM-DDTHH:MM:SS+HH:MM", read without Qt's general parser (the most of a
// long log's reading time); any other ISO 8601 form by that parser.
QDateTime readTime(QStringView text)
{
    constexpr qsizetype kWrittenLength = 25;
    if (text.size() == kWrittenLength && text[4] == u'-' && text[7] == u'-' && text[10] == u'T' &&
        text[13] == u':' && text[16] == u':' && (text[19] == u'+' || text[19] == u'-') && text[22] == u':') {
        const QDate date(digits(text, 0, 4), digits(text, 5, 2), digits(text, 8, 2));
        const QTime time(digits(text, 11, 2), digits(text, 14, 2), digits(text, 17, 2));
        const int offsetHours = digits(text, 20, 2);
        const int offsetMinutes = digits(text, 23, 2);
        if (!date.isValid() || !time.isValid() || offsetHours < 0 || offsetHours > 14 || offsetMinutes < 0 ||
            offsetMinutes > 59)
            return {};
        const int offset = (offsetHours * 60 + offsetMinutes) * 60 * (text[19] == u'-' ? -1 : 1);
        return QDateTime(date, time, Qt::OffsetFromUTC, offset);
    }
    return QDateTime::fromString(text.toString(), Qt::ISODate);
}

// A password in a page address's user information is a secret like any other: the log keeps the address
// without it.
QString withoutPassword(const QString& address)
{
    QUrl url(address);
    if (!url.isValid() || url.password().isEmpty())
        return address;
    url.setPassword(QString());
    return url.toString();
}

} // namespace

SentMessageRecord SentMessageRecord::fromOutcome(const WorkOutcome& outcome)
{
    SentMessageRecord record;
    record.time = outcome.time.isValid() ? outcome.time : QDateTime::currentDateTime();
    if (outcome.row < 0) {
        record.entry = sentByHandMarker();
    } else {
        record.entry = outcome.webText;
        record.pageAddress = withoutPassword(outcome.pageAddress);
    }
    record.outcome = outcome.result;
    record.message = outcome.message;
    return record;
}

QString SentMessageRecord::sentByHandMarker()
{
    return QStringLiteral("(test message)");
}

bool SentMessageRecord::succeeded() const
{
    return outcome == ScriptInterpreter::succeeded();
}

QByteArray formatSentMessageRecord(const SentMessageRecord& record)
{
    // The time as it was where it was sent, and its offset: "+00:00" for UTC too, so every line reads alike.
    const int offset = record.time.offsetFromUtc();
    const int minutes = qAbs(offset) / 60;
    QString line = record.time.toOffsetFromUtc(offset).toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")) +
                   (offset < 0 ? u'-' : u'+') +
                   QStringLiteral("%1:%2")
                       .arg(minutes / 60, 2, 10, QLatin1Char('0'))
                       .arg(minutes % 60, 2, 10, QLatin1Char('0'));
    for (const QString* field : {&record.entry, &record.pageAddress, &record.outcome, &record.message}) {
        line += u'\t';
        appendEscaped(line, *field);
    }
    line += u'\n';
    return line.toUtf8();
}

std::optional<SentMessageRecord> parseSentMessageRecord(QByteArrayView line)
{
    if (line.endsWith('\r'))
        line.chop(1);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(line);
    if (utf8.hasError())
        return std::nullopt;
    const QList<QStringView> fields = QStringView(text).split(u'\t');
    if (fields.size() != kFieldCount)
        return std::nullopt;
    SentMessageRecord record;
    record.time = readTime(fields[0]);
    if (!record.time.isValid())
        return std::nullopt;
    QString* const targets[] = {&record.entry, &record.pageAddress, &record.outcome, &record.message};
    for (int i = 0; i < kFieldCount - 1; ++i) {
        std::optional<QString> value = unescaped(fields[i + 1]);
        if (!value)
            return std::nullopt;
        *targets[i] = std::move(*value);
    }
    return record;
}

SentMessagesRead readSentMessages(QIODevice& device)
{
    SentMessagesRead read;
    const QByteArray bytes = device.readAll();
    const QByteArrayView all(bytes);
    qsizetype start = 0;
    while (start < all.size()) {
        const qsizetype end = all.indexOf('\n', start);
        if (end < 0) {
            // The end of a write that did not finish.
            ++read.skippedLines;
            break;
        }
        if (std::optional<SentMessageRecord> record = parseSentMessageRecord(all.sliced(start, end - start)))
            read.records.append(std::move(*record));
        else
            ++read.skippedLines;
        start = end + 1;
    }
    std::reverse(read.records.begin(), read.records.end());
    return read;
}

SentMessagesRead readSentMessages(const QString& path)
{
    QFile file(path);
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly)) {
        SentMessagesRead read;
        read.error = file.errorString();
        return read;
    }
    SentMessagesRead read = readSentMessages(file);
    if (file.error() != QFileDevice::NoError)
        read.error = file.errorString();
    return read;
}

QString sentMessagesFilePath()
{
    return installPath(QStringLiteral("Sent Messages.txt"));
}

SentMessagesLog::SentMessagesLog(QString path, QObject* parent) : QObject(parent), m_path(std::move(path)) {}

void SentMessagesLog::follow(TextingService& service)
{
    connect(&service, &TextingService::workEnded, this, &SentMessagesLog::record);
}

bool SentMessagesLog::record(const WorkOutcome& outcome)
{
    if (outcome.kind != WorkOutcome::Forwarding)
        return false;
    return append(SentMessageRecord::fromOutcome(outcome));
}

bool SentMessagesLog::append(const SentMessageRecord& record)
{
    QByteArray bytes = formatSentMessageRecord(record);
    // Unbuffered: the record goes to the file in one write at its end (O_APPEND), never in pieces.
    QFile file(m_path);
    if (!file.open(QIODevice::ReadWrite | QIODevice::Append | QIODevice::Unbuffered, kPrivateFile)) {
        qWarning("The sent messages log %s could not be opened: %s", qPrintable(m_path),
                 qPrintable(file.errorString()));
        return false;
    }
    // A write cut short earlier left a line without its end. It is closed with a byte that never occurs in
    // UTF-8, so the piece can never read as a record (whatever it was cut after), and this record starts a
    // line of its own.
    char last = '\n';
    if (file.size() > 0 && file.seek(file.size() - 1) && file.getChar(&last) && last != '\n')
        bytes.prepend("\xff\n");
    const qint64 written = file.write(bytes);
    if (written != bytes.size()) {
        qWarning("A record could not be added to the sent messages log %s: %s", qPrintable(m_path),
                 qPrintable(file.errorString()));
        return false;
    }
    emit recordAppended(record);
    return true;
}
