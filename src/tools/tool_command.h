#pragma once

#include <QString>
#include <QStringList>

// One command of quillmote-tool: takes the arguments after its name, prints its result on stdout (UTF-8)
// and its errors on stderr, and returns the exit code (0 success, 1 failure, 2 wrong usage).
using ToolCommandFunction = int (*)(const QStringList& args);

// A command registers itself from its own file:
//   static const ToolCommandRegistration registration{"name", "name ARGS  what it does", runName};
// A command that needs windows (the embedded browser) lives in an executable of its own beside
// quillmote-tool, so that the other commands never load the window libraries; it registers the name of that
// executable instead of a function, and quillmote-tool hands over to it (see quillmote_tool.cpp).
struct ToolCommandRegistration
{
    ToolCommandRegistration(const char* name, const char* usage, ToolCommandFunction run);
    ToolCommandRegistration(const char* name, const char* usage, const char* executable);
};

// Writes text as UTF-8.
void writeOut(const QString& text);
void writeOut(const QByteArray& bytes);
void writeErr(const QString& text);
