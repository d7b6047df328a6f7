// The templates file reader on any bytes, checked against its rules spelled out one character at a time.

#include "common/system_text.h"
#include "fuzz_check.h"
#include "wizard/templates_file.h"

#include <QBuffer>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// The rules as written: a TAB ends fields 1 to 27, a CR (and the character after it) ends field 28, and an
// item is appended when its first field ends.
QList<TemplateItem> referenceRead(const QString& text)
{
    QList<TemplateItem> items;
    const QList<uint> characters = text.toUcs4();
    int fieldIndex = 0;
    QString collected;
    for (qsizetype i = 0; i < characters.size(); ++i) {
        const uint c = characters[i];
        if (fieldIndex == 0 && c == '\t') {
            items.append(TemplateItem{});
            items.last().mainText = collected;
            collected.clear();
            ++fieldIndex;
        } else if (fieldIndex >= 1 && fieldIndex <= 26 && c == '\t') {
            items.last().subItem(fieldIndex) = collected;
            collected.clear();
            ++fieldIndex;
        } else if (fieldIndex == 27 && c == '\r') {
            ++i;
            items.last().subItem(27) = collected;
            collected.clear();
            fieldIndex = 0;
        } else {
            collected += QString::fromUcs4(reinterpret_cast<const char32_t*>(&c), 1);
        }
    }
    return items;
}

QString recordsText(const QList<TemplateItem>& items)
{
    QString text;
    for (const TemplateItem& item : items) {
        text += item.mainText;
        for (const QString& subItem : item.subItems)
            text += u'\t' + subItem;
        text += QLatin1String("\r\n");
    }
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer device;
    device.setData(bytes);
    device.open(QIODevice::ReadOnly);
    const QList<TemplateItem> items = LoadWebsiteTemplates(device);
    CHECK(items == referenceRead(decodeSystemText(bytes)));

    // Written back as whole records, the items read back the same: a cut record only gains empty fields.
    CHECK(readTemplatesText(recordsText(items)) == items);

    // Every template becomes an entry the selections file can hold, and is then known.
    QList<Entry> entries;
    for (const TemplateItem& item : items) {
        entries.append(templateEntry(item));
        CHECK(canStoreEntry(entries.last()));
    }
    for (const bool ticked : CheckKnownTemplates(items, entries))
        CHECK(ticked);
    return 0;
}
