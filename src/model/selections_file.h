#pragma once

#include "model/entry.h"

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

    // Whether a save may replace the file: it was read, or there was none. False when a file is there that
    // could not be read (no permission, a folder in its place, a read that failed): the list shown is not
    // what the file holds, so the user is told (`error` says why) and the file is left whole.
    bool mayReplaceFile() const { return error.isEmpty() || missing; }
};

// Reads the selections file's text (already decoded). The date fields (Retrieved, Forwarded, Once Date) of a
// file with order 0 or 1 that read as a date and time are read in the file's own order (a text that order
// cannot read, in the system's order, as the next load would) and rewritten in the load pattern of
// `systemOrder` with the locale's separators; other texts ("Not Yet", "") stay as they are.
// With any other digit those three fields are left empty. Every entry read can be saved again as it is: a
// record with more than 27 fields keeps its first 27 (what follows a TAB in the last field is dropped), and
// a text the file cannot hold is made storable (storableText).
SelectionsLoad readSelectionsText(QStringView text, int systemOrder, const QLocale& locale);

// Reads the whole device or the file at `path`. The bytes are decoded field by field (decodeSystemTextFields),
// so one byte that is not UTF-8 turns only its own field into Windows-1252. A missing or empty file gives an
// empty list: the program carries on with it. A file that is there but cannot be read, whatever the reason,
// and a device whose read fails before its end, give an empty list with `error` set and `missing` false:
// see mayReplaceFile.
SelectionsLoad LoadWebsiteLinks(QIODevice& device, int systemOrder, const QLocale& locale);
SelectionsLoad LoadWebsiteLinks(const QString& path, int systemOrder, const QLocale& locale);

// The file's text for a list: the digit of `systemOrder` (0 or 1), CR LF, then the records. A text the format
// cannot store (see canStoreEntry) is written as storableText makes it, so that the file reads back as the
// entries it was given, with that one text mended.
QString selectionsText(const QList<Entry>& entries, int systemOrder);

// Writes the list. One entry holding a text the format cannot store never stops the save of the others: it
// is written with that text made storable (a blank for each TAB, U+FFFD for a broken character). Nothing is
// written, and false returned, when `systemOrder` is neither 0 nor 1 or the write fails. The path form
// replaces the file atomically, so a failed save leaves the old file whole.
bool SaveWebsiteLinks(const QList<Entry>& entries, int systemOrder, QIODevice& device);
// `error`, when given, receives why the file could not be written.
bool SaveWebsiteLinks(const QList<Entry>& entries, int systemOrder, const QString& path,
                      QString* error = nullptr);

// "QuillmoteSelections.txt" in the install folder.
QString selectionsFilePath();

// A save that is killed midway (QSaveFile, and QSettings through it) leaves its temporary file beside the
// file it was replacing: the file's name, a dot and six letters that Qt draws ("QuillmoteSelections.txt.
// AbCdEf"). True for such a name of the file `savedFileName`.
bool isLeftoverSaveName(const QString& fileName, const QString& savedFileName);

// Removes the leftovers of interrupted saves of the file at `filePath`: regular files (no links, no folders)
// beside it whose names isLeftoverSaveName accepts; nothing else is touched. Meant for the start, when no
// save of this copy has begun and no other copy runs. Returns how many were removed.
int removeLeftoverSaves(const QString& filePath);
