// quillmote-tool: the program's logic from the command line, for users who script or debug, and for tests.

#include "tools/tool_command.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

int showVersion(const QStringList&)
{
    writeOut(QStringLiteral("quillmote-tool " QUILLMOTE_VERSION "\n"));
    return 0;
}

const ToolCommand kCommands[] = {
    {"version", "version", showVersion},
};

void printUsage(std::FILE* stream)
{
    std::fputs("usage: quillmote-tool COMMAND [ARGUMENTS]\ncommands:\n", stream);
    for (const ToolCommand& command : kCommands)
        std::fprintf(stream, "  %s\n", command.usage);
}

} // namespace

void writeOut(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
}

void writeErr(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
}

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty() || args.first() == u"--help" || args.first() == u"help") {
        printUsage(args.isEmpty() ? stderr : stdout);
        return args.isEmpty() ? 2 : 0;
    }
    const QString name = args.takeFirst();
    for (const ToolCommand& command : kCommands) {
        if (name == QLatin1String(command.name))
            return command.run(args);
    }
    writeErr(QStringLiteral("quillmote-tool: unknown command: ") + name + u'\n');
    printUsage(stderr);
    return 2;
}
