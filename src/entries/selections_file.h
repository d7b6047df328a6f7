#pragma once

#include "entries/entry.h"

#include <QList>
#include <QLocale>
#include <QString>
#include <QStringView>

class QIODevice;

// The selections file holds the entry list: a first line with the date order in force when it was written
// ("0" day-first, "1" month-first), then one record per entry in list order, its 27 fields joined by TABs
// and ended by CR LF. A line break inside fields 0 to 25 belongs to the field.

struct SelectionsLoad
{
    // The numeric value of the file's first character as read: the file date order, 0 to 9 for a digit, 0
    // for any other character and for an empty or missing file.
    int fileOrder = 0;
    QList<Entry> entries;
    // Whether the file began with a digit and its line end was taken as the order line. A file that does not
    // is read from its first character on, so that nothing in it is lost on the next save, with its dates
    // read in the system order.
    bool hasOrderLine = false;
    // Why the file could not be read; empty when it was read. The list is empty then.
    QString error;
    // There was no file: the next save makes it. A file that is there but could not be read (error set,
    // missing false) would be replaced by the next save, and what it holds lost with it.
    bool missing = false;
};

// Reads the selections file's text (already decoded). The date fields (Retrieved, Forwarded, Once Date) of a
// file with order 0 or 1 that read as a date and time are read in the file's own order and rewritten in the
// load pattern of `systemOrder` with the locale's separators; other texts ("Not Yet", "") stay as they are.
// With any other digit those three fields are left empty.
SelectionsLoad readSelectionsText(QStringView text, int systemOrder, const QLocale& locale);

// Reads the whole device (decodeSystemText) or the file at `path`. A missing, empty or unreadable file gives
// an empty list: the program carries on with it.
SelectionsLoad LoadWebsiteLinks(QIODevice& device, int systemOrder, const QLocale& locale);
SelectionsLoad LoadWebsiteLinks(const QString& path, int systemOrder, const QLocale& locale);

// The file's text for a list: the digit of `systemOrder` (0 or 1), CR LF, then the records.
QString selectionsText(const QList<Entry>& entries, int systemOrder);

// Writes the list. Nothing is written, and false returned, when an entry holds a text the format cannot
// store (see canStoreEntry) or `systemOrder` is neither 0 nor 1: such a file would read back as a different
// list. The path form replaces the file atomically, so a failed save leaves the old file whole.
bool SaveWebsiteLinks(const QList<Entry>& entries, int systemOrder, QIODevice& device);
// `error`, when given, receives why the file could not be written.
bool SaveWebsiteLinks(const QList<Entry>& entries, int systemOrder, const QString& path,
                      QString* error = nullptr);

// "QuillmoteSelections.txt" in the install folder.
QString selectionsFilePath();
