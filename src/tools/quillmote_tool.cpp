// quillmote-tool: the program's logic from the command line, for users who script or debug, and for tests.

#include "tools/tool_command.h"

#include <QCoreApplication>

#include <cstdio>
#include <map>
#include <string>

namespace {

struct Command
{
    std::string usage;
    ToolCommandFunction run;
};

std::map<std::string, Command>& commands()
{
    static std::map<std::string, Command> table;
    return table;
}

void printUsage(std::FILE* stream)
{
    std::fputs("usage: quillmote-tool COMMAND [ARGUMENTS]\ncommands:\n", stream);
    for (const auto& [name, command] : commands())
        std::fprintf(stream, "  %s\n", command.usage.c_str());
}

int showVersion(const QStringList&)
{
    writeOut(QStringLiteral("quillmote-tool " QUILLMOTE_VERSION "\n"));
    return 0;
}

const ToolCommandRegistration versionCommand{"version", "version", showVersion};

} // namespace

ToolCommandRegistration::ToolCommandRegistration(const char* name, const char* usage, ToolCommandFunction run)
{
    commands()[name] = Command{usage, run};
}

void writeOut(const QByteArray& bytes)
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
}

void writeOut(const QString& text)
{
    writeOut(text.toUtf8());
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
    const auto it = commands().find(name.toStdString());
    if (it == commands().end()) {
        writeErr(QStringLiteral("quillmote-tool: unknown command: ") + name + u'\n');
        printUsage(stderr);
        return 2;
    }
    return it->second.run(args);
}
