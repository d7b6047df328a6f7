#pragma once

#include <QString>
#include <QStringList>

// One command of quillmote-tool: takes the arguments after its name, prints its result on stdout (UTF-8)
// and its errors on stderr, and returns the exit code (0 success, 1 failure, 2 wrong usage).
using ToolCommandFunction = int (*)(const QStringList& args);

// What a command needs of the application: the core event loop, or windows (the embedded browser), which it
// then gets offscreen, with software drawing.
enum class ToolNeeds { Core, Windows };

// A command registers itself from its own file:
//   static const ToolCommandRegistration registration{"name", "name ARGS  what it does", runName};
struct ToolCommandRegistration
{
    ToolCommandRegistration(const char* name, const char* usage, ToolCommandFunction run,
                            ToolNeeds needs = ToolNeeds::Core);
};

// Writes text as UTF-8.
void writeOut(const QString& text);
void writeOut(const QByteArray& bytes);
void writeErr(const QString& text);
