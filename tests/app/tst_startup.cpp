/*
 * Tests how the program recognises a copy that is already running, both from window captions in
 * this process and from a held lock file, and runs the built binary end to end under X11. The
 * end-to-end tests start the binary with QProcess, wait for its windows by exact title through
 * FindWindowByPattern, and act as a user through X11Client by closing windows and pressing Return.
 * Each test builds a TestHome and checks the files under its config, install and runtime
 * directories: which are written, which are left untouched and which are removed. Tests that need
 * a display are skipped when native windows cannot be listed.
 */
#include "platform/native_windows.h"
#include "program/startup.h"
#include "ui/message_box.h"
#include "ui/window_utils.h"
#ifdef FAKE_BROWSER_PATH
#include "support/fake_browser_process.h"
#endif
#include "support/test_home.h"
#include "support/x11_client.h"

#include <QApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QSettings>
#include <QTest>

namespace {

// The exact title of the main window; tests wait for it to know that startup has finished, and
// assert its absence when startup must stop earlier.
const QString kMainCaption = QStringLiteral("Quillmote (Double click entry to change settings)");

QString programPath()
{
    // When the variable is unset, the path becomes /quillmote at the filesystem root.
    return qEnvironmentVariable("QUILLMOTE_BIN_DIR") + QStringLiteral("/quillmote");
}

// The window of another process with exactly this title, once it appears.
quintptr waitForWindow(const QString& title, int ms = 20000)
{
    // Polls until a window with a non-zero native id matches, or until ms runs out, and returns 0
    // on timeout. The title is passed as the pattern, so a title without * has to match in full.
    quintptr id = 0;
    (void)QTest::qWaitFor(
        [&] {
            const FoundWindow found = FindWindowByPattern(nullptr, title, QStringLiteral("*"));
            id = found.nativeId;
            return id != 0;
        },
        ms);
    return id;
}

// Closes the program's main window the way a person does: the close box, then Yes to the exit question.
// A busy machine may map the question late, so Return is pressed until the program has gone.
bool closeAndConfirm(X11Client& user, quintptr mainWindow, QProcess& program)
{
    // Each pass presses Return on any window titled exactly 'Exiting Application', then waits up
    // to 300 ms for the exit, so the 30-second deadline allows about a hundred passes before the
    // function returns false.
    user.requestClose(mainWindow);
    QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired()) {
        if (const FoundWindow question =
                FindWindowByPattern(nullptr, QStringLiteral("Exiting Application"), QStringLiteral("*")))
            user.pressReturn(question.nativeId);
        if (program.waitForFinished(300))
            return true;
    }
    return false;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    // Missing parent folders are created first; a file that cannot be opened is simply not
    // written.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

// A user who has been through the setup wizard before: the program goes straight to its main window.
void skipWizard(const TestHome& home)
{
    // Written before the program starts, so the program reads it when it begins.
    writeFile(home.configDir() + "/Quillmote.ini", "[Configuration]\nShowWizard=1\n");
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    // Gives an empty result when the file cannot be opened, so a missing file compares equal to an
    // empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    // A copy counts as running if a caption is the main caption or shows the Monitoring, Stopped,
    // Retrieving or Forwarding state, even inside a longer title; Starting, Refresh and lower-case
    // text do not count.
    void runningCopy_foundByCaption_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("found");
        QTest::newRow("normal caption") << kMainCaption << true;
        QTest::newRow("monitoring with dots") << "Status: Monitoring....." << true;
        QTest::newRow("stopped, inside a longer title") << "News - Status: Stopped - Browser" << true;
        QTest::newRow("retrieving") << "Status: Retrieving" << true;
        QTest::newRow("forwarding") << "Status: Forwarding" << true;
        QTest::newRow("starting does not count") << "Status: Starting" << false;
        QTest::newRow("refresh does not count") << "Status: Refresh" << false;
        QTest::newRow("lower case does not count") << "status: stopped" << false;
    }
    void runningCopy_foundByCaption()
    {
        QFETCH(QString, title);
        QFETCH(bool, found);
        // The widget is never shown, so runningCopyFound has to see hidden top-level windows. It
        // is destroyed when the row ends, so it cannot affect the next row.
        QWidget hidden;
        hidden.setWindowTitle(title);
        QCOMPARE(runningCopyFound(), found);
    }

    void refusal_showsTheWarningExactly()
    {
        TestHome home;
        QWidget other;
        other.setWindowTitle("Status: Stopped");
        MessageBox::reset();
        MessageBox::setNextAnswer(MsgAnswer::Ok);
        // Return value 1 means the start was refused; exactly one box must have been shown, and no
        // settings file may exist afterwards.
        QCOMPARE(runQuillmote(*qApp), 1);
        const auto shown = MessageBox::takeShown();
        QCOMPARE(shown.size(), 1);
        // The text holds a carriage return between 'already' and 'running', and it must match byte
        // for byte.
        QCOMPARE(shown[0].text,
                 QString("Warning: A copy of Quillmote is already\rrunning shut it down first then try "
                         "again."));
        QCOMPARE(shown[0].title, "Warning");
        QCOMPARE(shown[0].icon, MsgIcon::Exclamation);
        QVERIFY(!QFile::exists(home.configDir() + "/Quillmote.ini"));
    }

    void refusal_byTheLock_whenNoWindowTells()
    {
        TestHome home;
        QDir().mkpath(home.runtimeDir() + "/quillmote");
        QLockFile held(home.runtimeDir() + "/quillmote/instance.lock");
        // tryLock(0) takes the lock without waiting, and held keeps it until the test ends, so the
        // program finds the lock taken.
        QVERIFY(held.tryLock(0));
        // The copy that runs may be in the middle of a save: its temporary file stays.
        const QString saving = home.installDir() + "/QuillmoteSelections.txt.SaViNg";
        writeFile(saving, "0\r\n");
        MessageBox::reset();
        MessageBox::setNextAnswer(MsgAnswer::Ok);
        QCOMPARE(runQuillmote(*qApp), 1);
        QCOMPARE(MessageBox::takeShown().size(), 1);
        QVERIFY(!QFile::exists(home.configDir() + "/Quillmote.ini"));
        // A refused start must remove nothing that the other copy owns.
        QVERIFY(QFile::exists(saving));
    }

    // When the flag is false, the second copy gets its own XDG_RUNTIME_DIR, so it cannot see the
    // first copy's lock.
    void secondStart_refused_data()
    {
        QTest::addColumn<bool>("sharedRuntimeFolder");
        QTest::newRow("same user") << true;
        // With the lock out of reach only the caption can tell.
        QTest::newRow("caption alone") << false;
    }
    void secondStart_refused()
    {
        QFETCH(bool, sharedRuntimeFolder);
        if (!platform::canListNativeWindows())
            QSKIP("no X11 display");
        TestHome home;
        // The seeded ini skips the wizard and carries a user name, so the final check can show
        // whether the first copy wrote back what it read.
        const QString ini = home.configDir() + "/Quillmote.ini";
        QDir().mkpath(home.configDir());
        QFile seed(ini);
        QVERIFY(seed.open(QIODevice::WriteOnly));
        seed.write("[Configuration]\nShowWizard=1\nUserName=first\n");
        seed.close();

        QProcess first;
        first.setProgram(programPath());
        first.setProcessChannelMode(QProcess::ForwardedChannels);
        first.start();
        QVERIFY(first.waitForStarted());
        const quintptr mainWindow = waitForWindow(kMainCaption);
        QVERIFY(mainWindow);
        // Both the contents and the modification time are recorded, so the test can show the
        // refused copy neither rewrote nor touched the file.
        const QByteArray before = fileBytes(ini);
        const QDateTime modified = QFileInfo(ini).lastModified();

        QProcess second;
        second.setProgram(programPath());
        second.setProcessChannelMode(QProcess::ForwardedChannels);
        if (!sharedRuntimeFolder) {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            // The folder must exist before the second copy starts, because it is used as that
            // copy's runtime directory.
            QDir().mkpath(home.path() + "/runtime2");
            env.insert("XDG_RUNTIME_DIR", home.path() + "/runtime2");
            second.setProcessEnvironment(env);
        }
        second.start();
        QVERIFY(second.waitForStarted());
        const quintptr warning = waitForWindow("Warning");
        QVERIFY2(warning, "the second copy showed no warning");
        // The second copy is still running while its warning is open, because it waits for the
        // answer before it exits.
        QVERIFY(second.state() == QProcess::Running);
        X11Client user;
        user.requestClose(warning);
        QVERIFY(second.waitForFinished(20000));
        QCOMPARE(second.exitCode(), 1);
        QCOMPARE(fileBytes(ini), before);
        QCOMPARE(QFileInfo(ini).lastModified(), modified);

        // The first copy runs on; closing it asks first, then writes every setting, privately.
        QCOMPARE(first.state(), QProcess::Running);
        QVERIFY(closeAndConfirm(user, mainWindow, first));
        QCOMPARE(first.exitCode(), 0);
        QSettings written(ini, QSettings::IniFormat);
        QCOMPARE(written.value("Configuration/UserName").toString(), "first");
        // The seed had no HttpAuthPassword key, so finding it proves that exit writes every
        // setting.
        QVERIFY(written.contains("Configuration/HttpAuthPassword"));
        // The mask covers the group and other read, write and execute flags of
        // QFileDevice::Permissions, so none of them may be set.
        QCOMPARE(QFileInfo(ini).permissions() & 0x0077, QFileDevice::Permissions());
    }

    void freshCaptureCancelled_endsTheProgram_withNothingLeftBehind()
    {
#ifndef FAKE_BROWSER_PATH
        QSKIP("no stand-in browser without XTest");
#else
        if (!platform::canListNativeWindows())
            QSKIP("no X11 display");
        TestHome home;
        // The focused window claims the Chromium instance and class and offers 'Latest news' as
        // highlighted text, which makes the starting program open Retrieval Settings.
        FakeBrowser browser({"--instance", "chromium", "--class", "Chromium", "--title",
                             "River news - Chromium", "--text", "Latest news", "--source-url",
                             "http://127.0.0.1:9/news"});
        QVERIFY(browser.waitUntilFocused());

        QProcess program;
        program.setProgram(programPath());
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start();
        QVERIFY(program.waitForStarted());
        const quintptr dialog = waitForWindow("Retrieval Settings");
        QVERIFY2(dialog, "the highlighted text opened no Retrieval Settings dialog");
        // At this point the dialog is open but the main window must not exist yet.
        QVERIFY(!FindWindowByPattern(nullptr, kMainCaption, "*"));

        // The close box is the dialog's Cancel: the program ends without a main window or a written file.
        X11Client user;
        user.requestClose(dialog);
        QVERIFY(program.waitForFinished(20000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        QVERIFY(!FindWindowByPattern(nullptr, kMainCaption, "*"));
        // Cancelling must leave neither the selections file nor the settings file behind.
        QVERIFY(!QFile::exists(home.installDir() + "/QuillmoteSelections.txt"));
        QVERIFY(!QFile::exists(home.configDir() + "/Quillmote.ini"));
#endif
    }

    // Saves killed midway left their temporary files; the start clears them, and nothing else.
    void start_removesLeftoversOfInterruptedSaves()
    {
        if (!platform::canListNativeWindows())
            QSKIP("no X11 display");
        TestHome home;
        skipWizard(home);
        const QString selections = home.installDir() + "/QuillmoteSelections.txt";
        // The leftovers are the selections file and the settings file with an extra suffix. The
        // kept files are a .bak and the same suffix on a different base file, so the cleanup must
        // depend on both the base name and the suffix.
        const QStringList leftovers = {selections + ".kIlLeD", home.configDir() + "/Quillmote.ini.hAlFwR"};
        const QStringList kept = {selections + ".bak", home.installDir() + "/QuillmoteTemplates.txt.kIlLeD"};
        for (const QString& path : leftovers + kept)
            writeFile(path, "0\r\nhalf a rec");

        QProcess program;
        program.setProgram(programPath());
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start();
        QVERIFY(program.waitForStarted());
        const quintptr mainWindow = waitForWindow(kMainCaption);
        QVERIFY2(mainWindow, "the program did not start");
        // Checked only once the main window is up, by which time the startup cleanup has had its
        // turn.
        for (const QString& path : leftovers)
            QVERIFY2(!QFile::exists(path), qPrintable(path));
        for (const QString& path : kept)
            QVERIFY2(QFile::exists(path), qPrintable(path));
        X11Client user;
        QVERIFY(closeAndConfirm(user, mainWindow, program));
        QCOMPARE(program.exitCode(), 0);
    }

    void start_notBlockedByStatusStarting()
    {
        if (!platform::canListNativeWindows())
            QSKIP("no X11 display");
        TestHome home;
        skipWizard(home);
        X11Client other;
        // The window belongs to another client and carries the Starting state, which must not
        // count as a running copy; true makes it visible.
        const X11Client::XWindow starting = other.createWindow("Quillmote - Status: Starting", true);

        QProcess program;
        program.setProgram(programPath());
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start();
        QVERIFY(program.waitForStarted());
        const quintptr mainWindow = waitForWindow(kMainCaption);
        QVERIFY2(mainWindow, "the program did not start");
        // No refusal warning may appear.
        QVERIFY(!FindWindowByPattern(nullptr, "Warning", "*"));
        // The client that owns the Starting window also plays the user here.
        QVERIFY(closeAndConfirm(other, mainWindow, program));
        QCOMPARE(program.exitCode(), 0);
        other.destroy(starting);
    }

    // A clean user account: the setup wizard opens over the main window; closed, it leaves the program
    // running, and the exit writes the settings with the wizard still to come next time.
    void firstStart_opensTheSetupWizard()
    {
        if (!platform::canListNativeWindows())
            QSKIP("no X11 display");
        TestHome home;
        QProcess program;
        program.setProgram(programPath());
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start();
        QVERIFY(program.waitForStarted());
        // The wizard opens at its first step, and the main window has to exist under it as well.
        const quintptr wizard = waitForWindow("Setup Wizard Step 1 of 7");
        QVERIFY2(wizard, "no setup wizard on a first start");
        const quintptr mainWindow = waitForWindow(kMainCaption);
        QVERIFY(mainWindow);
        X11Client user;
        user.requestClose(wizard);
        // Waits until every window whose title starts with 'Setup Wizard' is gone, not only step
        // 1.
        QVERIFY(QTest::qWaitFor([] { return !FindWindowByPattern(nullptr, "Setup Wizard*", "*"); }, 20000));
        QCOMPARE(program.state(), QProcess::Running);
        QVERIFY(closeAndConfirm(user, mainWindow, program));
        QCOMPARE(program.exitCode(), 0);
        QSettings written(home.configDir() + "/Quillmote.ini", QSettings::IniFormat);
        // Stored as the string "0", because the program has to show the wizard again on the next
        // start.
        QCOMPARE(written.value("Configuration/ShowWizard").toString(), "0");
    }
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
