/*
 * Translates between an entry's columns and the settings the dialog edits. entrySettings reads the
 * settings out, and applyEntrySettings writes them back. newEntry sets fixed starting texts and
 * then applies the settings.
 */
#include "model/entry_settings.h"

EntrySettings entrySettings(const Entry& entry)
{
    EntrySettings settings;
    settings.webText = entry[WebText];
    settings.pageAddress = entry[PageAddress];
    bool isNumber = false;
    // A cycle that is not a whole number leaves cycleDays empty, so applying the settings back
    // leaves the column as it was.
    const int days = entry[RetrievalCycle].toInt(&isNumber);
    if (isNumber)
        settings.cycleDays = days;
    for (int field = Time1; field <= Time20; ++field) {
        if (!entry[field].isEmpty())
            settings.times << entry[field];
    }
    return settings;
}

void applyEntrySettings(Entry& entry, const EntrySettings& settings)
{
    entry[WebText] = storableText(settings.webText, WebText);
    entry[PageAddress] = storableText(settings.pageAddress, PageAddress);
    if (settings.cycleDays)
        entry[RetrievalCycle] = QString::number(*settings.cycleDays);
    for (int i = 0; i < kEntryTimeCount; ++i)
        entry[Time1 + i] = i < settings.times.size() ? storableText(settings.times[i], Time1 + i) : QString();
}

Entry newEntry(const EntrySettings& settings)
{
    Entry entry;
    entry[Retrieved] = QStringLiteral("Not Yet");
    entry[Forwarded] = QStringLiteral("Not Yet");
    entry[Status] = QStringLiteral("New");
    applyEntrySettings(entry, settings);
    return entry;
}
