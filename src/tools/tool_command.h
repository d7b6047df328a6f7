#pragma once

#include <QString>
#include <QStringList>

// One command of quillmote-tool: takes the arguments after its name, prints its result on stdout (UTF-8)
// and its errors on stderr, and returns the exit code (0 success, 1 failure, 2 wrong usage).
using ToolCommandFunction = int (*)(const QStringList& args);

// A command registers itself from its own file:
//   static const ToolCommandRegistration registration{"name", "name ARGS  what it does", runName};
struct ToolCommandRegistration
{
    ToolCommandRegistration(const char* name, const char* usage, ToolCommandFunction run);
};

// Writes text as UTF-8.
void writeOut(const QString& text);
void writeOut(const QByteArray& bytes);
void writeErr(const QString& text);
