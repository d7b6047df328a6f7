// quillmote-tool: the program's logic from the command line, for users who script or debug, and for tests.
// It links only the logic library (Qt Core and Network); a command that needs windows is an executable of
// its own beside it, which it hands over to.

#include "tools/tool_command.h"

#include <QCoreApplication>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

namespace {

struct Command
{
    std::string usage;
    ToolCommandFunction run = nullptr;
    // Set for a command carried out by an executable of its own, in quillmote-tool's folder.
    std::string executable;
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

// Replaces this process with the command's own executable, found in the folder quillmote-tool really lies
// in (through any links to it), given the arguments after the command's name exactly as they came. The
// process keeps its standard input, output and error and its environment, so whoever started quillmote-tool
// reads that executable's output and exit status. Returns only when it cannot be started: 127 when it is
// not there, 126 when it is there but cannot be run, as a shell would.
int handOver(const char* name, const std::string& executable, int argc, char* argv[])
{
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        std::fprintf(stderr, "quillmote-tool: cannot find its own folder to run %s for the %s command: %s\n",
                     executable.c_str(), name, error.message().c_str());
        return 127;
    }
    const std::string path = (self.parent_path() / executable).string();
    std::vector<char*> arguments{const_cast<char*>(path.c_str())};
    arguments.insert(arguments.end(), argv + 2, argv + argc);
    arguments.push_back(nullptr);
    ::execv(path.c_str(), arguments.data());
    const int failure = errno;
    std::fprintf(stderr, "quillmote-tool: the %s command needs %s, which cannot be run: %s\n", name,
                 path.c_str(), std::strerror(failure));
    return failure == ENOENT ? 127 : 126;
}

} // namespace

ToolCommandRegistration::ToolCommandRegistration(const char* name, const char* usage, ToolCommandFunction run)
{
    commands()[name] = Command{usage, run, {}};
}

ToolCommandRegistration::ToolCommandRegistration(const char* name, const char* usage, const char* executable)
{
    commands()[name] = Command{usage, nullptr, executable};
}

int main(int argc, char* argv[])
{
    // A command with an executable of its own gets the arguments before Qt has read them.
    if (argc > 1) {
        const auto it = commands().find(argv[1]);
        if (it != commands().end() && !it->second.executable.empty())
            return handOver(argv[1], it->second.executable, argc, argv);
    }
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
