#pragma once

// quillmote-tool run as a user runs it: its exit code and what it printed.

#include <QProcess>
#include <QString>
#include <QStringList>

struct ToolRun
{
    int exitCode = -1; // stays -1 when the tool did not start or did not end normally
    QByteArray out;
    QByteArray err;
};

// Runs the quillmote-tool of the build (QUILLMOTE_BIN_DIR) with `args` and `input` on its standard input.
inline ToolRun runTool(const QStringList& args, const QByteArray& input = {})
{
    QProcess process;
    process.start(qEnvironmentVariable("QUILLMOTE_BIN_DIR") + QStringLiteral("/quillmote-tool"), args);
    ToolRun run;
    if (!process.waitForStarted(10000))
        return run;
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}
