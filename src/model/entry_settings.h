#pragma once

#include "model/entry.h"

#include <QString>
#include <QStringList>

#include <optional>

// What the Retrieval Settings dialog edits of an entry: its text, the page it comes from, how often it is
// retrieved and at which times of day. The texts are held as the entry stores them (line breaks as CR LF).
struct EntrySettings
{
    QString webText;
    QString pageAddress;
    // The days of the retrieval cycle; nothing when the entry's "Retrieval Cycle" is no number.
    std::optional<int> cycleDays;
    // In list order, at most twenty.
    QStringList times;

    bool operator==(const EntrySettings&) const = default;
};

// The settings of an entry as the dialog shows them: its times without the empty columns between them.
EntrySettings entrySettings(const Entry& entry);

// Writes the settings into an entry: the texts made storable, the cycle as its number of days (a cycle of
// nothing leaves the column as it is), the times into the time columns in order and the columns after the
// last one emptied. The other columns are not touched.
void applyEntrySettings(Entry& entry, const EntrySettings& settings);

// A fresh capture as it joins the list: not yet retrieved or forwarded, status "New", no once date.
Entry newEntry(const EntrySettings& settings);
