#pragma once

#include <QString>
#include <QStringView>

#include <array>

// One watched web text: the captured text, the page it came from, its retrieval schedule and the results of
// its last run. The program keeps its entries in one ordered list whose order is their priority.
inline constexpr int kEntryFieldCount = 27;

// The entry's fields by number; the numbers are the columns of the main list and of the selections file.
enum EntryField : int {
    WebText = 0,
    PageAddress = 1,
    Retrieved = 2,
    Forwarded = 3,
    Status = 4,
    RetrievalCycle = 5,
    OnceDate = 6,
    Time1 = 7,
    Time20 = 26
};

inline constexpr int kEntryTimeCount = 20;

struct Entry
{
    std::array<QString, kEntryFieldCount> fields;

    QString& operator[](int field) { return fields[field]; }
    const QString& operator[](int field) const { return fields[field]; }
    bool operator==(const Entry&) const = default;
};
Q_DECLARE_TYPEINFO(Entry, Q_RELOCATABLE_TYPE);

// The column title of a field in the main list ("Web txt", "Page Address", ..., "Time 1" ... "Time 20");
// empty for a number outside 0-26.
QString entryColumnTitle(int field);

// The selections file separates fields with TABs and ends each record with CR LF, without quoting, so a TAB
// cannot be stored in any field and a CR cannot be stored in the last one (it would end the record). A text
// that is not well-formed UTF-16 (a lone surrogate) cannot be written as UTF-8 and read back either.
bool canStoreInField(QStringView text, int field);
bool canStoreEntry(const Entry& entry);

// Makes a text storable in a field: every TAB, and in the last field every CR, becomes a blank (a TAB copied
// from a table separates words, and a blank keeps them apart); a lone surrogate becomes U+FFFD, as writing
// the file would make it. A storable text comes back unchanged. Where entries are made (the dialogs, the
// templates) their texts go through this before they reach the list.
QString storableText(QStringView text, int field);
Entry storableEntry(const Entry& entry);
