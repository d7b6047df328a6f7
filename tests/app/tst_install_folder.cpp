/*
 * Checks the per-user install folder. Its location follows the QUILLMOTE_HOME environment
 * variable, and provideInstallFolder creates it, fills it from a folder of shipped files and
 * tightens the permissions of what is already there. Each test lays out files under a TestHome,
 * calls provideInstallFolder, then inspects the contents and permission bits. The write helper
 * creates parent folders on demand. The read helper turns an absent file into a visible marker.
 */
#include "common/install_paths.h"
#include "model/selections_file.h"
#include "support/test_home.h"

#include <QFile>
#include <QTest>

class TestInstallFolder : public QObject
{
    Q_OBJECT

private:
    static void write(const QString& path, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    // Returns a marker text for an absent or unopenable file, so a missing copy shows up plainly
    // in a comparison failure instead of looking like an empty file.
    static QByteArray read(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

private slots:
    void missingFolder_isMade_andShippedFilesCopiedWithoutOverwriting()
    {
        TestHome home;
        const QString nested = home.path() + "/not/yet/there";
        // installFolder and installPath follow the variable as given even though the nested folder
        // does not exist yet; nothing on disk is needed before provideInstallFolder.
        qputenv("QUILLMOTE_HOME", QFile::encodeName(nested));
        QCOMPARE(installFolder(), nested);
        QCOMPARE(installPath("QuillmoteSelections.txt"), nested + "/QuillmoteSelections.txt");

        const QString shipped = home.path() + "/shipped";
        write(shipped + "/QuillmoteTemplates.txt", "shipped templates");
        write(shipped + "/SMS Example Logon Script.txt", "shipped script");
        write(shipped + "/help/index.html", "shipped help");
        // This templates file already in the target stands for the user's own edits. The copy
        // below must skip it while still filling in the other shipped files, including those in
        // the help subfolder.
        write(nested + "/QuillmoteTemplates.txt", "the user's own templates");

        QVERIFY(provideInstallFolder(shipped));
        QCOMPARE(read(nested + "/QuillmoteTemplates.txt"), "the user's own templates");
        QCOMPARE(read(nested + "/SMS Example Logon Script.txt"), "shipped script");
        QCOMPARE(read(nested + "/help/index.html"), "shipped help");
        // The copied help page must be writable in its new place.
        QVERIFY(QFileInfo(nested + "/help/index.html").isWritable());
        // Nothing shipped at all: the folder is still made.
        qputenv("QUILLMOTE_HOME", QFile::encodeName(home.path() + "/second"));
        // The call must report success even with nothing to copy.
        QVERIFY(provideInstallFolder(QString()));
        QVERIFY(QFileInfo(home.path() + "/second").isDir());
    }

    // An older copy left the folder and its files readable by everyone; the next start closes them.
    void oldInstallOpenToOthers_isMadePrivate()
    {
        TestHome home;
        const QString folder = installFolder();
        write(folder + "/QuillmoteSelections.txt", "0\r\n");
        write(folder + "/HTMLDownloaded.txt", "<html>");
        write(folder + "/help/index.html", "help");
        write(folder + "/Farcaller", "#!/bin/sh\n");
        write(home.path() + "/elsewhere.txt", "not ours to change");
        const auto open =
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
        const auto openFolder = open | QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;
        for (const char* file : {"/QuillmoteSelections.txt", "/HTMLDownloaded.txt", "/help/index.html"})
            QVERIFY(QFile::setPermissions(folder + file, open));
        QVERIFY(QFile::setPermissions(folder + "/Farcaller", openFolder));
        QVERIFY(QFile::setPermissions(home.path() + "/elsewhere.txt", open));
        // The link inside the folder points at a file outside it. Tightening must not follow the
        // link, so the target keeps its open mode.
        QVERIFY(QFile::link(home.path() + "/elsewhere.txt", folder + "/link.txt"));
        QVERIFY(QFile::setPermissions(folder, openFolder));
        QVERIFY(QFile::setPermissions(folder + "/help", openFolder));

        QVERIFY(provideInstallFolder(QString()));
        // The mask 0x7077 keeps Qt's owner, group and other permission bits and drops the user
        // bits, which Qt derives from the running process.
        const auto mode = [](const QString& path) {
            return QFileInfo(path).permissions() & QFileDevice::Permissions(0x7077);
        };
        const auto privateFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
        const auto privateFolder = privateFile | QFileDevice::ExeOwner;
        QCOMPARE(mode(folder), QFileDevice::Permissions(privateFolder));
        QCOMPARE(mode(folder + "/help"), QFileDevice::Permissions(privateFolder));
        QCOMPARE(mode(folder + "/QuillmoteSelections.txt"), QFileDevice::Permissions(privateFile));
        QCOMPARE(mode(folder + "/HTMLDownloaded.txt"), QFileDevice::Permissions(privateFile));
        QCOMPARE(mode(folder + "/help/index.html"), QFileDevice::Permissions(privateFile));
        QCOMPARE(mode(folder + "/Farcaller"),
                 QFileDevice::Permissions(privateFolder)); // the add-on stays a program
        QCOMPARE(mode(home.path() + "/elsewhere.txt"),
                 QFileDevice::Permissions(open)); // reached through a link only

        // What the program writes from now on is made private from the start.
        QVERIFY(QFile::remove(folder + "/QuillmoteSelections.txt"));
        // After the old file is removed, a fresh write through SaveWebsiteLinks must create it
        // owner-only with no later tightening pass.
        QVERIFY(SaveWebsiteLinks({}, 0, folder + "/QuillmoteSelections.txt"));
        QCOMPARE(mode(folder + "/QuillmoteSelections.txt"), QFileDevice::Permissions(privateFile));
    }
};

QTEST_GUILESS_MAIN(TestInstallFolder)
#include "tst_install_folder.moc"
