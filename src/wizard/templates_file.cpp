/*
 * Turns the wizard's templates file into list items and turns the items the user ticks into
 * entries. The bytes are read whole, decoded with decodeSystemText and split into TemplateItems by
 * readTemplatesText. CheckKnownTemplates and newTemplateEntries both match an item against the
 * list by comparing the item's web text with each entry's WebText field exactly.
 * newTemplateEntries first makes the entry storable through templateEntry, so it compares the
 * stored form. Nothing here writes the file.
 */
#include "wizard/templates_file.h"

#include "common/install_paths.h"
#include "common/system_text.h"

#include <QFile>
#include <QIODevice>
#include <QSet>

// Columns 0, 1, 2 and 6 have titles of their own; any other column from 3 to 27 takes
// entryColumnTitle(column - 1), so column 3 gives entryColumnTitle(2). Column 6 is caught by its
// case before the default range check. Anything outside 0 to 27 gives an empty string.
QString templateColumnTitle(int column)
{
    switch (column) {
    case 0:
        return QStringLiteral("Entry Name");
    case 1:
        return QStringLiteral("Page Address");
    case 2:
        return QStringLiteral("Web txt");
    case 6:
        return QStringLiteral("Retrieve Cycle");
    default:
        // Columns 3 to 27 show the entry's fields 2 to 26 under the same titles as the main list.
        if (column >= 3 && column <= kTemplateSubItemCount)
            return entryColumnTitle(column - 1);
        return {};
    }
}

QList<TemplateItem> readTemplatesText(QStringView text)
{
    QList<TemplateItem> items;
    // Field 0 is the display name, fields 1 to 26 end at a TAB, and field 27
    // (kTemplateSubItemCount) ends at a CR.
    int fieldIndex = 0;
    qsizetype pos = 0;
    while (pos < text.size()) {
        const bool last = fieldIndex == kTemplateSubItemCount;
        const qsizetype end = text.indexOf(last ? u'\r' : u'\t', pos);
        // A field with no terminator before the end of the text is dropped and reading stops. An
        // item already begun keeps what it has, and its later sub-items stay empty.
        if (end < 0)
            break;
        QString value = text.sliced(pos, end - pos).toString();
        pos = end + 1;
        if (fieldIndex == 0) {
            // An item is created only once its display name's TAB is found, so text with no TAB at
            // all gives no items.
            items.append(TemplateItem{});
            items.last().mainText = std::move(value);
            ++fieldIndex;
        } else if (!last) {
            items.last().subItem(fieldIndex) = std::move(value);
            ++fieldIndex;
        } else {
            items.last().subItem(fieldIndex) = std::move(value);
            // The character after the CR (the LF) is dropped, a whole code point even outside the BMP.
            if (pos + 1 < text.size() && text[pos].isHighSurrogate() && text[pos + 1].isLowSurrogate())
                pos += 2;
            else if (pos < text.size())
                ++pos;
            // The next field read starts a new item.
            fieldIndex = 0;
        }
    }
    return items;
}

QList<TemplateItem> LoadWebsiteTemplates(QIODevice& device)
{
    // An already open device is read from its current position as it stands; otherwise it is
    // opened read-only, and a failed open gives no items.
    if (!device.isOpen() && !device.open(QIODevice::ReadOnly))
        return {};
    return readTemplatesText(decodeSystemText(device.readAll()));
}

QList<TemplateItem> LoadWebsiteTemplates(const QString& path, QString* error)
{
    // Each failure fills `error` with the reason followed by the path and returns an empty list in
    // one step.
    const auto fail = [&](const QString& why) {
        if (error)
            *error = why + QStringLiteral(": ") + path;
        return QList<TemplateItem>();
    };
    // Cleared first so that a successful load leaves it empty.
    if (error)
        error->clear();
    QFile file(path);
    // Checked apart from the open so that a missing file says "no such file" rather than the
    // open's own error text.
    if (!file.exists())
        return fail(QStringLiteral("no such file"));
    if (!file.open(QIODevice::ReadOnly))
        return fail(file.errorString());
    const QByteArray bytes = file.readAll();
    // A read error after readAll discards whatever bytes did arrive.
    if (file.error() != QFileDevice::NoError)
        return fail(file.errorString());
    return readTemplatesText(decodeSystemText(bytes));
}

QList<bool> CheckKnownTemplates(const QList<TemplateItem>& items, const QList<Entry>& entries)
{
    QSet<QString> known;
    known.reserve(entries.size());
    for (const Entry& entry : entries)
        known.insert(entry[WebText]);
    QList<bool> ticks;
    ticks.reserve(items.size());
    // One flag per item, in item order.
    for (const TemplateItem& item : items)
        ticks.append(known.contains(item.webText()));
    return ticks;
}

Entry templateEntry(const TemplateItem& item)
{
    Entry entry;
    entry[PageAddress] = item.subItem(1);
    entry[WebText] = item.subItem(2);
    // Field f takes sub-item f + 1, from Retrieved up to the last field.
    for (int field = Retrieved; field < kEntryFieldCount; ++field)
        entry[field] = item.subItem(field + 1);
    return storableEntry(entry);
}

QList<Entry> newTemplateEntries(const QList<TemplateItem>& items, const QList<bool>& ticked,
                                const QList<Entry>& entries)
{
    QSet<QString> known;
    known.reserve(entries.size());
    for (const Entry& entry : entries)
        known.insert(entry[WebText]);
    QList<Entry> added;
    // Stops at the shorter list, so items with no matching flag count as unticked.
    for (qsizetype i = 0; i < items.size() && i < ticked.size(); ++i) {
        if (!ticked[i])
            continue;
        // The text as it is stored, so that what the list holds is what is compared next time.
        Entry entry = templateEntry(items[i]);
        if (known.contains(entry[WebText]))
            continue;
        // Recording the new web text keeps a second ticked template with the same text from being
        // added as well.
        known.insert(entry[WebText]);
        added.append(std::move(entry));
    }
    return added;
}

QString templatesFilePath()
{
    return installPath(QStringLiteral("QuillmoteTemplates.txt"));
}
