#include "model/selections_file.h"

#include "common/install_paths.h"
#include "common/numeric_value.h"
#include "common/system_text.h"
#include "model/date_text.h"
#include "model/loaded_dates.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <vector>

#include <sys/stat.h>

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
        QStringView value = text.sliced(pos, end - pos);
        if (last) {
            // An entry has 27 fields: what follows a TAB in the last one (a 28th field, a stray TAB before the
            // line end) has no place in it, and kept there it would stop the entry from being saved.
            if (const qsizetype tab = value.indexOf(u'\t'); tab >= 0)
                value = value.first(tab);
        }
        // Only a text handed in from elsewhere can hold a broken character; decoded files never do.
        QString mended;
        if (!canStoreInField(value, field)) {
            mended = storableText(value, field);
            value = mended;
        }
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
    SelectionsLoad load;
    if (!device.isOpen() && !device.open(QIODevice::ReadOnly)) {
        load.error = device.errorString();
        return load;
    }
    QString text;
    {
        const QByteArray bytes = device.readAll();
        // A read that stops short would show part of the list as if it were all of it.
        const auto* file = qobject_cast<const QFileDevice*>(&device);
        if ((file && file->error() != QFileDevice::NoError) || (!device.isSequential() && !device.atEnd())) {
            load.error = QStringLiteral("the read stopped before the end: ") + device.errorString();
            return load;
        }
        text = decodeSystemTextFields(bytes);
    }
    return readSelectionsText(text, systemOrder, locale);
}

namespace {

// Nothing at all is at the path (a link that leads nowhere is something: the file it names may come back).
bool isMissing(const QString& path)
{
    struct stat info
    {};
    return ::lstat(QFile::encodeName(path).constData(), &info) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

} // namespace

SelectionsLoad LoadWebsiteLinks(const QString& path, int systemOrder, const QLocale& locale)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        SelectionsLoad load;
        load.missing = isMissing(path);
        load.error = load.missing ? QString(QStringLiteral("no such file: ") + path)
                                  : QString(file.errorString() + QStringLiteral(": ") + path);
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
        text = decodeSystemTextFields(bytes);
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
            // Mending keeps the length: one character for each TAB, CR or broken character.
            if (canStoreInField(entry[field], field))
                put(entry[field]);
            else
                put(storableText(entry[field], field));
        }
        put(u"\r\n");
    }
    Q_ASSERT(out == text.data() + text.size());
    return text;
}

namespace {

bool canSave(int systemOrder)
{
    return systemOrder == DayFirst || systemOrder == MonthFirst;
}

bool writeAll(QIODevice& device, const QByteArray& bytes)
{
    return device.write(bytes) == bytes.size();
}

} // namespace

bool SaveWebsiteLinks(const QList<Entry>& entries, int systemOrder, QIODevice& device)
{
    if (!canSave(systemOrder))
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
    if (!canSave(systemOrder))
        return fail(QStringLiteral("the date order is neither day-first nor month-first"));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(file.errorString());
    file.setPermissions(kPrivateFile);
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

bool isLeftoverSaveName(const QString& fileName, const QString& savedFileName)
{
    constexpr qsizetype kDrawn = 6;
    if (savedFileName.isEmpty() || fileName.size() != savedFileName.size() + 1 + kDrawn ||
        !fileName.startsWith(savedFileName) || fileName[savedFileName.size()] != u'.')
        return false;
    bool capital = false;
    for (const QChar c : QStringView(fileName).last(kDrawn)) {
        if (!((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z')))
            return false;
        capital = capital || (c >= u'A' && c <= u'Z');
    }
    // Six small letters may well be a name a person gave ("backup", "before"): such a file is kept, at the
    // cost of leaving one leftover in 64 behind.
    return capital;
}

int removeLeftoverSaves(const QString& filePath)
{
    const QFileInfo saved(filePath);
    int removed = 0;
    for (const QFileInfo& entry : saved.dir().entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks)) {
        if (isLeftoverSaveName(entry.fileName(), saved.fileName()) && QFile::remove(entry.filePath()))
            ++removed;
    }
    return removed;
}
