#pragma once

#include <QStringList>

#include <cstdio>

// One command of quillmote-tool: takes the arguments after its name, prints its result on stdout (UTF-8)
// and its errors on stderr, and returns the exit code.
struct ToolCommand
{
    const char* name;
    const char* usage;
    int (*run)(const QStringList& args);
};

// Writes text to a stream as UTF-8.
void writeOut(const QString& text);
void writeErr(const QString& text);
