// The selections file reader on any bytes, checked against the loader's rules spelled out one character at
// a time, and the save: a list saves only when it reads back equal.

#include "app/date_text.h"
#include "app/system_text.h"
#include "entries/loaded_dates.h"
#include "entries/selections_file.h"

#include <QBuffer>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#define CHECK(condition)                                                                                       \
    do {                                                                                                       \
        if (!(condition)) {                                                                                    \
            std::fprintf(stderr, "check failed: %s (line %d)\n", #condition, __LINE__);                        \
            std::abort();                                                                                      \
        }                                                                                                      \
    } while (false)

namespace {

// The rules as written: read one character; a digit is the order and two more characters are dropped; then
// collect characters into fields, TAB ending fields 0-25 and CR (plus the character after it) field 26.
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

    const SelectionsLoad reference = referenceLoad(decodeSystemText(bytes), order, locale);
    CHECK(load.fileOrder == reference.fileOrder);
    CHECK(load.hasOrderLine == reference.hasOrderLine);
    CHECK(load.entries == reference.entries);

    // A TAB can reach the last field (it is an ordinary character there); such a list is refused whole.
    bool storable = true;
    for (const Entry& entry : load.entries)
        storable = storable && canStoreEntry(entry);
    bool saved = false;
    const QByteArray written = save(load.entries, order, &saved);
    CHECK(saved == storable);
    if (saved) {
        const SelectionsLoad again = readSelectionsText(decodeSystemText(written), order, locale);
        CHECK(again.fileOrder == order);
        CHECK(again.entries == load.entries);
    }

    // What storableEntry makes always saves and reads back as it is.
    QList<Entry> made;
    for (const Entry& entry : load.entries)
        made.append(storableEntry(entry));
    const QByteArray madeBytes = save(made, order, &saved);
    CHECK(saved);
    CHECK(readSelectionsText(decodeSystemText(madeBytes), order, locale).entries == made);
    return 0;
}
