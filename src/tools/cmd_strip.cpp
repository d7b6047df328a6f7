// quillmote-tool strip [FILE]: the stripped text of a page (FILE, or standard input), as the retrieval
// writes it before adding its line end: raw bytes, nothing added.

#include "retrieval/strip_html.h"
#include "tools/tool_command.h"

#include <QFile>

#include <cstdio>

namespace {

int runStrip(const QStringList& args)
{
    if (args.size() > 1) {
        writeErr(QStringLiteral("usage: quillmote-tool strip [FILE]\n"));
        return 2;
    }
    QFile file;
    bool opened = false;
    if (args.isEmpty()) {
        opened = file.open(stdin, QIODevice::ReadOnly);
    } else {
        file.setFileName(args.first());
        opened = file.open(QIODevice::ReadOnly);
    }
    const QString source = args.isEmpty() ? QStringLiteral("standard input") : args.first();
    if (!opened) {
        writeErr(QStringLiteral("quillmote-tool strip: cannot read %1: %2\n").arg(source, file.errorString()));
        return 1;
    }
    const QByteArray page = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        writeErr(QStringLiteral("quillmote-tool strip: cannot read %1: %2\n").arg(source, file.errorString()));
        return 1;
    }
    writeOut(StripHtml(page));
    return 0;
}

const ToolCommandRegistration registration{"strip", "strip [FILE]  the page's stripped text (FILE or stdin)",
                                           runStrip};

} // namespace
