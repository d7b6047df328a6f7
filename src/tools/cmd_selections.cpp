// quillmote-tool selections FILE: the entries of a selections file as the program loads them.

#include "model/date_text.h"
#include "model/selections_file.h"
#include "tools/tool_command.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>

namespace {

// Prints [order, entries]: the numeric value of the file's first character as read, and each entry as its
// 27 fields after the date treatment under the system locale.
int runSelections(const QStringList& args)
{
    if (args.size() != 1) {
        writeErr(QStringLiteral("usage: quillmote-tool selections FILE\n"));
        return 2;
    }
    const QLocale locale = QLocale::system();
    const SelectionsLoad load = LoadWebsiteLinks(args.first(), systemDateOrder(locale), locale);
    if (!load.error.isEmpty()) {
        writeErr(QStringLiteral("quillmote-tool selections: ") + load.error + u'\n');
        return 1;
    }
    QJsonArray entries;
    for (const Entry& entry : load.entries) {
        QJsonArray fields;
        for (const QString& field : entry.fields)
            fields.append(field);
        entries.append(fields);
    }
    writeOut(QJsonDocument(QJsonArray{load.fileOrder, entries}).toJson(QJsonDocument::Compact) + '\n');
    return 0;
}

const ToolCommandRegistration registration{
    "selections", "selections FILE  the entries of a selections file as loaded: [order, [[27 fields], ...]]",
    runSelections};

} // namespace
