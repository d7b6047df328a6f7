#pragma once

// farewell run as the desktop runs it, in a folder of its own: stand-ins for the uninstall script and for
// xdg-open record what they were given.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

struct Box
{
    QString icon;
    QString title;
    QString text;
    bool operator==(const Box&) const = default;
};

inline char* toString(const Box& box)
{
    return QTest::toString(box.icon + u'|' + box.title + u'|' + box.text);
}

struct FarewellRun
{
    int exitCode = -1; // stays -1 when farewell did not start or did not end normally
    QList<Box> boxes;  // the boxes it wrote to standard error
    QByteArray err;
};

class FarewellStage
{
public:
    FarewellStage()
    {
        QDir(m_dir.path()).mkpath(QStringLiteral("bin"));
        QDir(m_dir.path()).mkpath(QStringLiteral("work"));
        // Shell built-ins only: the opener may be run with a PATH that holds nothing else.
        writeScript(opener(), "#!/bin/sh\nprintf '%s\\0' \"$@\" END > \"$FAREWELL_TEST_DIR/opened\"\n"
                              "exit \"${FAREWELL_TEST_OPENER_EXIT:-0}\"\n");
        m_env = QProcessEnvironment::systemEnvironment();
        m_env.insert(QStringLiteral("FAREWELL_TEST_DIR"), m_dir.path());
        m_env.insert(QStringLiteral("PATH"), m_dir.path() + QStringLiteral("/bin:/usr/bin:/bin"));
        m_env.insert(QStringLiteral("QUILLMOTE_FAREWELL_TEST_ANSWERS"), QStringLiteral("1"));
        m_env.insert(QStringLiteral("QUILLMOTE_FAREWELL_CANDIDATES"), path(QStringLiteral("none")));
    }

    QString path(const QString& name) const { return m_dir.path() + u'/' + name; }
    QString opener() const { return path(QStringLiteral("bin/xdg-open")); }
    QProcessEnvironment& env() { return m_env; }

    // An uninstall script stand-in that records its arguments in "started-<name>".
    QString addCandidate(const QString& name)
    {
        const QString script = path(QStringLiteral("candidate-") + name);
        writeScript(script, "#!/bin/sh\nprintf '%s\\0' \"$@\" END > \"$FAREWELL_TEST_DIR/started-" +
                                QFile::encodeName(name) + "\"\n");
        return script;
    }

    static bool writeScript(const QString& path, const QByteArray& text)
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
            return false;
        file.close();
        return file.setPermissions(file.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser);
    }

    // The arguments a stand-in recorded once it has finished writing them; nullopt when it never ran.
    std::optional<QStringList> recorded(const QString& name, int waitMs = 20000) const
    {
        const QString file = path(name);
        QByteArray bytes;
        const auto complete = [&] {
            QFile f(file);
            bytes = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
            return bytes.endsWith(QByteArrayLiteral("END\0"));
        };
        if (!complete() && !QTest::qWaitFor(complete, waitMs))
            return std::nullopt;
        bytes.chop(4);
        QStringList args;
        for (const QByteArray& arg : bytes.split('\0'))
            args << QFile::decodeName(arg);
        args.removeLast(); // after the last argument's terminator
        return args;
    }

    FarewellRun run(const QString& farewell, const QStringList& args)
    {
        QProcess process;
        process.setProcessEnvironment(m_env);
        process.setWorkingDirectory(path(QStringLiteral("work")));
        process.start(farewell, args);
        FarewellRun run;
        if (!process.waitForStarted(10000))
            return run;
        if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
            return run;
        run.exitCode = process.exitCode();
        run.err = process.readAllStandardError();
        for (const QByteArray& line : run.err.split('\n')) {
            const QList<QByteArray> parts = line.split('\t');
            if (parts.size() == 4 && parts[0] == "box")
                run.boxes.append(
                    {QString::fromUtf8(parts[1]), QString::fromUtf8(parts[2]), QString::fromUtf8(parts[3])});
        }
        return run;
    }

private:
    QTemporaryDir m_dir;
    QProcessEnvironment m_env;
};
