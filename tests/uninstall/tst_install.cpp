// `cmake --install` of this build into a staging folder (DESTDIR), the installed programs run from there,
// and quillmote-uninstall, which takes away exactly what the install wrote: the staging folder is left as it
// was before.

#include "support/test_home.h"
#include "support/tool_run.h"
#include "uninstall/farewell_run.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

const QString kPrefix = QStringLiteral("/usr/local");

// The programs run here: cmake's install and the installed ones, with the staging folder's environment.
ToolRun run(const QString& program, const QStringList& args, const QProcessEnvironment& env)
{
    return runProgram(program, args, {}, env, 300000);
}

// Every entry under the folder: "path/" for a folder, "path@" for a link, "path" for a file.
QStringList tree(const QString& folder)
{
    QStringList entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo entry(it.next());
        const QString relative = QDir(folder).relativeFilePath(entry.filePath());
        entries << relative + (entry.isSymLink() ? "@" : entry.isDir() ? "/" : "");
    }
    entries.sort();
    return entries;
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The files shipped from data/ into <prefix>/share/quillmote.
QStringList shippedFiles()
{
    const QString data = qEnvironmentVariable("QUILLMOTE_SOURCE_DIR") + "/data";
    QStringList files;
    QDirIterator it(data, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString relative = QDir(data).relativeFilePath(it.next());
        if (relative != "CMakeLists.txt" && !relative.startsWith("icons/") && !relative.startsWith("desktop/"))
            files << relative;
    }
    return files;
}

// A staging folder for DESTDIR: the prefix's files land under root() + "/usr/local".
class Stage
{
public:
    Stage() { QDir().mkpath(root() + "/usr"); }
    QString root() const { return m_dir.path() + "/stage"; }
    QString path(const QString& relative) const { return root() + kPrefix + '/' + relative; }
    QProcessEnvironment env() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DESTDIR", root());
        return env;
    }

    bool install() const
    {
        const ToolRun result =
            run(qEnvironmentVariable("QUILLMOTE_CMAKE"),
                {"--install", qEnvironmentVariable("QUILLMOTE_BUILD_DIR"), "--prefix", kPrefix}, env());
        if (result.exitCode != 0)
            qWarning("cmake --install: %s%s", result.out.constData(), result.err.constData());
        return result.exitCode == 0;
    }

    ToolRun uninstall(const QStringList& args = {}) const
    {
        return run(path("bin/quillmote-uninstall"), args, env());
    }

private:
    QTemporaryDir m_dir;
};

} // namespace

class TestInstall : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(QFileInfo(qEnvironmentVariable("QUILLMOTE_BUILD_DIR") + "/cmake_install.cmake").isFile(),
                 "QUILLMOTE_BUILD_DIR names no build tree");
        QVERIFY(QFileInfo(qEnvironmentVariable("QUILLMOTE_CMAKE")).isExecutable());
    }

    void installed_filesInPlace_programsRun_thenAllRemoved()
    {
        Stage stage;
        const QStringList before = tree(stage.root());
        QVERIFY(stage.install());

        for (const char* program : {"quillmote", "quillmote-tool", "quillmote-tool-send", "quillmote-remote",
                                    "farewell", "quillmote-uninstall"})
            QVERIFY2(QFileInfo(stage.path("bin/") + program).isExecutable(), program);
        const QStringList shipped = shippedFiles();
        QVERIFY(shipped.contains("ReleaseNotes.txt"));
        for (const QString& file : shipped)
            QCOMPARE(fileBytes(stage.path("share/quillmote/" + file)),
                     fileBytes(qEnvironmentVariable("QUILLMOTE_SOURCE_DIR") + "/data/" + file));
        QCOMPARE(fileBytes(stage.path("share/icons/hicolor/scalable/apps/quillmote.svg")),
                 fileBytes(qEnvironmentVariable("QUILLMOTE_SOURCE_DIR") + "/data/icons/quillmote.svg"));
        const QString desktopEntry = stage.path("share/applications/quillmote.desktop");
        const QList<QByteArray> lines = fileBytes(desktopEntry).split('\n');
        for (const char* line : {"Exec=quillmote", "Icon=quillmote", "Categories=Network;Utility;"})
            QVERIFY2(lines.contains(line), line);
        const QString validator = QStandardPaths::findExecutable("desktop-file-validate");
        if (!validator.isEmpty())
            QCOMPARE(run(validator, {desktopEntry}, stage.env()).exitCode, 0);

        // The tool's window-less command.
        QTemporaryDir work;
        QFile page(work.filePath("page.html"));
        QVERIFY(page.open(QIODevice::WriteOnly));
        page.write("<p>Caf\xc3\xa9 <b>news</b></p>");
        page.close();
        const ToolRun stripped = run(stage.path("bin/quillmote-tool"), {"strip", page.fileName()}, stage.env());
        QCOMPARE(stripped.exitCode, 0);
        QVERIFY2(stripped.out.contains("Caf\xc3\xa9 news"), stripped.out.constData());

        // The program starts from the install: it fills the user's folder from the shipped files and takes
        // remote commands.
        TestHome home;
        QProcess program;
        // Off the shared display: a main window another test shows there would count as a running copy.
        QProcessEnvironment programEnv = stage.env();
        programEnv.remove("DISPLAY");
        program.setProcessEnvironment(programEnv);
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(stage.path("bin/quillmote"), {});
        QVERIFY(program.waitForStarted());
        QVERIFY2(
            QTest::qWaitFor([&] { return QFileInfo::exists(home.runtimeDir() + "/quillmote/remote"); }, 60000),
            "the installed program did not start");
        QCOMPARE(run(stage.path("bin/quillmote-remote"), {"PAGE STOP"}, stage.env()).exitCode, 0);
        for (const QString& file : shipped)
            QVERIFY2(QFile::exists(home.installDir() + '/' + file), qPrintable(file));
        program.terminate();
        if (!program.waitForFinished(20000)) {
            program.kill();
            program.waitForFinished();
        }

        // A dry run and a wrong argument remove nothing.
        const QStringList installed = tree(stage.root());
        const ToolRun dry = stage.uninstall({"--dry-run"});
        QCOMPARE(dry.exitCode, 0);
        QVERIFY(dry.out.contains(
            QByteArray("would remove " + QFile::encodeName(stage.path("bin/quillmote")) + '\n')));
        QCOMPARE(stage.uninstall({"--everything"}).exitCode, 2);
        QCOMPARE(tree(stage.root()), installed);

        const ToolRun removed = stage.uninstall();
        QCOMPARE(removed.exitCode, 0);
        QVERIFY(removed.out.contains(
            QByteArray("removed " + QFile::encodeName(stage.path("bin/quillmote")) + '\n')));
        QVERIFY(removed.out.contains("Each user's own Quillmote files are kept"));
        QCOMPARE(tree(stage.root()), before);
        // The user's files are theirs.
        for (const QString& file : shipped)
            QVERIFY2(QFile::exists(home.installDir() + '/' + file), qPrintable(file));
    }

    // `there` names folders under the prefix that exist before the install; `extra` a file someone else put
    // in an installed folder afterwards. What was there stays, the extra file and its folders included.
    // `older` is a file that an older install wrote and this one no longer does: it goes too.
    void uninstall_leavesTheStageAsItWas_data()
    {
        QTest::addColumn<QStringList>("there");
        QTest::addColumn<int>("installs");
        QTest::addColumn<QString>("extra");
        QTest::addColumn<QString>("older");
        QTest::addColumn<bool>("throughFarewell");
        QTest::newRow("new prefix") << QStringList() << 1 << QString() << QString() << false;
        QTest::newRow("folders that were there stay")
            << QStringList{"bin", "share/applications", "share/icons/hicolor"} << 1 << QString() << QString()
            << false;
        QTest::newRow("installed twice, removed once") << QStringList() << 2 << QString() << QString() << false;
        QTest::newRow("an older install's file")
            << QStringList() << 2 << QString() << "share/quillmote/Gone.txt" << false;
        QTest::newRow("someone else's file stays")
            << QStringList() << 1 << "share/quillmote/mine/notes.txt" << QString() << false;
        QTest::newRow("through farewell") << QStringList() << 1 << QString() << QString() << true;
    }
    void uninstall_leavesTheStageAsItWas()
    {
        QFETCH(QStringList, there);
        QFETCH(int, installs);
        QFETCH(QString, extra);
        QFETCH(QString, older);
        QFETCH(bool, throughFarewell);
        Stage stage;
        for (const QString& folder : there)
            QVERIFY(QDir().mkpath(stage.path(folder)));
        QStringList expected = tree(stage.root());
        for (int i = 0; i < installs; ++i) {
            QVERIFY(stage.install());
            if (i == 0 && !older.isEmpty()) {
                // As the older install left it: the file, and its name on the script's list.
                QVERIFY(QDir().mkpath(QFileInfo(stage.path(older)).path()));
                QFile file(stage.path(older));
                QVERIFY(file.open(QIODevice::WriteOnly));
                file.close();
                QByteArray script = fileBytes(stage.path("bin/quillmote-uninstall"));
                QVERIFY(script.contains("\nEND_OF_FILES\n"));
                script.replace("\nEND_OF_FILES\n", QByteArray('\n' + older.toUtf8() + "\nEND_OF_FILES\n"));
                QFile rewritten(stage.path("bin/quillmote-uninstall"));
                QVERIFY(rewritten.open(QIODevice::WriteOnly));
                rewritten.write(script);
            }
        }
        if (!extra.isEmpty()) {
            QVERIFY(QDir().mkpath(QFileInfo(stage.path(extra)).path()));
            QFile file(stage.path(extra));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.close();
            const QStringList withExtra = tree(stage.root());
            for (const QString& entry : withExtra) {
                if (QString(kPrefix.mid(1) + '/' + extra).startsWith(entry))
                    expected << entry;
            }
            expected.removeDuplicates();
            expected.sort();
        }

        if (throughFarewell) {
            FarewellStage desktop;
            QProcessEnvironment env = desktop.env();
            env.insert("DESTDIR", stage.root());
            env.remove("QUILLMOTE_FAREWELL_CANDIDATES");
            desktop.env() = env;
            const FarewellRun farewell = desktop.run(stage.path("bin/farewell"), {});
            QCOMPARE(farewell.exitCode, 0);
            QCOMPARE(farewell.boxes, QList<Box>());
            QVERIFY(desktop.recorded("opened"));
            // farewell does not wait for the script; it is done when the stage is as it was.
            QVERIFY2(QTest::qWaitFor([&] { return tree(stage.root()) == expected; }, 30000),
                     qPrintable(tree(stage.root()).join(' ')));
        } else {
            const ToolRun removed = stage.uninstall();
            QCOMPARE(removed.exitCode, 0);
        }
        QCOMPARE(tree(stage.root()), expected);
    }

    // --prefix with a relative folder: the install and the script both take it from where the install ran.
    void relativePrefix_removedAsWell()
    {
        QTemporaryDir work;
        QProcess install;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("DESTDIR");
        install.setProcessEnvironment(env);
        install.setWorkingDirectory(work.path());
        install.setProcessChannelMode(QProcess::MergedChannels);
        install.start(qEnvironmentVariable("QUILLMOTE_CMAKE"),
                      {"--install", qEnvironmentVariable("QUILLMOTE_BUILD_DIR"), "--prefix", "inst"});
        QVERIFY(install.waitForFinished(300000));
        const QByteArray output = install.readAll();
        QVERIFY2(install.exitCode() == 0 && !output.contains("Warning"), output.constData());
        const QString script = work.filePath("inst/bin/quillmote-uninstall");
        QVERIFY(QFileInfo(work.filePath("inst/bin/quillmote")).isExecutable());

        const ToolRun removed = run(script, {}, env);
        QCOMPARE(removed.exitCode, 0);
        QCOMPARE(tree(work.path()), QStringList());
    }

    // A folder of the install that has become a link to somewhere else: nothing behind it is removed.
    void uninstall_followsNoLinkOutOfThePrefix()
    {
        Stage stage;
        QVERIFY(stage.install());
        const QString elsewhere = stage.root() + "/elsewhere";
        QVERIFY(QDir().rename(stage.path("share/quillmote"), elsewhere));
        QVERIFY(QFile::link(elsewhere, stage.path("share/quillmote")));
        const QStringList outside = tree(elsewhere);
        QVERIFY(outside.contains("ReleaseNotes.txt"));

        const ToolRun removed = stage.uninstall();
        QCOMPARE(removed.exitCode, 1);
        QVERIFY2(removed.err.contains("left alone"), removed.err.constData());
        QCOMPARE(tree(elsewhere), outside);
        QVERIFY(!QFile::exists(stage.path("bin/quillmote")));
        QVERIFY(QFileInfo(stage.path("share/quillmote")).isSymLink());
    }
};

QTEST_GUILESS_MAIN(TestInstall)
#include "tst_install.moc"
