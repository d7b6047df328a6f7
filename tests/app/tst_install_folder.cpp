#include "app/install_paths.h"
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
        qputenv("QUILLMOTE_HOME", QFile::encodeName(nested));
        QCOMPARE(installFolder(), nested);
        QCOMPARE(installPath("QuillmoteSelections.txt"), nested + "/QuillmoteSelections.txt");

        const QString shipped = home.path() + "/shipped";
        write(shipped + "/QuillmoteTemplates.txt", "shipped templates");
        write(shipped + "/SMS Example Logon Script.txt", "shipped script");
        write(shipped + "/help/index.html", "shipped help");
        write(nested + "/QuillmoteTemplates.txt", "the user's own templates");

        QVERIFY(provideInstallFolder(shipped));
        QCOMPARE(read(nested + "/QuillmoteTemplates.txt"), "the user's own templates");
        QCOMPARE(read(nested + "/SMS Example Logon Script.txt"), "shipped script");
        QCOMPARE(read(nested + "/help/index.html"), "shipped help");
        QVERIFY(QFileInfo(nested + "/help/index.html").isWritable());
        // Nothing shipped at all: the folder is still made.
        qputenv("QUILLMOTE_HOME", QFile::encodeName(home.path() + "/second"));
        QVERIFY(provideInstallFolder(QString()));
        QVERIFY(QFileInfo(home.path() + "/second").isDir());
    }
};

QTEST_GUILESS_MAIN(TestInstallFolder)
#include "tst_install_folder.moc"
