#include "entries/selections_file.h"

#include "app/date_text.h"
#include "app/install_paths.h"
#include "app/numeric_value.h"
#include "app/system_text.h"

#include <QFile>
#include <QIODevice>
#include <QSaveFile>

namespace {

// Characters are code points: a character that follows a CR, or the line end after the order digit, is
// one code point even when it takes two UTF-16 units.
qsizetype characterLength(QStringView text, qsizetype pos)
{
    if (pos + 1 < text.size() && text[pos].isHighSurrogate() && text[pos + 1].isLowSurrogate())
        return 2;
    return 1;
}

qsizetype skipCharacter(QStringView text, qsizetype pos)
{
    return pos < text.size() ? pos + characterLength(text, pos) : pos;
}

bool isDateField(int field)
{
    return field == Retrieved || field == Forwarded || field == OnceDate;
}

bool hasDigit(QStringView text)
{
    for (const QChar c : text) {
        if (c.isDigit())
            return true;
    }
    return false;
}

class DateTreatment
{
public:
    enum Mode { Keep, Rewrite, Clear };

    DateTreatment(Mode mode, int fileOrder, int systemOrder, const QLocale& locale)
        : m_mode(mode), m_fileOrder(fileOrder), m_systemOrder(systemOrder), m_locale(locale)
    {}

    QString apply(QStringView text) const
    {
        switch (m_mode) {
        case Keep:
            return text.toString();
        case Clear:
            return {};
        case Rewrite:
            break;
        }
        // "Not Yet" and the empty field are by far the most common texts, and no date is written without a
        // digit: skip the date reader for them.
        if (!hasDigit(text))
            return text.toString();
        // The texts were written under the order the file records, so they are read in that order, whatever
        // the system order is now; they come back in the load pattern of the system order.
        const auto moment = readDateText(text, m_locale, m_fileOrder);
        if (!moment)
            return text.toString();
        return loadPatternText(*moment, m_locale, m_systemOrder);
    }

private:
    Mode m_mode;
    int m_fileOrder;
    int m_systemOrder;
    QLocale m_locale;
};

} // namespace

SelectionsLoad readSelectionsText(QStringView text, int systemOrder, const QLocale& locale)
{
    SelectionsLoad load;
    if (text.isEmpty())
        return load;

    qsizetype pos = 0;
    const QStringView first = text.first(characterLength(text, 0));
    load.fileOrder = int(numericValue(first));
    // The program always writes a digit first. A file that starts otherwise did not come from it as it
    // stands: it is read from its first character on, and its date fields are kept as they are, since the
    // order they were written in is unknown.
    if (first.size() == 1 && first[0] >= u'0' && first[0] <= u'9') {
        load.hasOrderLine = true;
        pos = skipCharacter(text, skipCharacter(text, first.size()));
    }
    DateTreatment::Mode mode = DateTreatment::Keep;
    if (load.hasOrderLine)
        mode = load.fileOrder == DayFirst || load.fileOrder == MonthFirst ? DateTreatment::Rewrite
                                                                          : DateTreatment::Clear;
    const DateTreatment dates(mode, load.fileOrder, systemOrder, locale);

    int field = 0;
    while (pos < text.size()) {
        // Fields 0 to 25 end at a TAB, so a CR LF inside them belongs to the field; the last field ends at a
        // CR, and the character after it (the LF) is dropped. A field the end of the file cuts off is lost.
        const bool last = field == kEntryFieldCount - 1;
        const qsizetype end = text.indexOf(last ? u'\r' : u'\t', pos);
        if (end < 0)
            break;
        const QStringView value = text.sliced(pos, end - pos);
        if (field == 0)
            load.entries.append(Entry{});
        Entry& entry = load.entries.last();
        entry[field] = isDateField(field) ? dates.apply(value) : value.toString();
        pos = end + 1;
        if (last) {
            pos = skipCharacter(text, pos);
            field = 0;
        } else {
            ++field;
        }
    }
    return load;
}

SelectionsLoad LoadWebsiteLinks(QIODevice& device, int systemOrder, const QLocale& locale)
{
    if (!device.isOpen() && !device.open(QIODevice::ReadOnly)) {
        SelectionsLoad load;
        load.error = device.errorString();
        return load;
    }
    QString text = decodeSystemText(device.readAll());
    return readSelectionsText(text, systemOrder, locale);
}

SelectionsLoad LoadWebsiteLinks(const QString& path, int systemOrder, const QLocale& locale)
{
    QFile file(path);
    if (!file.exists()) {
        SelectionsLoad load;
        load.error = QStringLiteral("no such file: ") + path;
        return load;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        SelectionsLoad load;
        load.error = file.errorString() + QStringLiteral(": ") + path;
        return load;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        SelectionsLoad load;
        load.error = file.errorString() + QStringLiteral(": ") + path;
        return load;
    }
    file.close();
    const QString text = decodeSystemText(bytes);
    return readSelectionsText(text, systemOrder, locale);
}

QString selectionsText(const QList<Entry>& entries, int systemOrder)
{
    qsizetype size = 3;
    for (const Entry& entry : entries) {
        size += kEntryFieldCount + 1;
        for (const QString& field : entry.fields)
            size += field.size();
    }
    QString text;
    text.reserve(size);
    text += QChar(char16_t(u'0' + systemOrder));
    text += QLatin1String("\r\n");
    for (const Entry& entry : entries) {
        for (int field = 0; field < kEntryFieldCount; ++field) {
            if (field > 0)
                text += u'\t';
            text += entry[field];
        }
        text += QLatin1String("\r\n");
    }
    return text;
}

namespace {

bool canSave(const QList<Entry>& entries, int systemOrder)
{
    if (systemOrder != DayFirst && systemOrder != MonthFirst)
        return false;
    for (const Entry& entry : entries) {
        if (!canStoreEntry(entry))
            return false;
    }
    return true;
}

bool writeAll(QIODevice& device, const QByteArray& bytes)
{
    return device.write(bytes) == bytes.size();
}

} // namespace

bool SaveWebsiteLinks(const QList<Entry>& entries, int systemOrder, QIODevice& device)
{
    if (!canSave(entries, systemOrder))
        return false;
    if (!device.isOpen() && !device.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return writeAll(device, encodeSystemText(selectionsText(entries, systemOrder)));
}

bool SaveWebsiteLinks(const QList<Entry>& entries, int systemOrder, const QString& path)
{
    if (!canSave(entries, systemOrder))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (!writeAll(file, encodeSystemText(selectionsText(entries, systemOrder)))) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

QString selectionsFilePath()
{
    return installPath(QStringLiteral("QuillmoteSelections.txt"));
}
