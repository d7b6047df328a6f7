// quillmote-tool: the program's logic from the command line, for users who script or debug, and for tests.

#include "tools/tool_command.h"

#include <QApplication>
#include <QCoreApplication>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include <unistd.h>

namespace {

struct Command
{
    std::string usage;
    ToolCommandFunction run;
    ToolNeeds needs = ToolNeeds::Core;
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

ToolCommandRegistration::ToolCommandRegistration(const char* name, const char* usage, ToolCommandFunction run,
                                                 ToolNeeds needs)
{
    commands()[name] = Command{usage, run, needs};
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

namespace {

// Windows of a command are never shown to anyone: offscreen, drawn in software. The embedded browser's
// sandbox cannot run as root.
void prepareWindows()
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", "none");
    if (!qEnvironmentVariableIsSet("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");
    if (::geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

std::unique_ptr<QCoreApplication> makeApplication(int& argc, char* argv[])
{
    const auto it = argc > 1 ? commands().find(argv[1]) : commands().end();
    if (it != commands().end() && it->second.needs == ToolNeeds::Windows) {
        prepareWindows();
        return std::make_unique<QApplication>(argc, argv);
    }
    return std::make_unique<QCoreApplication>(argc, argv);
}

} // namespace

int main(int argc, char* argv[])
{
    const std::unique_ptr<QCoreApplication> app = makeApplication(argc, argv);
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
