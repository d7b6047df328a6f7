#include "entries/selections_file.h"

#include "app/date_text.h"
#include "app/install_paths.h"
#include "app/numeric_value.h"
#include "app/system_text.h"
#include "entries/loaded_dates.h"

#include <QFile>
#include <QIODevice>
#include <QSaveFile>

#include <algorithm>
#include <vector>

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

// Short texts repeat all over a list (the times of day, "Not Yet", "New", the cycles): the entries share one
// copy of each instead of holding thousands of equal strings.
class SharedTexts
{
public:
    QString take(QStringView text)
    {
        if (text.isEmpty() || text.size() > kLongest)
            return text.toString();
        // Open addressing over a table at most half full; the stored hash spares most comparisons.
        const size_t hash = hashOf(text);
        for (size_t i = hash & (m_slots.size() - 1);; i = (i + 1) & (m_slots.size() - 1)) {
            Slot& slot = m_slots[i];
            if (slot.text.isNull()) {
                slot = Slot{hash, text.toString()};
                QString shared = slot.text;
                if (++m_used * 2 > m_slots.size())
                    grow();
                return shared;
            }
            if (slot.hash == hash && QStringView(slot.text) == text)
                return slot.text;
        }
    }

private:
    static constexpr qsizetype kLongest = 32;
    struct Slot
    {
        size_t hash = 0;
        QString text;
    };

    static size_t hashOf(QStringView text)
    {
        size_t hash = 14695981039346656037ull; // FNV-1a
        for (const QChar c : text)
            hash = (hash ^ c.unicode()) * 1099511628211ull;
        return hash;
    }

    void grow()
    {
        std::vector<Slot> old(m_slots.size() * 2);
        old.swap(m_slots);
        for (Slot& slot : old) {
            if (slot.text.isNull())
                continue;
            size_t i = slot.hash & (m_slots.size() - 1);
            while (!m_slots[i].text.isNull())
                i = (i + 1) & (m_slots.size() - 1);
            m_slots[i] = std::move(slot);
        }
    }

    std::vector<Slot> m_slots = std::vector<Slot>(1024);
    size_t m_used = 0;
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
    // stands: it is read from its first character on, so that nothing in it is lost on the next save, and
    // its dates are read in the system order, the only one known.
    if (first.size() == 1 && first[0] >= u'0' && first[0] <= u'9') {
        load.hasOrderLine = true;
        pos = skipCharacter(text, skipCharacter(text, first.size()));
    }
    const bool knownOrder = !load.hasOrderLine || load.fileOrder == DayFirst || load.fileOrder == MonthFirst;
    const LoadedDateTreatment dates(knownOrder ? LoadedDateTreatment::Rewrite : LoadedDateTreatment::Clear,
                                    load.hasOrderLine ? load.fileOrder : systemOrder, systemOrder, locale);
    SharedTexts texts;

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
        if (!isDateField(field)) {
            entry[field] = texts.take(value);
        } else if (auto rewritten = dates.apply(value)) {
            entry[field] = std::move(*rewritten);
        } else {
            // "Not Yet" repeats; a date kept as it is rarely does.
            entry[field] = LoadedDateTreatment::mayHoldDate(value) ? value.toString() : texts.take(value);
        }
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
    const QString text = decodeSystemText(device.readAll());
    return readSelectionsText(text, systemOrder, locale);
}

SelectionsLoad LoadWebsiteLinks(const QString& path, int systemOrder, const QLocale& locale)
{
    QFile file(path);
    if (!file.exists()) {
        SelectionsLoad load;
        load.error = QStringLiteral("no such file: ") + path;
        load.missing = true;
        return load;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        SelectionsLoad load;
        load.error = file.errorString() + QStringLiteral(": ") + path;
        return load;
    }
    QString text;
    {
        // The bytes go before the entries are made: the text and the entries are all a load needs.
        const QByteArray bytes = file.readAll();
        if (file.error() != QFileDevice::NoError) {
            SelectionsLoad load;
            load.error = file.errorString() + QStringLiteral(": ") + path;
            return load;
        }
        text = decodeSystemText(bytes);
    }
    file.close();
    return readSelectionsText(text, systemOrder, locale);
}

QString selectionsText(const QList<Entry>& entries, int systemOrder)
{
    qsizetype size = 3;
    for (const Entry& entry : entries) {
        size += kEntryFieldCount + 1; // 26 TABs and CR LF
        for (const QString& field : entry.fields)
            size += field.size();
    }
    // Filled in place: one allocation for the whole file.
    QString text(size, Qt::Uninitialized);
    QChar* out = text.data();
    const auto put = [&out](QStringView part) {
        std::copy(part.begin(), part.end(), out);
        out += part.size();
    };
    *out++ = QChar(char16_t(u'0' + systemOrder));
    put(u"\r\n");
    for (const Entry& entry : entries) {
        for (int field = 0; field < kEntryFieldCount; ++field) {
            if (field > 0)
                *out++ = u'\t';
            put(entry[field]);
        }
        put(u"\r\n");
    }
    Q_ASSERT(out == text.data() + text.size());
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

bool SaveWebsiteLinks(const QList<Entry>& entries, int systemOrder, const QString& path, QString* error)
{
    const auto fail = [&](const QString& why) {
        if (error)
            *error = why + QStringLiteral(": ") + path;
        return false;
    };
    if (!canSave(entries, systemOrder))
        return fail(QStringLiteral("an entry holds text that the file cannot store"));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(file.errorString());
    if (!writeAll(file, encodeSystemText(selectionsText(entries, systemOrder)))) {
        const QString why = file.errorString();
        file.cancelWriting();
        return fail(why);
    }
    if (!file.commit())
        return fail(file.errorString());
    return true;
}

QString selectionsFilePath()
{
    return installPath(QStringLiteral("QuillmoteSelections.txt"));
}
