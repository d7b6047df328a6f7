// The About dialog: what it shows, the update switches it changes in the settings, and the updates it starts
// by hand (through a stand-in update dialog that notes what it was asked and what the folder held then).

#include "common/settings.h"
#include "common/shell_utils.h"
#include "support/folder_files.h"
#include "support/test_home.h"
#include "ui/frm_about.h"
#include "ui/frm_provider.h"
#include "ui/message_box.h"
#include "updates/provider_bundle.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace {

// A name in the provider-script form, ending in " Logon Script.txt"; the provider update is
// expected to rename such a file to .old before its dialog runs.
const QString kScript = QStringLiteral("SMS Some Provider Logon Script.txt");

// Runner that opens no dialog. Each call appends the mode, the caller and the sorted file names in
// the folder at that moment, so a test sees what was set aside before the dialog would have
// opened. updateOpen always answers false.
class RecordingUpdates final : public UpdateDialogRunner
{
public:
    explicit RecordingUpdates(QString folder) : m_folder(std::move(folder)) {}
    void runUpdateDialog(UpdateState& state) override
    {
        modes.append(state.mode);
        callers.append(state.caller);
        filesSeen.append(QDir(m_folder).entryList(QDir::Files, QDir::Name));
    }
    bool updateOpen() const override { return false; }
    QList<UpdateMode> modes;
    QList<UpdateCaller> callers;
    QList<QStringList> filesSeen;

private:
    QString m_folder;
};

struct Fixture
{
    // Runs after every member, about included, has been built, so frmAbout meets these values only
    // when it reads settings later, not while it is constructed.
    Fixture()
    {
        settings.AutomaticUpdates = QStringLiteral("1");
        settings.UpdatesCheckInterval = QStringLiteral("1");
    }
    // Finds a named descendant of the dialog; tests dereference the result at once, so a renamed
    // widget crashes the test instead of failing it.
    template <typename T> T* child(const char* name) { return about.findChild<T*>(QLatin1String(name)); }

    QTemporaryDir folder;
    Settings settings;
    // Members are built in declaration order: folder and settings must come before updates and
    // about, which are given them.
    RecordingUpdates updates{folder.path()};
    frmAbout about{settings, updates, folder.path()};
};

} // namespace

class TestFrmAbout : public QObject
{
    Q_OBJECT

private slots:
    void showsVersionAndUser()
    {
        Fixture f;
        QCOMPARE(f.about.windowTitle(), QStringLiteral("About Quillmote"));
        QCOMPARE(f.child<QLabel>("Label1")->text(), QStringLiteral("Quillmote\u2122 Version %1.%2.%3")
                                                        .arg(QUILLMOTE_VERSION_MAJOR)
                                                        .arg(QUILLMOTE_VERSION_MINOR)
                                                        .arg(QUILLMOTE_VERSION_PATCH));
        // The formatter on fixed numbers, apart from the build's version macros used above.
        QCOMPARE(frmAbout::versionText(10, 0, 203), QStringLiteral("Quillmote\u2122 Version 10.0.203"));
        QCOMPARE(f.child<QLabel>("Label6")->text(), GetLogonUserName());
        QVERIFY(!GetLogonUserName().isEmpty());
        QVERIFY(f.child<QLineEdit>("Text1")->isReadOnly());
        // Read-only and disabled: the interval changes only through the arrow buttons.
        QVERIFY(!f.child<QLineEdit>("Text1")->isEnabled());
    }

    void updateSwitch_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("onSelected");
        QTest::addColumn<bool>("offSelected");
        QTest::newRow("on") << "1" << true << false;
        QTest::newRow("off") << "0" << false << true;
        // Only the values 1 and 0 check a radio button; any other number leaves both unchecked.
        QTest::newRow("neither") << "2" << false << false;
        QTest::newRow("unreadable") << "yes" << false << true; // its numeric value is 0
    }
    void updateSwitch()
    {
        QFETCH(QString, stored);
        QFETCH(bool, onSelected);
        QFETCH(bool, offSelected);
        Settings settings;
        settings.AutomaticUpdates = stored;
        settings.UpdatesCheckInterval = QStringLiteral("1");
        QTemporaryDir folder;
        RecordingUpdates updates(folder.path());
        frmAbout about(settings, updates, folder.path());
        auto* on = about.findChild<QRadioButton*>(QStringLiteral("Option1"));
        auto* off = about.findChild<QRadioButton*>(QStringLiteral("Option2"));
        QCOMPARE(on->isChecked(), onSelected);
        QCOMPARE(off->isChecked(), offSelected);
        // Building the dialog must not rewrite the stored value, whatever it is.
        QCOMPARE(settings.AutomaticUpdates, stored);

        off->click();
        QCOMPARE(settings.AutomaticUpdates, QStringLiteral("0"));
        // Each click writes the text "0" or "1"; the two buttons are exclusive, so checking on
        // unchecks off.
        on->click();
        QCOMPARE(settings.AutomaticUpdates, QStringLiteral("1"));
        QVERIFY(!off->isChecked());
    }

    void intervalArrows_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("up");
        QTest::addColumn<QString>("shown");
        // The arrows keep the interval within 1 to 31: at a bound the pressed arrow changes
        // nothing, a stored 40 can only go down, and an unreadable text goes up to 1.
        QTest::newRow("31 up stays") << "31" << true << "31";
        QTest::newRow("31 down") << "31" << false << "30";
        QTest::newRow("1 down stays") << "1" << false << "1";
        QTest::newRow("1 up") << "1" << true << "2";
        QTest::newRow("out of range above, down") << "40" << false << "39";
        QTest::newRow("out of range above, up stays") << "40" << true << "40";
        QTest::newRow("unreadable, up") << "weekly" << true << "1";
    }
    void intervalArrows()
    {
        QFETCH(QString, stored);
        QFETCH(bool, up);
        QFETCH(QString, shown);
        Settings settings;
        settings.UpdatesCheckInterval = stored;
        QTemporaryDir folder;
        RecordingUpdates updates(folder.path());
        frmAbout about(settings, updates, folder.path());
        auto* text = about.findChild<QLineEdit*>(QStringLiteral("Text1"));
        // The box shows the stored text as it is, even 40 or weekly.
        QCOMPARE(text->text(), stored);
        about.findChild<QToolButton*>(up ? QStringLiteral("UpDown1Up") : QStringLiteral("UpDown1Down"))
            ->click();
        QCOMPARE(text->text(), shown);
        // The setting follows the arrows, and only when they change something.
        QCOMPARE(settings.UpdatesCheckInterval, shown);
    }

    void updateProviders_setsScriptsAsideFirst()
    {
        Fixture f;
        // Command3 is the provider update: by the time the runner is called the script has become
        // .old, as filesSeen's first entry shows.
        writeFileBytes(f.folder.path() + u'/' + kScript, "[Provider]\r\n");
        f.child<QPushButton>("Command3")->click();
        QCOMPARE(f.updates.modes, QList<UpdateMode>{UpdateMode::Providers});
        QCOMPARE(f.updates.callers, QList<UpdateCaller>{UpdateCaller::Interactive});
        QCOMPARE(f.updates.filesSeen.first(),
                 QStringList{QStringLiteral("SMS Some Provider Logon Script.old")});
    }

    void updateProviders_withoutScripts_goesStraightToTheDialog()
    {
        Fixture f;
        f.child<QPushButton>("Command3")->click();
        QCOMPARE(f.updates.modes, QList<UpdateMode>{UpdateMode::Providers});
        // With nothing to set aside, the runner is still called and sees an empty folder.
        QCOMPARE(f.updates.filesSeen.first(), QStringList());
    }

    void updateProviders_scriptOpenElsewhere_doesNothing()
    {
        Fixture f;
        const QString script = f.folder.path() + u'/' + kScript;
        writeFileBytes(script, "[Provider]\r\n");
        QProcess editor;
        // The shell opens the script read-write on descriptor 3, prints ready and blocks on read
        // until its input is closed, so the file stays open while Command3 is clicked.
        editor.start(QStringLiteral("sh"),
                     {QStringLiteral("-c"), QStringLiteral("exec 3<>\"$0\"; echo ready; read x"), script});
        QVERIFY(editor.waitForReadyRead(10000));
        f.child<QPushButton>("Command3")->click();
        // Closing the shell's input ends its read, so it exits and lets go of the file.
        editor.closeWriteChannel();
        editor.waitForFinished(5000);
        // With the script held open, no update starts and the script keeps its .txt name.
        QVERIFY(f.updates.modes.isEmpty());
        QCOMPARE(QDir(f.folder.path()).entryList(QDir::Files), QStringList{kScript});
    }

    void updateTemplates_setsTemplatesAsideFirst()
    {
        Fixture f;
        writeFileBytes(f.folder.path() + u'/' + kScript, "[Provider]\r\n");
        writeFileBytes(f.folder.path() + u'/' + QString::fromUtf16(kTemplatesName), "a\tb\r\n");
        f.child<QPushButton>("Command4")->click();
        QCOMPARE(f.updates.modes, QList<UpdateMode>{UpdateMode::Templates});
        QCOMPARE(f.updates.callers, QList<UpdateCaller>{UpdateCaller::Interactive});
        // The templates file becomes .old but the provider script keeps its name; entryList sorts
        // by name, so the .old file comes first.
        QCOMPARE(f.updates.filesSeen.first(), (QStringList{QStringLiteral("QuillmoteTemplates.old"), kScript}));
    }

    void keysClose_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("Esc") << int(Qt::Key_Escape);
    }
    void keysClose()
    {
        QFETCH(int, key);
        Fixture f;
        f.about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.about));
        // Return and Escape each close the dialog; neither starts an update.
        QTest::keyClick(&f.about, Qt::Key(key));
        QVERIFY(!f.about.isVisible());
        QVERIFY(f.updates.modes.isEmpty());
    }

    void links_openWebSiteAndMail()
    {
        const TestHome home;
        QTemporaryDir bin;
        const QString log = bin.path() + QStringLiteral("/opened.txt");
        QFile opener(bin.path() + QStringLiteral("/xdg-open"));
        QVERIFY(opener.open(QIODevice::WriteOnly));
        // A script named xdg-open, put first on PATH below, appends its first argument as one line
        // to opened.txt.
        opener.write("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + QFile::encodeName(log) + "'\n");
        opener.close();
        opener.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        const QByteArray oldPath = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(bin.path()) + ':' + oldPath);

        // A refused link shows a box; it must not wait for a click here.
        MessageBox::reset();
        // An Ok answer is queued so that a box, if one were shown, returns at once; takeShown
        // being empty then proves no link was refused.
        MessageBox::setNextAnswer(MsgAnswer::Ok);
        Fixture f;
        auto* site = f.child<ProviderLink>("Label40");
        auto* mail = f.child<ProviderLink>("Label3");
        QTest::mouseClick(site, Qt::LeftButton);
        QTest::mouseClick(mail, Qt::LeftButton);
        // PATH is put back right after the clicks, so later tests find the usual programs.
        qputenv("PATH", oldPath);
        QVERIFY(MessageBox::takeShown().isEmpty());
        MessageBox::reset();
        QFile opened(log);
        QVERIFY(opened.open(QIODevice::ReadOnly));
        // The site address is opened as shown; the mail address is opened with mailto: in front.
        QCOMPARE(opened.readAll(), QByteArray(QUILLMOTE_WEB_SITE "\nmailto:" QUILLMOTE_SUPPORT_EMAIL "\n"));
        QCOMPARE(site->text(), QStringLiteral(QUILLMOTE_WEB_SITE));
        QCOMPARE(mail->text(), QStringLiteral(QUILLMOTE_SUPPORT_EMAIL));
    }
};

QTEST_MAIN(TestFrmAbout)
#include "tst_frm_about.moc"
