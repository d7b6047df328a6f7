// The update download dialog against tests/servers/update_server.py.

#include "common/run_state.h"
#include "common/settings.h"
#include "common/window_interfaces.h"
#include "model/date_text.h"
#include "support/fixed_clock.h"
#include "support/folder_files.h"
#include "support/recording_messages.h"
#include "support/unreachable_address.h"
#include "support/update_server.h"
#include "ui/frm_http_upload_download.h"
#include "updates/provider_bundle.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

using Files = FolderFiles;
using Dialog = frmHttpUploadDownload;
using End = frmHttpUploadDownload::AttemptEnd;

// The line that opens one script in a bundle: the script's file name and CR LF. The split names
// each script after this line and writes the lines below it into that file.
QByteArray scriptHeader(const QString& name)
{
    return "SMS " + name.toUtf8() + " Logon Script.txt\r\n";
}

QString scriptFile(const QString& name)
{
    // The file name the split writes for `name`: scriptHeader without its CR LF.
    return QStringLiteral("SMS ") + name + QStringLiteral(" Logon Script.txt");
}

// A bundle of one script, exactly `size` bytes long, every line ended by CR LF.
QByteArray bundleOfSize(int size)
{
    // After the 28-byte header and the 12-byte [Provider] line, the rest is filled with 64-byte
    // lines (62 letters and CR LF) and one last line of z's. For 4040: rest is 4000, and 62 full
    // lines make 3968 bytes. The last line is 30 z's plus CR LF, so 40 + 3968 + 32 = 4040. Below
    // 42 the result comes out longer than asked.
    QByteArray bundle = scriptHeader(QStringLiteral("Sized")) + "[Provider]\r\n";
    const int rest = size - int(bundle.size());
    const int fullLines = (rest - 2) / 64;
    for (int i = 0; i < fullLines; ++i)
        bundle += QByteArray(62, char('a' + i % 26)) + "\r\n";
    bundle += QByteArray(rest - 64 * fullLines - 2, 'z') + "\r\n";
    return bundle;
}

// The scripts and the bundle an earlier update left; the bundle is longer than any the tests download.
const Files kOldFiles{{"SMS Old One Logon Script.txt", "[Provider]\r\nold one\r\n"},
                      {"SMS Old Two Logon Script.txt", "[Provider]\r\nold two\r\n"},
                      {"providers.txt", QByteArray(9000, 'o')}};

// Three scripts in one body; the split should turn it into kNewScripts, each file holding the
// lines after its header.
const QByteArray kNewBundle = scriptHeader(QStringLiteral("New One")) + "[Provider]\r\nnew one\r\n" +
                              scriptHeader(QStringLiteral("New Two")) + "[Provider]\r\nnew two\r\n" +
                              scriptHeader(QStringLiteral("New Three")) + "[Provider]\r\nnew three\r\n";

const Files kNewScripts{{"SMS New One Logon Script.txt", "[Provider]\r\nnew one\r\n"},
                        {"SMS New Two Logon Script.txt", "[Provider]\r\nnew two\r\n"},
                        {"SMS New Three Logon Script.txt", "[Provider]\r\nnew three\r\n"}};

Files withBackupNames(const Files& scripts)
{
    Files renamed;
    for (auto it = scripts.begin(); it != scripts.end(); ++it) {
        QString name = it.key();
        // Script names swap their last three letters, txt, for old; providers.txt keeps its name,
        // as the backup leaves it.
        if (name.startsWith(u"SMS "))
            name = name.chopped(3) + QStringLiteral("old");
        renamed.insert(name, it.value());
    }
    return renamed;
}

// An https address on 127.0.0.1 where nothing listens.
QByteArray nobodyListening()
{
    const QString plain = unreachableAddress(); // "http://127.0.0.1:<port>/"
    return "https" + plain.mid(4).chopped(1).toUtf8();
}

QString basic(const QString& user, const QString& password)
{
    // The HTTP Basic header value, Basic followed by the Base64 of user:password in UTF-8, as the
    // server's request log records it.
    return QStringLiteral("Basic ") + QString::fromLatin1((user + u':' + password).toUtf8().toBase64());
}

} // namespace

class TestFrmHttpUploadDownload : public QObject
{
    Q_OBJECT

private:
    QString folder() const { return m_install->path(); }

    void serve(const QString& name, const QByteArray& bytes)
    {
        // Files in the server's folder are fetched under /download/<name>, as the request log
        // checked later shows.
        writeFolderFiles(m_server.folder(), {{name, bytes}});
    }

    // What a provider update's caller does before it opens the dialog.
    void prepareProviderUpdate()
    {
        // The old scripts and an old, longer bundle; the backup then renames the scripts to .old
        // and leaves providers.txt as it is.
        writeFolderFiles(folder(), kOldFiles);
        BackupProviderScripts(folder());
    }

    std::unique_ptr<Dialog> makeDialog(UpdateMode mode, UpdateCaller caller)
    {
        // Each dialog starts from a fresh state with fileSaved false. The dialog writes its
        // results into m_state, m_settings and m_run, which the tests read afterwards, so these
        // members must outlive it.
        m_state = UpdateState{mode, caller, false};
        return std::make_unique<Dialog>(m_state, m_settings, m_clock, m_run, folder(), &m_messages);
    }

    // Shows the dialog and waits until its attempt has ended (the transfer starts by itself).
    End attempt(Dialog& dialog)
    {
        // The spy is set up before show, since the transfer starts by itself and an end signalled
        // early would otherwise be missed. After 120 seconds without the signal the result is
        // End::None.
        QSignalSpy ended(&dialog, &Dialog::attemptEnded);
        dialog.show();
        if (!ended.wait(120000))
            return End::None;
        return dialog.attemptEnd();
    }

    // The buttons after an attempt that did not complete: only Cancel is left.
    static void onlyCancelLeft(const Dialog& dialog)
    {
        // Command8 is Ok, Command7 Cancel and Command9 Abort, as their texts at load show.
        QVERIFY(!dialog.Command8()->isEnabled());
        QVERIFY(dialog.Command7()->isEnabled());
        QVERIFY(!dialog.Command9()->isEnabled());
    }

    // One server for the whole run, started once; init puts its files, delivery, login and status
    // back before each test.
    UpdateServer m_server;
    std::unique_ptr<QTemporaryDir> m_install;
    UpdateState m_state;
    Settings m_settings;
    // A fixed time, so LastUpdate can be compared with the text of that same moment.
    FixedClock m_clock{QDateTime(QDate(2024, 5, 17), QTime(14, 30, 5))};
    RunState m_run;
    RecordingMessages m_messages;

private slots:
    void initTestCase()
    {
        const QString error = m_server.start();
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    void init()
    {
        m_install = std::make_unique<QTemporaryDir>();
        QVERIFY(m_install->isValid());
        m_settings = Settings{};
        // These values show whether the dialog wrote LastUpdate and UpdateFailed: they stay
        // "earlier" and "-" if it did not.
        m_settings.LastUpdate = QStringLiteral("earlier");
        m_settings.UpdateFailed = QStringLiteral("-");
        m_run = RunState{};
        // Set as a caller would before opening the dialog; the tests check that each ending clears
        // it.
        m_run.UpdateInProgress = true;
        m_messages.shown.clear();
        // Files served by an earlier test are removed; the commands then restore plain delivery,
        // no login and status 200.
        for (const QString& name : QDir(m_server.folder()).entryList(QDir::Files))
            QFile::remove(m_server.folder() + u'/' + name);
        QVERIFY(m_server.command(QStringLiteral("delivery normal")));
        QVERIFY(m_server.command(QStringLiteral("login none")));
        QVERIFY(m_server.command(QStringLiteral("status 200")));
        // These variables point the dialog at the server and at its certificate; failure rows
        // change them after init.
        qputenv(kUpdateServerVariable, m_server.base().toUtf8());
        qputenv(kUpdateCaFileVariable, QFile::encodeName(m_server.certificate()));
        // Drops the requests of earlier tests, so a later takeRequests returns only this test's.
        m_server.takeRequests();
    }

    void controls_atLoad()
    {
        const auto dialog = makeDialog(UpdateMode::Providers, UpdateCaller::Interactive);
        QCOMPARE(dialog->objectName(), QStringLiteral("frmHttpUploadDownload"));
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Update..."));
        QCOMPARE(dialog->Label8()->text(), QStringLiteral("Connection status: disconnected"));
        QCOMPARE(dialog->Label1()->text(), QStringLiteral("File selection: unknown"));
        QCOMPARE(dialog->Label2()->text(), QStringLiteral("Estimated Time Left:"));
        QCOMPARE(dialog->Label5()->text(), QStringLiteral("0 sec (0.0 KB of 0 KB copied)"));
        QCOMPARE(dialog->Label3()->text(), QStringLiteral("Download from:"));
        QCOMPARE(dialog->Label6()->text(), m_server.base() + QStringLiteral("/download"));
        QCOMPARE(dialog->Label4()->text(), QStringLiteral("Transfer Rate:"));
        QCOMPARE(dialog->Label7()->text(), QStringLiteral("0.0 KB/Sec"));
        QCOMPARE(dialog->Check1()->text(), QStringLiteral("Close this dialog box when download completes"));
        QVERIFY(!dialog->Check1()->isChecked());
        QCOMPARE(dialog->Command8()->text(), QStringLiteral("Ok"));
        QCOMPARE(dialog->Command7()->text(), QStringLiteral("Cancel"));
        QCOMPARE(dialog->Command9()->text(), QStringLiteral("&Abort"));
        QVERIFY(dialog->Picture1()->isHidden());
        QVERIFY(!dialog->Animation1()->isHidden());
        for (const char* name :
             {"Label1", "Label2", "Label3", "Label4", "Label5", "Label6", "Label7", "Label8", "ProgressBar1",
              "Check1", "Command7", "Command8", "Command9", "Animation1", "Picture1"})
            QVERIFY2(dialog->findChild<QWidget*>(QString::fromLatin1(name)), name);
        // Equal minimum and maximum sizes keep the dialog at a fixed size.
        QCOMPARE(dialog->minimumSize(), dialog->maximumSize());
        QVERIFY(!(dialog->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    }

    void providerUpdate_completed_thenOk_keepsTheNewScripts()
    {
        prepareProviderUpdate();
        serve(QStringLiteral("providers.txt"), kNewBundle);
        const auto dialog = makeDialog(UpdateMode::Providers, UpdateCaller::Interactive);
        QSignalSpy providers(dialog.get(), &Dialog::providersReplaced);
        QSignalSpy templates(dialog.get(), &Dialog::templatesReplaced);
        QCOMPARE(attempt(*dialog), End::Completed);

        // A completed interactive update waits for Ok or Cancel, with both the backups and the new
        // scripts in place.
        QVERIFY(dialog->isVisible());
        QVERIFY(dialog->Check1()->isEnabled());
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Update Providers..."));
        QCOMPARE(dialog->Label8()->text(), QStringLiteral("Completed:"));
        QCOMPARE(dialog->Label1()->text(), QStringLiteral("New providers downloaded sucessfully."));
        QVERIFY(dialog->Label5()->text().isEmpty());
        QVERIFY(dialog->Label6()->text().isEmpty());
        QVERIFY(dialog->Label7()->text().isEmpty());
        QVERIFY(!dialog->Picture1()->isHidden());
        QVERIFY(dialog->Animation1()->isHidden());
        QVERIFY(!dialog->Animation1()->isPlaying());
        QVERIFY(dialog->Command8()->isEnabled());
        QVERIFY(dialog->Command7()->isEnabled());
        QVERIFY(!dialog->Command9()->isEnabled());
        QCOMPARE(dialog->cursor().shape(), Qt::ArrowCursor);
        QVERIFY(m_state.fileSaved);
        QVERIFY(!m_run.UpdateInProgress);
        QVERIFY(m_messages.shown.isEmpty());
        // The new bundle, shorter than the one before, is the file's whole content; its scripts are out.
        Files expected = withBackupNames(kOldFiles);
        expected.insert(kNewScripts);
        expected.insert(QStringLiteral("providers.txt"), kNewBundle);
        QCOMPARE(folderFiles(folder()), expected);
        // auth=- is a request sent without an Authorization header, as the first request of every
        // login row.
        QCOMPARE(m_server.takeRequests(), QStringList{QStringLiteral("/download/providers.txt auth=-")});

        // Ok closes the dialog as Accepted, drops the .old backups, signals providersReplaced
        // once, and records the update time with UpdateFailed 0.
        dialog->Command8()->click();
        QVERIFY(!dialog->isVisible());
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QCOMPARE(providers.count(), 1);
        QCOMPARE(templates.count(), 0);
        expected = kNewScripts;
        expected.insert(QStringLiteral("providers.txt"), kNewBundle);
        QCOMPARE(folderFiles(folder()), expected);
        QCOMPARE(m_settings.LastUpdate, generalDateText(m_clock.now(), QLocale::system()));
        QCOMPARE(m_settings.UpdateFailed, QStringLiteral("0"));
        QCOMPARE(m_state.mode, UpdateMode::Providers);
    }

    void providerUpdate_completed_thenCancel_bringsTheOldScriptsBack()
    {
        prepareProviderUpdate();
        serve(QStringLiteral("providers.txt"), kNewBundle);
        const auto dialog = makeDialog(UpdateMode::WizardProviders, UpdateCaller::Interactive);
        QSignalSpy providers(dialog.get(), &Dialog::providersReplaced);
        QCOMPARE(attempt(*dialog), End::Completed);
        // Cancel after a completed download puts the .old files back under their old names and
        // removes the new scripts.
        dialog->Command7()->click();

        QVERIFY(!dialog->isVisible());
        QCOMPARE(providers.count(), 0);
        // The scripts are those of before; the bundle stays, as it always does.
        Files expected = kOldFiles;
        expected.insert(QStringLiteral("providers.txt"), kNewBundle);
        QCOMPARE(folderFiles(folder()), expected);
        // Cancel resets the mode to None and writes UpdateFailed 1, but LastUpdate is still set to
        // now.
        QCOMPARE(m_state.mode, UpdateMode::None);
        QCOMPARE(m_settings.LastUpdate, generalDateText(m_clock.now(), QLocale::system()));
        QCOMPARE(m_settings.UpdateFailed, QStringLiteral("1"));
    }

    void failures_saveNothing_andCancelRestoresEverything_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<End>("end");
        QTest::addColumn<QStringList>("messages"); // the start of each box's text, in order
        const QString lead = QStringLiteral("Error: Download failure,\r");
        QTest::newRow("connection refused")
            << "refused" << End::CallFailed
            << QStringList{lead + "Connecting to the update server failed: the connection was refused.\r"};
        QTest::newRow("401 without a login")
            << "login" << End::CallFailed
            << QStringList{lead + "The update server did not answer the request: the server asks for a login "
                                  "(401)"};
        // A body of exactly 4040 bytes with that Content-Length counts as not on the server, even
        // though it is a valid bundle; the missing-file page in the next row is 4040 bytes too.
        QTest::newRow("Content-Length 4040")
            << "4040" << End::NotOnServer << QStringList{QString::fromUtf16(kNotOnServerMessage)};
        QTest::newRow("file missing on the server (its 4040-byte page)")
            << "missing" << End::NotOnServer << QStringList{QString::fromUtf16(kNotOnServerMessage)};
        // Two boxes: an Invalid CA box first, then the download failure.
        QTest::newRow("certificate not trusted")
            << "untrusted" << End::CallFailed
            << QStringList{"Invalid CA",
                           lead + "Connecting to the update server failed: the server's certificate is not "
                                  "trusted"};
        QTest::newRow("plain http address")
            << "http" << End::CallFailed
            << QStringList{lead + "The request to the update server could not be made: the update server's "
                                  "address must be an https address"};
    }
    void failures_saveNothing_andCancelRestoresEverything()
    {
        QFETCH(QString, situation);
        QFETCH(End, end);
        QFETCH(QStringList, messages);
        prepareProviderUpdate();
        // Only the 4040 row changes the body; the other situations serve the normal bundle and
        // change the server, the address or the certificate instead.
        serve(QStringLiteral("providers.txt"), situation == u"4040" ? bundleOfSize(4040) : kNewBundle);
        if (situation == u"refused")
            qputenv(kUpdateServerVariable, nobodyListening());
        if (situation == u"login")
            QVERIFY(m_server.command(QStringLiteral("login alice s3cret")));
        if (situation == u"missing")
            QFile::remove(m_server.folder() + QStringLiteral("/providers.txt"));
        if (situation == u"untrusted")
            qunsetenv(kUpdateCaFileVariable);
        if (situation == u"http")
            qputenv(kUpdateServerVariable, "http" + m_server.base().mid(5).toUtf8());

        const auto dialog = makeDialog(UpdateMode::Providers, UpdateCaller::Interactive);
        QCOMPARE(attempt(*dialog), end);
        QVERIFY(dialog->isVisible());
        onlyCancelLeft(*dialog);
        QVERIFY(!m_state.fileSaved);
        QVERIFY(!m_run.UpdateInProgress);
        QCOMPARE(dialog->cursor().shape(), Qt::ArrowCursor);
        // A failed attempt saves nothing: the folder holds just what the backup left.
        QCOMPARE(folderFiles(folder()), withBackupNames(kOldFiles));
        const QStringList shown = m_messages.texts();
        QCOMPARE(shown.size(), messages.size());
        for (int i = 0; i < messages.size(); ++i)
            QVERIFY2(shown[i].startsWith(messages[i]), qPrintable(shown[i]));
        // Not on the server shows its one box as Exclamation with Ok and Cancel. Every other
        // failure ends with a Critical box with Ok only, closing with the network advice.
        if (end == End::NotOnServer) {
            QCOMPARE(m_messages.shown[0].title, QStringLiteral("Error"));
            QCOMPARE(m_messages.shown[0].icon, MsgIcon::Exclamation);
            QCOMPARE(m_messages.shown[0].buttons, MsgButtons::OkCancel);
        } else {
            QCOMPARE(m_messages.shown.last().title, QStringLiteral("Error"));
            QCOMPARE(m_messages.shown.last().icon, MsgIcon::Critical);
            QCOMPARE(m_messages.shown.last().buttons, MsgButtons::Ok);
            QVERIFY(shown.last().endsWith(u".\rCheck network connection then try again later."));
        }
        // These two never get a request through to the server's log.
        if (situation == u"http" || situation == u"untrusted")
            QVERIFY(m_server.takeRequests().isEmpty());

        dialog->Command7()->click();
        QVERIFY(!dialog->isVisible());
        // Cancel after a failure renames the backups back, which gives exactly the files there
        // were before.
        QCOMPARE(folderFiles(folder()), kOldFiles);
        QCOMPARE(m_settings.UpdateFailed, QStringLiteral("1"));
        QCOMPARE(m_state.mode, UpdateMode::None);
    }

    void bodies_downloadedToTheirEnd_data()
    {
        QTest::addColumn<QString>("delivery");
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("lengthKnown");
        // Sizes around 4040 with a known length, and 4040 without one: only a stated
        // Content-Length of 4040 means not on the server.
        QTest::newRow("4039 bytes") << "normal" << 4039 << true;
        QTest::newRow("4041 bytes") << "normal" << 4041 << true;
        QTest::newRow("no Content-Length, chunked") << "chunked" << 5000 << false;
        QTest::newRow("no Content-Length, closed at the end") << "close" << 5000 << false;
        QTest::newRow("no Content-Length, 4040 bytes") << "chunked" << 4040 << false;
    }
    void bodies_downloadedToTheirEnd()
    {
        QFETCH(QString, delivery);
        QFETCH(int, size);
        QFETCH(bool, lengthKnown);
        prepareProviderUpdate();
        const QByteArray bundle = bundleOfSize(size);
        // Checks the helper's arithmetic, so a wrong size cannot pass unnoticed.
        QCOMPARE(bundle.size(), size);
        serve(QStringLiteral("providers.txt"), bundle);
        QVERIFY(m_server.command(QStringLiteral("delivery ") + delivery));

        const auto dialog = makeDialog(UpdateMode::Providers, UpdateCaller::Interactive);
        // What the progress bar shows while the body comes in.
        int highest = 0;
        int maximum = -1;
        connect(dialog->ProgressBar1(), &QProgressBar::valueChanged, this, [&](int value) {
            // Only values set while the status reads Connected: count, which leaves out what the
            // split later puts on the same bar.
            if (dialog->Label8()->text() == u"Connected:") {
                highest = qMax(highest, value);
                maximum = dialog->ProgressBar1()->maximum();
            }
        });
        QCOMPARE(attempt(*dialog), End::Completed);
        QVERIFY(m_messages.shown.isEmpty());
        QCOMPARE(folderFiles(folder()).value(QStringLiteral("providers.txt")), bundle);
        // The one script's file holds the bundle minus its header line.
        QCOMPARE(folderFiles(folder()).value(scriptFile(QStringLiteral("Sized"))),
                 bundle.mid(scriptHeader(QStringLiteral("Sized")).size()));
        if (lengthKnown) {
            // With a known length, the bar's maximum is the body size in bytes, and the bar
            // reaches it.
            QCOMPARE(highest, size);
            QCOMPARE(maximum, size);
        } else {
            QCOMPARE(highest, 0); // the bar does not move without a length
        }
    }

    void abortDuringTheTransfer_savesAndSplitsNothing_data()
    {
        QTest::addColumn<UpdateCaller>("caller");
        QTest::newRow("interactive") << UpdateCaller::Interactive;
        QTest::newRow("automatic: stays open") << UpdateCaller::Automatic;
    }
    void abortDuringTheTransfer_savesAndSplitsNothing()
    {
        QFETCH(UpdateCaller, caller);
        prepareProviderUpdate();
        const QByteArray bundle = bundleOfSize(3000);
        serve(QStringLiteral("providers.txt"), bundle);
        // A slow delivery keeps the transfer running long enough for Abort to be pressed in the
        // middle.
        QVERIFY(m_server.command(QStringLiteral("delivery slow 8 10")));
        const auto dialog = makeDialog(UpdateMode::Providers, caller);

        bool pressed = false;
        Qt::CursorShape during = Qt::ArrowCursor;
        QString caption;
        int pressedAt = 0;
        connect(dialog->ProgressBar1(), &QProgressBar::valueChanged, this, [&](int value) {
            // Acts once, at the first value of 200 or more, and notes the state of the dialog at
            // that moment.
            if (pressed || value < 200)
                return;
            pressed = true;
            pressedAt = value;
            during = dialog->cursor().shape();
            caption = dialog->windowTitle();
            // During the transfer the dialog shows a busy cursor, but the check box and Abort keep
            // the arrow; Ok and Cancel are disabled.
            QCOMPARE(dialog->Check1()->cursor().shape(), Qt::ArrowCursor);
            QCOMPARE(dialog->Command9()->cursor().shape(), Qt::ArrowCursor);
            QVERIFY(!dialog->Command8()->isEnabled());
            QVERIFY(!dialog->Command7()->isEnabled());
            QVERIFY(dialog->Animation1()->isPlaying());
            // Abort is clicked from inside the progress signal, while the transfer is still
            // running.
            dialog->Command9()->click();
        });
        QCOMPARE(attempt(*dialog), End::Aborted);
        QVERIFY(pressed);
        QCOMPARE(during, Qt::BusyCursor);
        QCOMPARE(caption, QStringLiteral("Update Providers..."));
        QCOMPARE(dialog->cursor().shape(), Qt::ArrowCursor);
        // Even the automatic caller's dialog stays open after an abort.
        QVERIFY(dialog->isVisible());
        onlyCancelLeft(*dialog);
        QVERIFY(!dialog->Animation1()->isPlaying());
        QVERIFY(m_messages.shown.isEmpty());
        QVERIFY(!m_state.fileSaved);
        QVERIFY(!m_run.UpdateInProgress);
        QCOMPARE(folderFiles(folder()), withBackupNames(kOldFiles));
        // The figures stand where the transfer stopped.
        QCOMPARE(dialog->ProgressBar1()->value(), pressedAt);
        // The total shown must read 24 KB for this 3000-byte body; the seconds and the copied
        // amount may be any number.
        const QRegularExpression amounts(QStringLiteral("^\\d+ sec \\([\\d.]+ KB of 24 KB copied\\)$"));
        QVERIFY2(amounts.match(dialog->Label5()->text()).hasMatch(), qPrintable(dialog->Label5()->text()));
        QVERIFY2(dialog->Label7()->text().endsWith(u" KB/Sec"), qPrintable(dialog->Label7()->text()));

        // Cancel then puts the old scripts back under their .txt names.
        dialog->Command7()->click();
        QCOMPARE(folderFiles(folder()), kOldFiles);
    }

    void abortDuringTheSplit_takesEffectAfterIt()
    {
        prepareProviderUpdate();
        serve(QStringLiteral("providers.txt"), kNewBundle);
        const auto dialog = makeDialog(UpdateMode::Providers, UpdateCaller::Interactive);
        bool pressed = false;
        connect(dialog->ProgressBar1(), &QProgressBar::valueChanged, this, [&](int value) {
            // Abort is pressed once the split has begun, when the bar first shows at least 1 while
            // the status reads Extracting:.
            if (!pressed && value >= 1 && dialog->Label8()->text() == u"Extracting:") {
                pressed = true;
                QVERIFY(dialog->Command9()->isEnabled());
                dialog->Command9()->click();
            }
        });
        // The abort is noted but does not cut the split short: the end is Aborted while fileSaved
        // is true.
        QCOMPARE(attempt(*dialog), End::Aborted);
        QVERIFY(pressed);
        onlyCancelLeft(*dialog);
        QVERIFY(m_state.fileSaved);
        QVERIFY(!m_run.UpdateInProgress);
        // Every script was written all the same.
        Files expected = withBackupNames(kOldFiles);
        expected.insert(kNewScripts);
        expected.insert(QStringLiteral("providers.txt"), kNewBundle);
        QCOMPARE(folderFiles(folder()), expected);
        // After an abort the status never reaches Completed:.
        QVERIFY(dialog->Label8()->text() != u"Completed:");
    }

    // The automatic update works unattended with the service stopped: it never waits for a click.
    void automaticCaller_closesItselfAndShowsNoBox_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<End>("end");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<int>("boxes");
        // The automatic caller closes the dialog in every row and shows no box; only a completed
        // download counts as saved.
        QTest::newRow("completed") << "completed" << End::Completed << true << true << 0;
        QTest::newRow("connection refused: no box") << "refused" << End::CallFailed << true << false << 0;
        QTest::newRow("not on the server: no box") << "4040" << End::NotOnServer << true << false << 0;
        QTest::newRow("certificate not trusted: no box")
            << "untrusted" << End::CallFailed << true << false << 0;
    }
    void automaticCaller_closesItselfAndShowsNoBox()
    {
        QFETCH(QString, situation);
        QFETCH(End, end);
        QFETCH(bool, closed);
        QFETCH(bool, saved);
        QFETCH(int, boxes);
        prepareProviderUpdate();
        serve(QStringLiteral("providers.txt"), situation == u"4040" ? bundleOfSize(4040) : kNewBundle);
        if (situation == u"refused")
            qputenv(kUpdateServerVariable, nobodyListening());
        if (situation == u"untrusted")
            qunsetenv(kUpdateCaFileVariable);
        const auto dialog = makeDialog(UpdateMode::Providers, UpdateCaller::Automatic);
        dialog->Check1()->setChecked(true); // has no say for the automatic update
        QSignalSpy providers(dialog.get(), &Dialog::providersReplaced);
        QCOMPARE(attempt(*dialog), end);

        QVERIFY(!dialog->Check1()->isEnabled());
        QCOMPARE(dialog->isVisible(), !closed);
        QCOMPARE(m_state.fileSaved, saved);
        QCOMPARE(m_messages.shown.size(), boxes);
        QVERIFY(!m_run.UpdateInProgress);
        // Finishing is left to the automatic update: no backup discarded or restored, nothing recorded.
        QCOMPARE(providers.count(), 0);
        QCOMPARE(m_settings.LastUpdate, QStringLiteral("earlier"));
        // The mode stays Providers and the .old backups stay, unlike after an interactive Cancel,
        // which resets the mode to None.
        QCOMPARE(m_state.mode, UpdateMode::Providers);
        const Files files = folderFiles(folder());
        for (const QString& name : withBackupNames(kOldFiles).keys())
            QVERIFY2(files.contains(name), qPrintable(name));
        if (closed)
            QCOMPARE(dialog->result(), int(end == End::Completed ? QDialog::Accepted : QDialog::Rejected));
    }

    void closeWhenDoneTicked_closesThroughOk()
    {
        prepareProviderUpdate();
        serve(QStringLiteral("providers.txt"), kNewBundle);
        const auto dialog = makeDialog(UpdateMode::Providers, UpdateCaller::Interactive);
        // With the box ticked, a completed download closes the dialog just as Ok would.
        dialog->Check1()->setChecked(true);
        QSignalSpy providers(dialog.get(), &Dialog::providersReplaced);
        QCOMPARE(attempt(*dialog), End::Completed);
        QVERIFY(!dialog->isVisible());
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QCOMPARE(providers.count(), 1);
        Files expected = kNewScripts;
        expected.insert(QStringLiteral("providers.txt"), kNewBundle);
        QCOMPARE(folderFiles(folder()), expected);
        // The backups are dropped and UpdateFailed is 0, as after a click on Ok.
        QCOMPARE(m_settings.UpdateFailed, QStringLiteral("0"));
    }

    // A download that cannot be kept whole is no success: no Ok, and for the automatic update nothing counts
    // as saved, so that it puts the backups back.
    void writeFailures_areNoSuccess_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<UpdateCaller>("caller");
        QTest::addColumn<QString>("message");
        // Each failure with the start of its expected box text; automatic rows expect no box, so
        // their message is empty.
        QTest::newRow("bundle cannot be saved")
            << "bundle" << UpdateCaller::Interactive << "The downloaded file could not be saved as ";
        QTest::newRow("a script cannot be written")
            << "script" << UpdateCaller::Interactive << "The provider scripts could not all be written: ";
        QTest::newRow("a script cannot be written, automatic update")
            << "script" << UpdateCaller::Automatic << "";
        QTest::newRow("a bundle without scripts")
            << "empty" << UpdateCaller::Interactive << "The downloaded providers.txt holds no provider script.";
        QTest::newRow("a bundle without scripts, automatic update") << "empty" << UpdateCaller::Automatic << "";
        QTest::newRow("an error page") << "error page" << UpdateCaller::Interactive
                                       << "Error: Download failure,\rThe update server answered 500 instead";
        QTest::newRow("an error page, automatic update") << "error page" << UpdateCaller::Automatic << "";
    }
    void writeFailures_areNoSuccess()
    {
        QFETCH(QString, situation);
        QFETCH(UpdateCaller, caller);
        QFETCH(QString, message);
        prepareProviderUpdate();
        // `into` differs from the install folder only in the bundle row, where it is the path of
        // the old providers.txt, a file, so nothing can be saved under it.
        QString into = folder();
        if (situation == u"bundle") {
            // The install folder's name leads to a file: nothing can be saved in it.
            into = folder() + QStringLiteral("/providers.txt");
        } else if (situation == u"script") {
            // A name that leads nowhere: a link into a folder that does not exist.
            QVERIFY(QFile::link(folder() + QStringLiteral("/missing/script.txt"),
                                folder() + u'/' + scriptFile(QStringLiteral("Broken"))));
        }
        // The empty row serves an HTML page with no script header. The others serve the new bundle
        // with a Broken script added, which the script row's link makes unwritable.
        serve(QStringLiteral("providers.txt"),
              situation == u"empty"
                  ? QByteArray("<html><body>Service unavailable</body></html>\r\n")
                  : kNewBundle + scriptHeader(QStringLiteral("Broken")) + "[Provider]\r\nbroken\r\n");
        // With status 500 the attempt ends ReadFailed; every other row ends SaveFailed.
        if (situation == u"error page")
            QVERIFY(m_server.command(QStringLiteral("status 500")));
        m_state = UpdateState{UpdateMode::Providers, caller, false};
        // Built directly rather than through makeDialog, so that it can be given `into`.
        Dialog dialog(m_state, m_settings, m_clock, m_run, into, &m_messages);
        QCOMPARE(attempt(dialog), situation == u"error page" ? End::ReadFailed : End::SaveFailed);
        QVERIFY(!m_state.fileSaved);
        QVERIFY(!m_run.UpdateInProgress);
        QVERIFY(!dialog.Command8()->isEnabled());
        QVERIFY(dialog.Label8()->text() != u"Completed:");
        // The automatic caller closes silently; the interactive one leaves only Cancel and shows
        // one Critical box.
        if (caller == UpdateCaller::Automatic) {
            QVERIFY(!dialog.isVisible());
            QVERIFY(m_messages.shown.isEmpty());
        } else {
            onlyCancelLeft(dialog);
            QCOMPARE(m_messages.shown.size(), 1);
            QVERIFY2(m_messages.shown[0].text.startsWith(message), qPrintable(m_messages.shown[0].text));
            QCOMPARE(m_messages.shown[0].icon, MsgIcon::Critical);
        }
        // These two rows write nothing into the install folder, so only the backups are there.
        if (situation == u"bundle" || situation == u"error page")
            QCOMPARE(folderFiles(folder()), withBackupNames(kOldFiles));
        // Cancel (the automatic update's restore) brings back exactly the old scripts.
        if (situation != u"bundle") {
            // Restores as Cancel does: both old scripts come back with their contents, and no
            // other SMS* file is left among the folder's files.
            RestoreProviderScripts(folder());
            const Files restored = folderFiles(folder());
            for (auto it = kOldFiles.begin(); it != kOldFiles.end(); ++it) {
                if (it.key().startsWith(u"SMS "))
                    QCOMPARE(restored.value(it.key()), it.value());
            }
            QCOMPARE(QDir(folder()).entryList({QStringLiteral("SMS*")}, QDir::Files).size(), 2);
        }
    }

    void templatesUpdate_okOrCancel_data()
    {
        QTest::addColumn<bool>("ok");
        QTest::newRow("Ok keeps the new templates") << true;
        QTest::newRow("Cancel puts the old ones back") << false;
    }
    void templatesUpdate_okOrCancel()
    {
        QFETCH(bool, ok);
        // Backing up renames the templates file to .old; the download writes the new .txt beside
        // it.
        writeFolderFiles(folder(), {{"QuillmoteTemplates.txt", "old templates\r\n"}});
        BackupTemplates(folder());
        serve(QStringLiteral("QuillmoteTemplates.txt"), "new templates\r\n");
        const auto dialog = makeDialog(UpdateMode::Templates, UpdateCaller::Interactive);
        QSignalSpy templates(dialog.get(), &Dialog::templatesReplaced);
        QSignalSpy providers(dialog.get(), &Dialog::providersReplaced);
        QCOMPARE(attempt(*dialog), End::Completed);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Update Templates..."));
        QCOMPARE(dialog->Label1()->text(), QStringLiteral("New templates downloaded sucessfully."));
        QCOMPARE(m_server.takeRequests(),
                 QStringList{QStringLiteral("/download/QuillmoteTemplates.txt auth=-")});
        QCOMPARE(folderFiles(folder()), (Files{{"QuillmoteTemplates.old", "old templates\r\n"},
                                               {"QuillmoteTemplates.txt", "new templates\r\n"}}));

        (ok ? dialog->Command8() : dialog->Command7())->click();
        QVERIFY(!dialog->isVisible());
        // Only Ok signals templatesReplaced, and providersReplaced is not sent for a templates
        // update. Ok writes UpdateFailed 0; Cancel writes 1 and resets the mode to None.
        QCOMPARE(templates.count(), ok ? 1 : 0);
        QCOMPARE(providers.count(), 0);
        QCOMPARE(folderFiles(folder()),
                 (Files{{"QuillmoteTemplates.txt", ok ? "new templates\r\n" : "old templates\r\n"}}));
        QCOMPARE(m_settings.UpdateFailed, ok ? QStringLiteral("0") : QStringLiteral("1"));
        QCOMPARE(m_state.mode, ok ? UpdateMode::Templates : UpdateMode::None);
    }

    // The update server's own login is offered first, the page login next, each once and only when asked.
    void logins_theUpdateServersFirst_thenThePageLogin_data()
    {
        QTest::addColumn<QString>("updatePassword");
        QTest::addColumn<QString>("pagePassword");
        QTest::addColumn<End>("end");
        QTest::addColumn<QStringList>("authorizations");
        const QString right = basic(QStringLiteral("alice"), QStringLiteral("s3cret"));
        // Each row's list is the Authorization part of each request, in order: - for none, then
        // the update server's login, then the page login.
        QTest::newRow("no login") << ""
                                  << "" << End::CallFailed << QStringList{"-"};
        QTest::newRow("update server login") << "s3cret"
                                             << "" << End::Completed << QStringList{"-", right};
        QTest::newRow("page login") << ""
                                    << "s3cret" << End::Completed << QStringList{"-", right};
        // A refused update-server login is followed by the page login; with both refused, the
        // attempt fails after three requests.
        QTest::newRow("update server login refused, page login taken")
            << "wrong"
            << "s3cret" << End::Completed << QStringList{"-", basic("alice", "wrong"), right};
        QTest::newRow("both refused") << "wrong"
                                      << "wrong2" << End::CallFailed
                                      << QStringList{"-", basic("alice", "wrong"), basic("alice", "wrong2")};
    }
    void logins_theUpdateServersFirst_thenThePageLogin()
    {
        QFETCH(QString, updatePassword);
        QFETCH(QString, pagePassword);
        QFETCH(End, end);
        QFETCH(QStringList, authorizations);
        prepareProviderUpdate();
        serve(QStringLiteral("providers.txt"), kNewBundle);
        // The server asks for alice with password s3cret; each row fills in one or both logins in
        // the settings.
        QVERIFY(m_server.command(QStringLiteral("login alice s3cret")));
        if (!updatePassword.isEmpty()) {
            m_settings.UpdateServerUserName = QStringLiteral("alice");
            m_settings.UpdateServerPassword = updatePassword;
        }
        if (!pagePassword.isEmpty()) {
            m_settings.HttpAuthUserName = QStringLiteral("alice");
            m_settings.HttpAuthPassword = pagePassword;
        }
        const auto dialog = makeDialog(UpdateMode::Providers, UpdateCaller::Interactive);
        QCOMPARE(attempt(*dialog), end);
        QStringList seen;
        for (const QString& request : m_server.takeRequests()) {
            QVERIFY2(request.startsWith(u"/download/providers.txt auth="), qPrintable(request));
            // section keeps all text after the first =, so Base64 padding stays;
            // /download/providers.txt auth=- gives -.
            seen.append(request.section(u'=', 1));
        }
        QCOMPARE(seen, authorizations);
        QCOMPARE(m_state.fileSaved, end == End::Completed);
        // A login is never shown.
        for (const RecordingMessages::Shown& box : m_messages.shown) {
            for (const QString& password : {updatePassword, pagePassword})
                QVERIFY(password.isEmpty() || !box.text.contains(password));
        }
    }

    // The window's close button: a running transfer is aborted, and the update is cancelled as a whole.
    void closeButton_abortsAndCancels_data()
    {
        QTest::addColumn<bool>("whileRunning");
        QTest::newRow("while the transfer runs") << true;
        QTest::newRow("after a failed attempt") << false;
    }
    void closeButton_abortsAndCancels()
    {
        QFETCH(bool, whileRunning);
        prepareProviderUpdate();
        // A 3000-byte body keeps the slow transfer running when close is called; a 4040-byte body
        // makes the attempt end NotOnServer instead.
        serve(QStringLiteral("providers.txt"), whileRunning ? bundleOfSize(3000) : bundleOfSize(4040));
        QVERIFY(m_server.command(QStringLiteral("delivery slow 8 10")));
        const auto dialog = makeDialog(UpdateMode::Providers, UpdateCaller::Interactive);
        bool closed = false;
        connect(dialog->ProgressBar1(), &QProgressBar::valueChanged, this, [&](int value) {
            if (whileRunning && !closed && value >= 200) {
                closed = true;
                // Called from inside the progress signal: the close is held back and carried out
                // as Cancel once the transfer stops.
                dialog->close();
                QVERIFY(dialog->isVisible()); // until the transfer has stopped
            }
        });
        attempt(*dialog);
        if (!whileRunning) {
            QCOMPARE(dialog->attemptEnd(), End::NotOnServer);
            QVERIFY(dialog->isVisible());
            QVERIFY(dialog->close()); // as Cancel
        }
        QVERIFY(!dialog->isVisible());
        // Either way the update is cancelled as a whole: the old files are back, the mode is None
        // and UpdateFailed is 1.
        QCOMPARE(folderFiles(folder()), kOldFiles);
        QCOMPARE(m_state.mode, UpdateMode::None);
        QCOMPARE(m_settings.UpdateFailed, QStringLiteral("1"));
        QVERIFY(!m_run.UpdateInProgress);
    }

    // The runner the automatic update uses: modal, and back when the dialog has closed.
    void runner_opensTheDialogModallyUntilItCloses()
    {
        prepareProviderUpdate();
        serve(QStringLiteral("providers.txt"), kNewBundle);
        UpdateDialog runner(m_settings, m_clock, m_run, folder(), &m_messages);
        UpdateState state{UpdateMode::Providers, UpdateCaller::Automatic, false};
        bool wasModal = false;
        // Queued before the call, this runs inside the dialog's own event loop while
        // runUpdateDialog has not yet returned, and notes whether the active modal widget is that
        // dialog.
        QMetaObject::invokeMethod(
            this,
            [&] {
                if (auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget()))
                    wasModal = dialog->isModal();
            },
            Qt::QueuedConnection);
        // Blocks until the dialog closes; for the automatic caller it closes by itself once the
        // download completes.
        runner.runUpdateDialog(state);
        QVERIFY(wasModal);
        QVERIFY(state.fileSaved);
        QVERIFY(!m_run.UpdateInProgress);
        // No modal widget is left once runUpdateDialog returns.
        QVERIFY(QApplication::activeModalWidget() == nullptr);
    }
};

QTEST_MAIN(TestFrmHttpUploadDownload)
#include "tst_frm_http_upload_download.moc"
