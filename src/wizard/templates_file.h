#pragma once

#include "model/entry.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <array>

class QIODevice;

// The templates file lists ready-made entries ("popular website text") that the setup wizard offers. Each
// record is 28 fields joined by TABs and ended by CR LF: a display name ("Entry Name"), then the page
// address, the web text, and the entry's fields 2 to 26. The program reads it and never writes it.

inline constexpr int kTemplateSubItemCount = 27;

// One template as the wizard's list shows it: the display name as its main text and the other 27 fields as
// its sub-items 1 to 27 (sub-item 1 "Page Address", sub-item 2 "Web txt", sub-items 3 to 27 the entry's
// fields 2 to 26). Sub-items the file cut off are empty.
struct TemplateItem
{
    QString mainText;
    std::array<QString, kTemplateSubItemCount> subItems; // subItems[0] is sub-item 1

    const QString& subItem(int number) const { return subItems[number - 1]; }
    QString& subItem(int number) { return subItems[number - 1]; }
    const QString& webText() const { return subItem(2); }
    bool operator==(const TemplateItem&) const = default;
};

// The wizard's column titles: "Entry Name", "Page Address", "Web txt", "Retrieved", "Forwarded", "Status",
// "Retrieve Cycle", "Once Date", "Time 1" ... "Time 20". Column 0 is the main text, column n sub-item n.
QString templateColumnTitle(int column);

// The items of the file's text, in file order. Fields 1 to 27 end at a TAB, so a CR LF inside them stays in
// the field; the last field ends at a CR, whose following character (the LF) is dropped, and a TAB inside it
// is an ordinary character. An item exists once its first TAB has been read; the field the end of the text
// cuts off is lost.
QList<TemplateItem> readTemplatesText(QStringView text);

// Reads the whole device or the file at `path` (decodeSystemText). A missing or unreadable file gives no
// items; `error`, when given, then says why (and is emptied otherwise).
QList<TemplateItem> LoadWebsiteTemplates(QIODevice& device);
QList<TemplateItem> LoadWebsiteTemplates(const QString& path, QString* error = nullptr);

// Which items the wizard ticks: true for every item whose "Web txt" equals, character for character and
// in the same case, the web text of an entry of the list. Items marked false keep the state they have.
QList<bool> CheckKnownTemplates(const QList<TemplateItem>& items, const QList<Entry>& entries);

// The entry a template becomes when the user takes it: sub-item 1 the page address, sub-item 2 the web text,
// sub-items 3 to 27 fields 2 to 26, taken as they are except that they are made storable (storableText): a
// TAB can reach the last field of a template, and the selections file could not hold it.
Entry templateEntry(const TemplateItem& item);

// The entries that the ticked templates add to a list of `entries`, in template order: one per ticked item
// (`ticked` is parallel to `items`) unless an entry of the list, or one added before it in the same pass,
// already has its web text (compared exactly). Taking the same templates twice therefore adds nothing the
// second time.
QList<Entry> newTemplateEntries(const QList<TemplateItem>& items, const QList<bool>& ticked,
                                const QList<Entry>& entries);

// "QuillmoteTemplates.txt" in the install folder.
QString templatesFilePath();
