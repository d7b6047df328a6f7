// The provider bundle's split, the backups of provider scripts and templates taken around an update, and
// the test for scripts held open by another process.

#include "updates/provider_bundle.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

using Snapshot = QMap<QString, QByteArray>;

// Tests the split of a provider bundle into one script file per header, the backups of scripts and
// templates taken around an update, and the check for scripts held open by another process. Every
// test works in one temporary root that init empties before each test function and data row.
// snapshot reads a tree into a map of relative paths to bytes, and create writes such a map back,
// so most tests build a folder, call the code under test and compare the whole tree. In
// table-driven tests, run maps an Operation read from a row onto the matching backup, restore or
// discard call. Holder starts a shell that keeps a file open, so the in-use checks see a process
// other than this one.
const QString kLeftovers = QString::fromUtf16(kLeftoversFolderName);

// Every entry under `folder`, by path relative to it: files with their bytes, folders as "name/" with none.
Snapshot snapshot(const QString& folder)
{
    Snapshot entries;
    const QDir base(folder);
    // Hidden and System are included so dot files and special entries are not missed, and
    // Subdirectories walks the whole tree, so a folder and each entry inside it get keys of their
    // own.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = base.relativeFilePath(path);
        // A folder key ends with '/', the form create reads back: a folder "SMS D.txt" holding
        // "inside" gives the keys "SMS D.txt/" and "SMS D.txt/inside".
        if (it.fileInfo().isDir()) {
            entries.insert(relative + u'/', QByteArray());
        } else {
            QFile file(path);
            // A file that cannot be opened is recorded with a marker value rather than skipped, so
            // a comparison against expected bytes still fails on it.
            entries.insert(relative,
                           file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)"));
        }
    }
    return entries;
}

// Creates what a snapshot describes: "name/" a folder, anything else a file with those bytes.
void create(const QString& folder, const Snapshot& entries)
{
    const QDir base(folder);
    // Keys come in sorted order, so a folder key such as "SMS D.txt/" is a prefix of the files
    // inside it, sorts before them, and is made before they are opened.
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (it.key().endsWith(u'/')) {
            // A failed QVERIFY returns from this helper only, not from the calling test, but the
            // failure is still recorded.
            QVERIFY(base.mkpath(it.key()));
            continue;
        }
        // Opening WriteOnly truncates an existing file, so create can overwrite files the code
        // under test left behind, which the tests that stand in for a download rely on.
        QFile file(base.filePath(it.key()));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(it.value()), it.value().size());
    }
}

// Writes the bytes to one path, truncating any earlier file; as in create, a failed check returns
// only from this helper.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Records each progress callback as one string, in call order, so a test can compare the whole
// sequence at once; a label is stored as "state|file".
class ProgressLog : public ExtractionProgress
{
public:
    QStringList events;

    void extractionLabels(const QString& state, const QString& file) override { events << state + u'|' + file; }
    void extractionMaximum(int sections) override { events << QStringLiteral("maximum %1").arg(sections); }
    void extractionValue(int value) override { events << QStringLiteral("value %1").arg(value); }
};

// A process of its own holding one file open until told to let go.
class Holder
{
public:
    // `redirection` is the shell's: "<" reading, ">>" writing, "<>" both.
    bool start(const QString& path, const QString& redirection)
    {
        // The command goes to sh -c and the path is passed as $1, with the following "sh" filling
        // $0, so a path with spaces or quotes is not reparsed. For "<>" the shell runs exec
        // 3<>"$1", opening the file on descriptor 3 in the shell itself. A failed open exits with
        // 1 before printing ready. Otherwise the shell prints ready and blocks in read.
        m_process.start(QStringLiteral("sh"),
                        {QStringLiteral("-c"),
                         QStringLiteral("exec 3%1\"$1\" || exit 1; echo ready; read x").arg(redirection),
                         QStringLiteral("sh"), path});
        if (!m_process.waitForStarted(10000))
            return false;
        QByteArray out;
        // Output can arrive in pieces, so it is gathered until "ready" appears or nothing more
        // comes within ten seconds. start fails if the shell exits without printing it.
        while (!out.contains("ready") && m_process.waitForReadyRead(10000))
            out += m_process.readAllStandardOutput();
        return out.contains("ready");
    }

    bool release()
    {
        // The newline ends the blocking read. The shell's exit status is that of read, so release
        // is true only when the holder stopped normally within the timeout.
        m_process.write("\n");
        m_process.closeWriteChannel();
        return m_process.waitForFinished(10000) && m_process.exitCode() == 0;
    }

    ~Holder()
    {
        // Kills a holder the test never released, for example after a failed check, so no process
        // outlives the test with the file still open.
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }

private:
    QProcess m_process;
};

// Rows name one of these calls as a value, because a QTest data column needs a type registered
// with the meta-type system; see the declarations below.
enum class Operation {
    BackupScripts,
    RestoreScripts,
    DiscardScripts,
    BackupTemplates,
    RestoreTemplates,
    DiscardTemplates
};

// Each enumerator has its own case, so the switch returns from every path. RestoreTemplates is
// always called with 0 as its second argument.
void run(Operation operation, const QString& folder)
{
    switch (operation) {
    case Operation::BackupScripts:
        return BackupProviderScripts(folder);
    case Operation::RestoreScripts:
        return RestoreProviderScripts(folder);
    case Operation::DiscardScripts:
        return DiscardProviderBackups(folder);
    case Operation::BackupTemplates:
        return BackupTemplates(folder);
    case Operation::RestoreTemplates:
        return RestoreTemplates(folder, 0);
    case Operation::DiscardTemplates:
        return DiscardTemplatesBackup(folder);
    }
}

} // namespace

// Registers the map and the enum so that QTest::addColumn and QFETCH can carry them as row values.
Q_DECLARE_METATYPE(Snapshot)
Q_DECLARE_METATYPE(Operation)

class TestProviderBundle : public QObject
{
    Q_OBJECT

private:
    // One temporary root for the whole test object. init clears its contents instead of making a
    // new root per test.
    QTemporaryDir m_root;
    QString m_bundle; // outside the folder, so that the folder holds only what the split wrote
    QString m_folder;

private slots:
    // Runs before every test function and every data row. It deletes whatever the previous run
    // left under the root, so a snapshot of the root sees only the current test's files. It then
    // sets the bundle and folder paths and makes the folder empty.
    void init()
    {
        QVERIFY(m_root.isValid());
        for (const QString& entry : QDir(m_root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
            QVERIFY(QFileInfo(m_root.filePath(entry)).isDir() ? QDir(m_root.filePath(entry)).removeRecursively()
                                                              : QFile::remove(m_root.filePath(entry)));
        m_bundle = m_root.filePath(QStringLiteral("bundle"));
        m_folder = m_root.filePath(QStringLiteral("folder"));
        QVERIFY(QDir().mkpath(m_folder));
    }

    // A row gives the bundle bytes, the names the split must return in order, and the bytes of
    // each written file, paired with the names by index. Taken together, the rows require that
    // only a line starting with upper-case "SMS" opens a section, that lines end only at CR, and
    // that each body line is written with CRLF.
    void split_data()
    {
        QTest::addColumn<QByteArray>("bundle");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QByteArrayList>("contents");

        const QString a = QStringLiteral("SMS A Logon Script.txt");
        const QString b = QStringLiteral("SMS B Logon Script.txt");
        QTest::newRow("two sections") << QByteArray(
                                             "SMS A Logon Script.txt\r\n[Provider]\r\nhttp://a.example/\r\n"
                                             "SMS B Logon Script.txt\r\n[Provider]\r\nVK_TAB\r\n")
                                      << QStringList{a, b}
                                      << QByteArrayList{"[Provider]\r\nhttp://a.example/\r\n",
                                                        "[Provider]\r\nVK_TAB\r\n"};
        // Lines before the first header belong to no file and are dropped.
        QTest::newRow("text before the first header")
            << QByteArray("intro\r\nmore\r\nSMS A Logon Script.txt\r\nx\r\n") << QStringList{a}
            << QByteArrayList{"x\r\n"};
        // Lower or mixed case, or a leading space, leaves a line as body text, so the one section
        // holds three lines.
        QTest::newRow("sms in lower case is content")
            << QByteArray("SMS A Logon Script.txt\r\nsms B Logon Script.txt\r\nSms C\r\n SMS D\r\n")
            << QStringList{a} << QByteArrayList{"sms B Logon Script.txt\r\nSms C\r\n SMS D\r\n"};
        // A last line without a line end still gets CRLF appended: "two" is written as "two\r\n".
        QTest::newRow("last line without line end") << QByteArray("SMS A Logon Script.txt\r\none\r\ntwo")
                                                    << QStringList{a} << QByteArrayList{"one\r\ntwo\r\n"};
        // LF alone does not end a line, so "line1\nline2\nSMS B\n" is one body line, written with
        // CRLF appended, and "SMS B" inside it opens no section.
        QTest::newRow("lone line feeds stay in the line")
            << QByteArray("SMS A Logon Script.txt\r\nline1\nline2\nSMS B\n") << QStringList{a}
            << QByteArrayList{"line1\nline2\nSMS B\n\r\n"};
        // With LF line ends the whole bundle is a single line starting with SMS. The split returns
        // no names and writes no file.
        QTest::newRow("a bundle with line feed line ends is one header line")
            << QByteArray("SMS A Logon Script.txt\n[Provider]\nhttp://a.example/\n") << QStringList{}
            << QByteArrayList{};
        // A repeated name does not overwrite its file: the second "SMS A" section is dropped and
        // the first one's bytes remain.
        QTest::newRow("a name written already keeps its first section")
            << QByteArray("SMS A Logon Script.txt\r\nfirst\r\nSMS B Logon Script.txt\r\nb\r\n"
                          "SMS A Logon Script.txt\r\nsecond\r\n")
            << QStringList{a, b} << QByteArrayList{"first\r\n", "b\r\n"};
        // Names with a backslash, "..", a drive-style colon or a leading slash are dropped. Their
        // body lines go nowhere, not into the section before them.
        QTest::newRow("names that leave the folder are dropped with their lines")
            << QByteArray("SMS a\\b.txt\r\nx\r\nSMS ../c.txt\r\ny\r\nSMS C:d.txt\r\nz\r\n"
                          "SMS A Logon Script.txt\r\na\r\nSMS /e.txt\r\nw\r\n")
            << QStringList{a} << QByteArrayList{"a\r\n"};
        QTest::newRow("empty bundle") << QByteArray() << QStringList{} << QByteArrayList{};
        // A header with no line end and no body still produces an empty file.
        QTest::newRow("header only") << QByteArray("SMS A Logon Script.txt") << QStringList{a}
                                     << QByteArrayList{""};
        // A lone CR at the end closes the last line, which is written with CRLF.
        QTest::newRow("carriage return at the very end")
            << QByteArray("SMS A Logon Script.txt\r\nlast\r") << QStringList{a} << QByteArrayList{"last\r\n"};
        QTest::newRow("an empty section makes an empty file")
            << QByteArray("SMS A Logon Script.txt\r\nSMS B Logon Script.txt\r\nb\r\n") << QStringList{a, b}
            << QByteArrayList{"", "b\r\n"};
        QTest::newRow("empty lines are content") << QByteArray("SMS A Logon Script.txt\r\n\r\n\r\nx\r\n")
                                                 << QStringList{a} << QByteArrayList{"\r\n\r\nx\r\n"};
        // After a CR the next character is skipped, as if it were LF, even when it is "X":
        // "ab\rXcd" gives the lines "ab" and "cd".
        QTest::newRow("the character after a carriage return is dropped whatever it is")
            << QByteArray("SMS A Logon Script.txt\r\nab\rXcd\r\n") << QStringList{a}
            << QByteArrayList{"ab\r\ncd\r\n"};
        // Here the character after the CR is é, two bytes in UTF-8, and both bytes are skipped.
        // The UTF-8 name is decoded to Ä.
        QTest::newRow("in UTF-8 that character is a whole one")
            << QByteArray("SMS \xc3\x84.txt\r\nab\r\xc3\xa9\x63\x64\r\n")
            << QStringList{QStringLiteral("SMS \u00c4.txt")} << QByteArrayList{"ab\r\ncd\r\n"};
        // A name that is not valid UTF-8 is decoded as Windows-1252, so byte 0xE9 becomes é. Body
        // bytes, 0x80 included, are copied unchanged.
        QTest::newRow("Windows-1252 bytes are copied, the name decoded")
            << QByteArray("SMS Caf\xe9.txt\r\ncaf\xe9 \x80\r\n")
            << QStringList{QStringLiteral("SMS Caf\u00e9.txt")} << QByteArrayList{"caf\xe9 \x80\r\n"};
        QTest::newRow("nothing is trimmed from a name") << QByteArray("SMS A Logon Script.txt \r\nx\r\n")
                                                        << QStringList{a + u' '} << QByteArrayList{"x\r\n"};
        // "SMS " plus 300 x is 304 characters, more than the folder takes, so that name and its
        // line "x" are dropped while the next section is still written.
        QTest::newRow("a name too long for the folder is dropped with its lines")
            << QByteArray("SMS " + QByteArray(300, 'x') + "\r\nx\r\nSMS B Logon Script.txt\r\nb\r\n")
            << QStringList{b} << QByteArrayList{"b\r\n"};
        // "SMS " plus 251 x is 255 characters, the longest name this row expects the folder to
        // accept.
        const QString longest = QStringLiteral("SMS ") + QString(251, u'x');
        QTest::newRow("the longest name the folder takes")
            << QByteArray("SMS " + QByteArray(251, 'x') + "\r\nx\r\n") << QStringList{longest}
            << QByteArrayList{"x\r\n"};
        // A tab in the name counts as a control character, so that section is dropped.
        QTest::newRow("a name with a control character is dropped with its lines")
            << QByteArray("SMS A\tB.txt\r\nx\r\nSMS B Logon Script.txt\r\nb\r\n") << QStringList{b}
            << QByteArrayList{"b\r\n"};
    }

    void split()
    {
        QFETCH(QByteArray, bundle);
        QFETCH(QStringList, names);
        QFETCH(QByteArrayList, contents);
        writeFile(m_bundle, bundle);

        QString error;
        // No progress sink is passed. Besides the returned names, the error string must stay
        // empty.
        QCOMPARE(splitProviderBundle(m_bundle, m_folder, nullptr, &error), names);
        QCOMPARE(error, QString());

        // The folder holds exactly those files; nothing was written beside it either.
        Snapshot expected;
        // The expected tree covers the whole root: the bundle unchanged beside the folder, the
        // folder itself as "folder/", and one file per name. Any extra file written anywhere under
        // the root fails the compare.
        for (qsizetype i = 0; i < names.size(); ++i)
            expected.insert(QStringLiteral("folder/") + names[i], contents[i]);
        expected.insert(QStringLiteral("folder/"), QByteArray());
        expected.insert(QStringLiteral("bundle"), bundle);
        QCOMPARE(snapshot(m_root.path()), expected);
        for (const QString& name : names) {
            // Each written script must have mode 0600 exactly, read and write for the owner only.
            // Masking with 07777 removes the file-type bits of st_mode.
            struct stat info = {};
            QCOMPARE(::stat(QFile::encodeName(QDir(m_folder).filePath(name)).constData(), &info), 0);
            QCOMPARE(info.st_mode & 07777, mode_t(0600));
        }
    }

    void split_replacesScriptsAndLeavesOtherEntries()
    {
        // The old script is longer than the new section, so a file that kept its old tail would
        // fail the compare. "SMS D.txt" is a folder, not a file.
        create(m_folder,
               {{QStringLiteral("SMS A.txt"), QByteArray("an old script, longer than the new one\r\n")},
                {QStringLiteral("SMS D.txt/"), {}},
                {QStringLiteral("SMS D.txt/inside"), QByteArray("kept")}});
        writeFile(m_bundle, "SMS A.txt\r\nnew\r\nSMS D.txt\r\nd\r\n");
        // The folder named by a header is skipped: it keeps its contents and is left out of the
        // returned list.
        QCOMPARE(splitProviderBundle(m_bundle, m_folder, nullptr), QStringList{QStringLiteral("SMS A.txt")});
        const Snapshot expected{{QStringLiteral("SMS A.txt"), QByteArray("new\r\n")},
                                {QStringLiteral("SMS D.txt/"), {}},
                                {QStringLiteral("SMS D.txt/inside"), QByteArray("kept")}};
        QCOMPARE(snapshot(m_folder), expected);
    }

    void split_bundleNamingItself_isNotOverwritten()
    {
        // The bundle sits inside the target folder under a name that one of its own headers gives.
        const QString bundle = QDir(m_folder).filePath(QStringLiteral("SMS self.txt"));
        const QByteArray bytes("SMS self.txt\r\nx\r\nSMS B.txt\r\nb\r\n");
        writeFile(bundle, bytes);
        // The split must not overwrite the bundle it is reading, and it leaves that name out of
        // the result.
        QCOMPARE(splitProviderBundle(bundle, m_folder, nullptr), QStringList{QStringLiteral("SMS B.txt")});
        const Snapshot expected{{QStringLiteral("SMS self.txt"), bytes},
                                {QStringLiteral("SMS B.txt"), "b\r\n"}};
        QCOMPARE(snapshot(m_folder), expected);
    }

    void split_missingBundleOrFolder_reportsErrorAndWritesNothing()
    {
        ProgressLog progress;
        QString error;
        // With the bundle missing, the call returns an empty list and an error naming the bundle
        // path. It writes no files and sends no completion label.
        QCOMPARE(splitProviderBundle(m_bundle, m_folder, &progress, &error), QStringList());
        QVERIFY(error.contains(m_bundle));
        QCOMPARE(snapshot(m_folder), Snapshot());
        QVERIFY(!progress.events.join(u'\n').contains(QStringLiteral("Extraction complete.")));

        error.clear();
        // ExtractProviderScripts looks for providers.txt inside the folder, so with none there its
        // error names that file.
        QCOMPARE(ExtractProviderScripts(m_folder, nullptr, &error), QStringList());
        QVERIFY(error.contains(QStringLiteral("providers.txt")));

        writeFile(m_bundle, "SMS A.txt\r\na\r\n");
        const QString missingFolder = m_root.filePath(QStringLiteral("no such folder"));
        error.clear();
        // With the bundle present but the folder missing, the error names the folder.
        QCOMPARE(splitProviderBundle(m_bundle, missingFolder, nullptr, &error), QStringList());
        QVERIFY(error.contains(missingFolder));
    }

    void extract_splitsTheFoldersBundleAndKeepsIt()
    {
        const QByteArray bytes("SMS A.txt\r\na\r\n");
        writeFile(QDir(m_folder).filePath(QStringLiteral("providers.txt")), bytes);
        // The folder's own providers.txt is split into that same folder and stays in place beside
        // the script.
        QCOMPARE(ExtractProviderScripts(m_folder), QStringList{QStringLiteral("SMS A.txt")});
        const Snapshot expected{{QStringLiteral("providers.txt"), bytes},
                                {QStringLiteral("SMS A.txt"), "a\r\n"}};
        QCOMPARE(snapshot(m_folder), expected);
    }

    // Expected callbacks in order: a label for the whole bundle, the maximum (2 headers here; the
    // intro line does not count), value 0, then a label and its section number for each section,
    // then two closing labels. With no header there is no maximum call, and the first closing
    // label repeats the file text of the last label shown.
    void progress_data()
    {
        QTest::addColumn<QByteArray>("bundle");
        QTest::addColumn<QStringList>("events");

        QTest::newRow("sections") << QByteArray("intro\r\nSMS A.txt\r\na\r\nSMS B/x\r\nb\r\n")
                                  << QStringList{QStringLiteral(
                                                     "Extracting:|individual providers from providers.txt..."),
                                                 QStringLiteral("maximum 2"),
                                                 QStringLiteral("value 0"),
                                                 QStringLiteral("Extracting:|SMS A.txt from providers.txt..."),
                                                 QStringLiteral("value 1"),
                                                 QStringLiteral("Extracting:|SMS B/x from providers.txt..."),
                                                 QStringLiteral("value 2"),
                                                 QStringLiteral("Closing:|SMS B/x from providers.txt..."),
                                                 QStringLiteral("Closing:|Extraction complete.")};
        QTest::newRow("no header")
            << QByteArray("just text\r\nsms a.txt\r\n")
            << QStringList{QStringLiteral("Extracting:|individual providers from providers.txt..."),
                           QStringLiteral("value 0"),
                           QStringLiteral("Closing:|individual providers from providers.txt..."),
                           QStringLiteral("Closing:|Extraction complete.")};
    }

    void progress()
    {
        QFETCH(QByteArray, bundle);
        QFETCH(QStringList, events);
        writeFile(QDir(m_folder).filePath(QStringLiteral("providers.txt")), bundle);
        ProgressLog log;
        ExtractProviderScripts(m_folder, &log);
        QCOMPARE(log.events, events);
    }

    // "SMS*.txt" is matched case-insensitively against the whole name, so "XSMS d.txt", ".txt.bak"
    // and ".old" are left out. "SMS.txt" matches with nothing in between, and folders are skipped.
    // The list is sorted by code point, which puts "SMS " before "SMS." and upper case before
    // lower case.
    void matchingFiles_ignoresLetterCase()
    {
        create(m_folder, {{QStringLiteral("SMS b.txt"), "b"},
                          {QStringLiteral("sms a.TXT"), "a"},
                          {QStringLiteral("Sms c.Txt"), "c"},
                          {QStringLiteral("SMS.txt"), "plain"},
                          {QStringLiteral("XSMS d.txt"), "x"},
                          {QStringLiteral("SMS e.txt.bak"), "x"},
                          {QStringLiteral("SMS f.old"), "x"},
                          {QStringLiteral("SMS g.txt/"), {}}});
        QCOMPARE(matchingFiles(m_folder, QStringLiteral("SMS*.txt")),
                 (QStringList{QStringLiteral("SMS b.txt"), QStringLiteral("SMS.txt"),
                              QStringLiteral("Sms c.Txt"), QStringLiteral("sms a.TXT")}));
    }

    void canOpenFile()
    {
        create(m_folder, {{QStringLiteral("a file"), "x"}, {QStringLiteral("a folder/"), {}}});
        const QDir dir(m_folder);
        QVERIFY(CanOpenFile(dir.filePath(QStringLiteral("a file"))));
        // Spaces around the path and quotes around it are accepted.
        QVERIFY(CanOpenFile(QStringLiteral("  \"") + dir.filePath(QStringLiteral("a file")) +
                            QStringLiteral("\" ")));
        // A trailing slash after a file's path still opens the file, while a folder, a missing
        // path and an empty string do not.
        QVERIFY(CanOpenFile(dir.filePath(QStringLiteral("a file/"))));
        QVERIFY(!CanOpenFile(dir.filePath(QStringLiteral("a folder"))));
        QVERIFY(!CanOpenFile(dir.filePath(QStringLiteral("no such file"))));
        QVERIFY(!CanOpenFile(QString()));
    }

    // Each row lists files written between backup and restore: nothing, the names the backup
    // renamed, new names, or a mix that also replaces providers.txt.
    void backupThenRestore_bringsBackTheFilesBeforeTheUpdate_data()
    {
        QTest::addColumn<Snapshot>("download");
        QTest::newRow("nothing downloaded") << Snapshot{};
        QTest::newRow("same names") << Snapshot{{QStringLiteral("SMS A Logon Script.txt"), "new a"},
                                                {QStringLiteral("sms b.txt"), "new b"}};
        QTest::newRow("new names") << Snapshot{{QStringLiteral("SMS New.txt"), "new"}};
        QTest::newRow("both") << Snapshot{{QStringLiteral("SMS A Logon Script.txt"), "new a"},
                                          {QStringLiteral("SMS New.txt"), "new"},
                                          {QStringLiteral("providers.txt"), "bundle"}};
    }

    void backupThenRestore_bringsBackTheFilesBeforeTheUpdate()
    {
        QFETCH(Snapshot, download);
        create(m_folder, {{QStringLiteral("SMS A Logon Script.txt"), "a"},
                          {QStringLiteral("sms b.txt"), "b"},
                          {QStringLiteral("SMS C.txt"), "c"},
                          {QStringLiteral("notes.txt"), "notes"},
                          {QStringLiteral("XSMS D.txt"), "x"},
                          {QStringLiteral("providers.txt"), "old bundle"}});
        const Snapshot before = snapshot(m_folder);

        // Backup renames each SMS*.txt file to the same stem with ".old", so afterwards none of
        // the old script names opens. notes.txt, "XSMS D.txt" and providers.txt stay as they were.
        BackupProviderScripts(m_folder);
        for (const QString& name : matchingFiles(m_folder, QStringLiteral("SMS*.txt")))
            QVERIFY2(!CanOpenFile(QDir(m_folder).filePath(name)), qPrintable(name));
        // "sms b.txt" becomes "sms b.old": the stem keeps its letter case and only the extension
        // changes.
        const Snapshot backedUp{{QStringLiteral("SMS A Logon Script.old"), "a"},
                                {QStringLiteral("sms b.old"), "b"},
                                {QStringLiteral("SMS C.old"), "c"},
                                {QStringLiteral("notes.txt"), "notes"},
                                {QStringLiteral("XSMS D.txt"), "x"},
                                {QStringLiteral("providers.txt"), "old bundle"}};
        QCOMPARE(snapshot(m_folder), backedUp);

        create(m_folder, download);
        // Restore must bring back the exact tree from before: downloaded scripts with new names
        // go, downloaded copies of old names are replaced by the saved ones, and only a downloaded
        // providers.txt is kept.
        RestoreProviderScripts(m_folder);
        Snapshot expected = before;
        if (download.contains(QStringLiteral("providers.txt")))
            expected.insert(QStringLiteral("providers.txt"), download.value(QStringLiteral("providers.txt")));
        QCOMPARE(snapshot(m_folder), expected);
    }

    void backupThenDiscard_keepsTheDownload()
    {
        create(m_folder, {{QStringLiteral("SMS A.txt"), "a"}, {QStringLiteral("SMS B.txt"), "b"}});
        BackupProviderScripts(m_folder);
        create(m_folder, {{QStringLiteral("SMS A.txt"), "new a"}, {QStringLiteral("SMS N.txt"), "new"}});
        // Discard deletes the .old backups and keeps the download as it is. "SMS B.txt" was backed
        // up but not downloaded again, so no file of that name is left.
        DiscardProviderBackups(m_folder);
        const Snapshot expected{{QStringLiteral("SMS A.txt"), "new a"}, {QStringLiteral("SMS N.txt"), "new"}};
        QCOMPARE(snapshot(m_folder), expected);
    }

    // Each row runs one operation with nothing to act on: no backups, no scripts or no templates.
    void withoutBackups_nothingChanges_data()
    {
        QTest::addColumn<Operation>("operation");
        QTest::newRow("discard scripts") << Operation::DiscardScripts;
        QTest::newRow("restore scripts") << Operation::RestoreScripts;
        QTest::newRow("discard templates") << Operation::DiscardTemplates;
        QTest::newRow("backup with no scripts") << Operation::BackupScripts;
        QTest::newRow("backup missing templates") << Operation::BackupTemplates;
    }

    void withoutBackups_nothingChanges()
    {
        QFETCH(Operation, operation);
        // Names close to the real ones, a .old of a non-script, an XSMS prefix and a
        // templates-like .txt.bak, none of which any operation may touch.
        const Snapshot before{{QStringLiteral("notes.old"), "n"},
                              {QStringLiteral("XSMS A.old"), "x"},
                              {QStringLiteral("QuillmoteTemplates.txt.bak"), "t"}};
        create(m_folder, before);
        run(operation, m_folder);
        QCOMPARE(snapshot(m_folder), before);
    }

    // A row gives the starting files, whether a download writes new templates between backup and
    // finish, which call finishes, and the tree expected at the end.
    void templates_data()
    {
        QTest::addColumn<Snapshot>("before");
        QTest::addColumn<bool>("downloadWrites");
        QTest::addColumn<Operation>("finish");
        QTest::addColumn<Snapshot>("after");

        const QString txt = QString::fromUtf16(kTemplatesName);
        const Snapshot old{{txt, "old templates"}, {QStringLiteral("other.txt"), "o"}};
        const Snapshot downloaded{{txt, "new templates"}, {QStringLiteral("other.txt"), "o"}};
        // Restore brings back the old templates whether or not a download replaced them in
        // between.
        QTest::newRow("cancel restores") << old << true << Operation::RestoreTemplates << old;
        QTest::newRow("cancel before the download restores")
            << old << false << Operation::RestoreTemplates << old;
        QTest::newRow("ok keeps the download") << old << true << Operation::DiscardTemplates << downloaded;
        const Snapshot none{{QStringLiteral("other.txt"), "o"}};
        // With no templates before the backup, restore removes the downloaded file and discard
        // keeps it.
        QTest::newRow("cancel with no templates before leaves none")
            << none << true << Operation::RestoreTemplates << none;
        QTest::newRow("ok with no templates before keeps the download")
            << none << true << Operation::DiscardTemplates << downloaded;
    }

    void templates()
    {
        QFETCH(Snapshot, before);
        QFETCH(bool, downloadWrites);
        QFETCH(Operation, finish);
        QFETCH(Snapshot, after);
        const QString txt = QString::fromUtf16(kTemplatesName);
        const QString old = QString::fromUtf16(kTemplatesBackupName);
        create(m_folder, before);

        // Backup renames the templates file to the backup name. take moves its bytes to that key,
        // and with no templates file the expected folder is unchanged.
        BackupTemplates(m_folder);
        Snapshot backedUp = before;
        if (backedUp.contains(txt))
            backedUp.insert(old, backedUp.take(txt));
        QCOMPARE(snapshot(m_folder), backedUp);

        if (downloadWrites)
            create(m_folder, {{txt, "new templates"}});
        run(finish, m_folder);
        QCOMPARE(snapshot(m_folder), after);
    }

    // When a rename target is already taken, whatever is there is moved into the leftovers folder,
    // made as needed, under its own name. If that name is taken too, ".1" is appended. A file at
    // the leftovers name stops the rename and leaves everything as it was.
    void renameOntoATakenName_keepsBoth_data()
    {
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<Snapshot>("before");
        QTest::addColumn<Snapshot>("after");

        // The leftovers folder in the key form snapshot gives to folders, used as a prefix for the
        // entries inside it.
        const QString aside = kLeftovers + u'/';
        QTest::newRow("backup over a backup left by an earlier update")
            << Operation::BackupScripts
            << Snapshot{{QStringLiteral("SMS A.txt"), "current"}, {QStringLiteral("SMS A.old"), "older"}}
            << Snapshot{{QStringLiteral("SMS A.old"), "current"},
                        {aside, {}},
                        {aside + QStringLiteral("SMS A.old"), "older"}};
        // The entry already in leftovers keeps its name, so the "older" backup becomes "SMS
        // A.old.1".
        QTest::newRow("backup when the leftover name is taken too")
            << Operation::BackupScripts
            << Snapshot{{QStringLiteral("SMS A.txt"), "current"},
                        {QStringLiteral("SMS A.old"), "older"},
                        {aside, {}},
                        {aside + QStringLiteral("SMS A.old"), "oldest"}}
            << Snapshot{{QStringLiteral("SMS A.old"), "current"},
                        {aside, {}},
                        {aside + QStringLiteral("SMS A.old"), "oldest"},
                        {aside + QStringLiteral("SMS A.old.1"), "older"}};
        // A folder at the script's name, with its contents, is moved aside so the saved file can
        // take the name.
        QTest::newRow("restore onto a name that no delete removed")
            << Operation::RestoreScripts
            << Snapshot{{QStringLiteral("SMS A.old"), "saved"},
                        {QStringLiteral("SMS A.txt/"), {}},
                        {QStringLiteral("SMS A.txt/inside"), "kept"}}
            << Snapshot{{QStringLiteral("SMS A.txt"), "saved"},
                        {aside, {}},
                        {aside + QStringLiteral("SMS A.txt/"), {}},
                        {aside + QStringLiteral("SMS A.txt/inside"), "kept"}};
        QTest::newRow("templates backup over an earlier backup")
            << Operation::BackupTemplates
            << Snapshot{{QStringLiteral("QuillmoteTemplates.txt"), "current"},
                        {QStringLiteral("QuillmoteTemplates.old"), "older"}}
            << Snapshot{{QStringLiteral("QuillmoteTemplates.old"), "current"},
                        {aside, {}},
                        {aside + QStringLiteral("QuillmoteTemplates.old"), "older"}};
        QTest::newRow("templates restore onto a name that no delete removed")
            << Operation::RestoreTemplates
            << Snapshot{{QStringLiteral("QuillmoteTemplates.old"), "saved"},
                        {QStringLiteral("QuillmoteTemplates.txt/"), {}},
                        {QStringLiteral("QuillmoteTemplates.txt/inside"), "kept"}}
            << Snapshot{{QStringLiteral("QuillmoteTemplates.txt"), "saved"},
                        {aside, {}},
                        {aside + QStringLiteral("QuillmoteTemplates.txt/"), {}},
                        {aside + QStringLiteral("QuillmoteTemplates.txt/inside"), "kept"}};
        QTest::newRow("a leftovers name that is a file stops the rename")
            << Operation::BackupScripts
            << Snapshot{{QStringLiteral("SMS A.txt"), "current"},
                        {QStringLiteral("SMS A.old"), "older"},
                        {kLeftovers, "not a folder"}}
            << Snapshot{{QStringLiteral("SMS A.txt"), "current"},
                        {QStringLiteral("SMS A.old"), "older"},
                        {kLeftovers, "not a folder"}};
    }

    void renameOntoATakenName_keepsBoth()
    {
        QFETCH(Operation, operation);
        QFETCH(Snapshot, before);
        QFETCH(Snapshot, after);
        create(m_folder, before);
        run(operation, m_folder);
        QCOMPARE(snapshot(m_folder), after);
    }

    // A row gives the file the holder opens, the shell redirection it uses, and whether
    // ProviderScriptsInUse must then report true. A script counts whatever the open mode or the
    // letter case of its name, while a non-script or a .old backup does not.
    void inUse_data()
    {
        QTest::addColumn<QString>("held");
        QTest::addColumn<QString>("redirection");
        QTest::addColumn<bool>("scriptsInUse");

        QTest::newRow("script open for reading") << QStringLiteral("SMS A.txt") << QStringLiteral("<") << true;
        QTest::newRow("script open for writing") << QStringLiteral("SMS A.txt") << QStringLiteral(">>") << true;
        QTest::newRow("script open for both") << QStringLiteral("SMS A.txt") << QStringLiteral("<>") << true;
        QTest::newRow("script in other letter case")
            << QStringLiteral("sms b.TXT") << QStringLiteral("<") << true;
        QTest::newRow("not a script") << QStringLiteral("notes.txt") << QStringLiteral("<") << false;
        QTest::newRow("a backup") << QStringLiteral("SMS C.old") << QStringLiteral("<") << false;
    }

    void inUse()
    {
        QFETCH(QString, held);
        QFETCH(QString, redirection);
        QFETCH(bool, scriptsInUse);
        create(m_folder, {{QStringLiteral("SMS A.txt"), "a"},
                          {QStringLiteral("sms b.TXT"), "b"},
                          {QStringLiteral("SMS C.old"), "c"},
                          {QStringLiteral("notes.txt"), "n"},
                          {QStringLiteral("SMS Z.txt"), "z"}});
        const QDir dir(m_folder);
        // Nothing is held yet, so no script reads as in use.
        QVERIFY(!ProviderScriptsInUse(m_folder));

        Holder holder;
        QVERIFY(holder.start(dir.filePath(held), redirection));
        QVERIFY(IsFileLocked(dir.filePath(held)));
        // IsFileLocked answers per file: a script beside the held one is not locked.
        QVERIFY(!IsFileLocked(dir.filePath(QStringLiteral("SMS Z.txt"))));
        QCOMPARE(ProviderScriptsInUse(m_folder), scriptsInUse);
        // Held through another name of the same file.
        QVERIFY(QFile::link(dir.filePath(held), m_root.filePath(QStringLiteral("link"))));
        QVERIFY(IsFileLocked(m_root.filePath(QStringLiteral("link"))));

        // After release, both the file and the folder read as free again.
        QVERIFY(holder.release());
        QVERIFY(!IsFileLocked(dir.filePath(held)));
        QVERIFY(!ProviderScriptsInUse(m_folder));
    }

    void notInUse()
    {
        // Nothing has created this script yet, so the first checks cover a missing file and,
        // below, a missing folder.
        const QString script = QDir(m_folder).filePath(QStringLiteral("SMS A.txt"));
        QVERIFY(!IsFileLocked(script));
        QVERIFY(!ProviderScriptsInUse(m_folder));
        QVERIFY(!ProviderScriptsInUse(m_root.filePath(QStringLiteral("no such folder"))));

        // This process's own open file is not someone else's.
        QFile own(script);
        // ReadWrite creates the script, so the following checks run on a real file held open only
        // by this test process.
        QVERIFY(own.open(QIODevice::ReadWrite));
        QVERIFY(!IsFileLocked(script));
        QVERIFY(!ProviderScriptsInUse(m_folder));
    }
};

QTEST_GUILESS_MAIN(TestProviderBundle)
#include "tst_provider_bundle.moc"
