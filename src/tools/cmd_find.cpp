// quillmote-tool find STRIPPED_FILE ANCHOR: what the anchor search gives on a stripped-text file (the 160
// characters at the anchor, or the not-located message), as UTF-8, nothing added.

#include "common/system_text.h"
#include "retrieval/find_text.h"
#include "tools/tool_command.h"

#include <QFile>

namespace {

int runFind(const QStringList& args)
{
    if (args.size() != 2) {
        writeErr(QStringLiteral("usage: quillmote-tool find STRIPPED_FILE ANCHOR\n"));
        return 2;
    }
    // Unlike the program, which searches an unreadable file as an empty text, a person naming a file wants
    // to hear that it cannot be read.
    QFile file(args[0]);
    if (!file.open(QIODevice::ReadOnly)) {
        writeErr(QStringLiteral("quillmote-tool find: cannot read %1: %2\n").arg(args[0], file.errorString()));
        return 1;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        writeErr(QStringLiteral("quillmote-tool find: cannot read %1: %2\n").arg(args[0], file.errorString()));
        return 1;
    }
    writeOut(FindText(decodeSystemText(bytes), args[1]));
    return 0;
}

const ToolCommandRegistration registration{"find", "find STRIPPED_FILE ANCHOR  the text at the anchor",
                                           runFind};

} // namespace
