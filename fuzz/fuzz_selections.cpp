// The selections file reader on any bytes, checked against the loader's rules spelled out one character at
// a time, and the save: every loaded list saves and reads back equal.

#include "common/system_text.h"
#include "fuzz_check.h"
#include "model/date_text.h"
#include "model/loaded_dates.h"
#include "model/selections_file.h"

#include <QBuffer>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// The rules as written: read one character; a digit is the order and two more characters are dropped; then
// collect characters into fields, TAB ending fields 0-25 and CR (plus the character after it) field 26. Field
// 26 keeps what stands before its first TAB; every field is made storable.
SelectionsLoad referenceLoad(const QString& text, int systemOrder, const QLocale& locale)
{
    SelectionsLoad load;
    const QList<uint> characters = text.toUcs4();
    qsizetype i = 0;
    if (characters.isEmpty())
        return load;
    const uint first = characters[0];
    if (first >= '0' && first <= '9') {
        load.fileOrder = int(first - '0');
        load.hasOrderLine = true;
        i = 3;
    }
    const bool knownOrder = !load.hasOrderLine || load.fileOrder <= 1;
    const LoadedDateTreatment dates(knownOrder ? LoadedDateTreatment::Rewrite : LoadedDateTreatment::Clear,
                                    load.hasOrderLine ? load.fileOrder : systemOrder, systemOrder, locale,
                                    /*directForms=*/false);
    int field = 0;
    QString collected;
    const auto complete = [&] {
        if (field == 0)
            load.entries.append(Entry{});
        if (field == Time20 && collected.contains(u'\t'))
            collected.truncate(collected.indexOf(u'\t'));
        collected = storableText(collected, field);
        const bool dateField = field == Retrieved || field == Forwarded || field == OnceDate;
        load.entries.last()[field] = dateField ? dates.apply(collected).value_or(collected) : collected;
        collected.clear();
    };
    for (; i < characters.size(); ++i) {
        const uint c = characters[i];
        if (field < 26 && c == '\t') {
            complete();
            ++field;
        } else if (field == 26 && c == '\r') {
            ++i;
            complete();
            field = 0;
        } else {
            collected += QString::fromUcs4(reinterpret_cast<const char32_t*>(&c), 1);
        }
    }
    return load;
}

QByteArray save(const QList<Entry>& entries, int order, bool* saved)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    *saved = SaveWebsiteLinks(entries, order, buffer);
    return buffer.data();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QLocale locales[] = {QLocale(QLocale::English, QLocale::UnitedKingdom),
                                      QLocale(QLocale::English, QLocale::UnitedStates),
                                      QLocale(QLocale::German, QLocale::Germany)};
    const QLocale& locale = locales[size % 3];
    const int order = systemDateOrder(locale);

    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer device;
    device.setData(bytes);
    device.open(QIODevice::ReadOnly);
    const SelectionsLoad load = LoadWebsiteLinks(device, order, locale);
    CHECK(load.error.isEmpty());

    const SelectionsLoad reference = referenceLoad(decodeSystemTextFields(bytes), order, locale);
    CHECK(load.fileOrder == reference.fileOrder);
    CHECK(load.hasOrderLine == reference.hasOrderLine);
    CHECK(load.entries == reference.entries);

    // Whatever was loaded saves, and reads back as it was loaded.
    for (const Entry& entry : load.entries)
        CHECK(canStoreEntry(entry));
    bool saved = false;
    const QByteArray written = save(load.entries, order, &saved);
    CHECK(saved);
    const SelectionsLoad again = readSelectionsText(decodeSystemText(written), order, locale);
    CHECK(again.fileOrder == order);
    CHECK(again.entries == load.entries);

    // A list with texts the format cannot hold still saves, each such text written as storableEntry makes it.
    QList<Entry> odd = load.entries;
    QList<Entry> made;
    for (Entry& entry : odd) {
        entry[WebText] += u'\t';
        entry[Time20] += u'\r';
        made.append(storableEntry(entry));
    }
    const QByteArray madeBytes = save(odd, order, &saved);
    CHECK(saved);
    CHECK(readSelectionsText(decodeSystemText(madeBytes), order, locale).entries == made);
    return 0;
}
