#pragma once

// quillmote-tool, or another program, run as a user runs it: its exit code and what it printed.

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

struct ToolRun
{
    int exitCode = -1; // stays -1 when the program did not start or did not end normally
    QByteArray out;
    QByteArray err;
};

// Runs `program` with `args`, `input` on its standard input and, unless empty, the environment `env`.
inline ToolRun runProgram(const QString& program, const QStringList& args, const QByteArray& input = {},
                          const QProcessEnvironment& env = {}, int waitMs = 60000)
{
    QProcess process;
    if (!env.isEmpty())
        process.setProcessEnvironment(env);
    process.start(program, args);
    ToolRun run;
    if (!process.waitForStarted(10000))
        return run;
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(waitMs) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

// Runs the quillmote-tool of the build (QUILLMOTE_BIN_DIR) with `args` and `input` on its standard input.
inline ToolRun runTool(const QStringList& args, const QByteArray& input = {})
{
    return runProgram(qEnvironmentVariable("QUILLMOTE_BIN_DIR") + QStringLiteral("/quillmote-tool"), args,
                      input);
}
