// The Provider menu click and the logon details dialog it opens.

#include "common/install_paths.h"
#include "common/settings.h"
#include "support/test_home.h"
#include "support/test_program.h"
#include "ui/frm_list.h"
#include "ui/frm_provider.h"
#include "ui/message_box.h"
#include "ui/provider_menu.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QEnterEvent>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// Tests the Provider menu and the logon details dialog it opens, driving the real main window and
// also frmProvider on its own. The helpers write provider scripts next to the program, read back
// the menu's check marks, and read what reached the settings store on disk. A menu click runs the
// dialog modally and returns only once it closes. So each window test first queues its actions
// with whenDialogOpens and then triggers the entry, and the actions run inside the dialog's own
// event loop. init resets the global settings and the message box record before each test, and
// each test makes its own TestHome before writing any script.
QString scriptPath(const QString& name)
{
    return installPath("SMS " + name + " Logon Script.txt");
}

// QVERIFY here returns only from this helper, not from the calling test. The QFile is closed when
// it goes out of scope, so the text is on disk before the window reads the scripts.
void writeScript(const QString& name, const QByteArray& text)
{
    QFile file(scriptPath(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// Gives one flag per menu entry in menu order. For example, {true, false} with Alpha and Beta
// written means only Alpha's entry is checked.
QList<bool> ticks(const frmList& window)
{
    QList<bool> out;
    for (const QAction* entry : window.providers().entries())
        out << entry->isChecked();
    return out;
}

// Acts on the logon details dialog once it is open and modal; the menu click returns when it closes.
void whenDialogOpens(const std::function<void(frmProvider&)>& act)
{
    // A zero-delay timer fires on the next pass of whatever event loop is running, which is the
    // dialog's own loop once exec has started. If no modal widget is active yet, the helper queues
    // itself again and so polls on every pass until the dialog shows.
    QTimer::singleShot(0, [act] {
        auto* dialog = qobject_cast<frmProvider*>(QApplication::activeModalWidget());
        if (!dialog) {
            whenDialogOpens(act);
            return;
        }
        // The action runs while the menu click is still blocked in exec. Closing the dialog here
        // is what lets the click return, and a failing QCOMPARE inside the action leaves only the
        // lambda.
        act(*dialog);
    });
}

void click(QWidget* dialog, const char* button)
{
    // The test relies on the dialog giving its buttons the object names "OK" and "Cancel";
    // findChild returns null for any other name.
    dialog->findChild<QPushButton*>(button)->click();
}

QString storedValue(const QString& key)
{
    // Reads through a new SettingsStore, so the result shows what was saved rather than what
    // appSettings() holds in memory. "(none)" marks a key that was never written.
    SettingsStore store;
    return store.ReadSetting(key, "(none)");
}

} // namespace

// QTest data columns need a registered meta type; without this, addColumn<LogonDetails> would not
// compile.
Q_DECLARE_METATYPE(LogonDetails)

class TestFrmProvider : public QObject
{
    Q_OBJECT

private slots:
    // Settings are global and outlive a test, so each test starts from defaults. The known user
    // name, password and number are the "given" values the tests expect to survive a cancel.
    void init()
    {
        MessageBox::reset();
        appSettings() = Settings{};
        appSettings().ShowWizard = "1";
        appSettings().UserName = "alice";
        appSettings().Password = "s3cret";
        appSettings().Destination = "0211234567";
    }
    // Drops any queued answer or recorded box so it cannot leak into the next test.
    void cleanup() { MessageBox::reset(); }

    void cancel_changesNothing_butRestartsTheTick()
    {
        TestHome home;
        writeScript("Alpha", "[Provider]\r\nhttp://127.0.0.1:1/alpha\r\n");
        writeScript("Beta", "[Provider]\r\nhttp://127.0.0.1:1/beta\r\n");
        appSettings().Provider = scriptPath("Alpha");
        TestMainWindow window;
        // The tick is stopped first, so finding it active afterwards can only come from the menu
        // click.
        window.service().StopTextingService();
        QVERIFY(!window.service().serviceTick().isActive());

        bool shown = false;
        whenDialogOpens([&](frmProvider& dialog) {
            shown = true;
            QCOMPARE(window.statusText(), "Status: Stopped"); // the tick is off while the dialog is open
            QVERIFY(!window.service().serviceTick().isActive());
            dialog.Text1()->setText("bob");
            dialog.Text2()->setText("other");
            click(&dialog, "Cancel");
        });
        // Entry 1 is Beta; trigger returns only after the queued action has pressed Cancel.
        window.providers().entries()[1]->trigger();
        QVERIFY(shown);
        QCOMPARE(appSettings().Provider, scriptPath("Alpha"));
        QCOMPARE(appSettings().UserName, "alice");
        QCOMPARE(appSettings().Password, "s3cret");
        // Cancel writes nothing to the store, and the tick is restarted even though nothing was
        // chosen.
        QCOMPARE(storedValue("UserName"), "(none)");
        QCOMPARE(ticks(window), (QList<bool>{true, false}));
        QCOMPARE(window.statusText(), "Status: Starting");
        QVERIFY(window.service().serviceTick().isActive());
    }

    void titleBarClose_countsAsCancel()
    {
        TestHome home;
        writeScript("Alpha", "[Provider]\r\nhttp://127.0.0.1:1/alpha\r\n");
        writeScript("Beta", "[Provider]\r\nhttp://127.0.0.1:1/beta\r\n");
        appSettings().Provider = scriptPath("Alpha");
        TestMainWindow window;
        // A close from the title bar ends the dialog as rejected, just as Cancel does.
        whenDialogOpens([](frmProvider& dialog) { dialog.close(); });
        window.providers().ddmSub_Click(1);
        QCOMPARE(appSettings().Provider, scriptPath("Alpha"));
        QCOMPARE(ticks(window), (QList<bool>{true, false}));
        QVERIFY(window.service().serviceTick().isActive());
    }

    // The rows show that blanks are never trimmed and that an empty phone number is accepted. A
    // user name of one blank counts as filled in.
    void ok_onAnotherProvider_savesAllThree_andTicksOnlyTheOneClicked_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("number");
        QTest::newRow("all three") << "bob"
                                   << "pässwörd"
                                   << "+64 21 555";
        QTest::newRow("empty phone number") << "bob"
                                            << "pw"
                                            << "";
        QTest::newRow("user name of one blank") << " "
                                                << "pw"
                                                << "021";
        QTest::newRow("blanks kept as typed") << "  bob "
                                              << " pw "
                                              << " 021 ";
    }
    void ok_onAnotherProvider_savesAllThree_andTicksOnlyTheOneClicked()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, number);
        TestHome home;
        // The three scripts differ only in name, so the tick can follow only the entry that was
        // clicked.
        for (const char* name : {"Alpha", "Beta", "Gamma"})
            writeScript(name, "[Provider]\r\nhttp://127.0.0.1:1/start\r\n");
        appSettings().Provider = scriptPath("Alpha");
        TestMainWindow window;
        QCOMPARE(ticks(window), (QList<bool>{true, false, false}));

        whenDialogOpens([&](frmProvider& dialog) {
            dialog.Text1()->setText(user);
            dialog.Text2()->setText(password);
            dialog.Text3()->setText(number);
            click(&dialog, "OK");
        });
        // Entry 2 is Gamma, the third script in the menu.
        window.providers().entries()[2]->trigger();

        QCOMPARE(ticks(window), (QList<bool>{false, false, true}));
        QCOMPARE(appSettings().Provider, scriptPath("Gamma"));
        QCOMPARE(appSettings().UserName, user);
        QCOMPARE(appSettings().Password, password);
        QCOMPARE(appSettings().Destination, number);
        QCOMPARE(storedValue("UserName"), user);
        QCOMPARE(storedValue("Password"), password);
        QCOMPARE(storedValue("Destination"), number);
        // The password never reaches the file in clear.
        QFile ini(SettingsStore::defaultPath());
        QVERIFY(ini.open(QIODevice::ReadOnly));
        QVERIFY(!ini.readAll().contains(password.toUtf8()));
        // The provider itself is kept in memory until the exit writes all settings.
        QCOMPARE(storedValue("Provider"), "(none)");
        QVERIFY(window.service().serviceTick().isActive());
        // A successful save shows no message box at all.
        QVERIFY(MessageBox::takeShown().isEmpty());
    }

    void ok_withoutUserNameOrPassword_refused_dialogStaysOpen_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::newRow("no password") << "bob"
                                     << "";
        QTest::newRow("no user name") << ""
                                      << "pw";
        QTest::newRow("neither") << ""
                                 << "";
    }
    void ok_withoutUserNameOrPassword_refused_dialogStaysOpen()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        TestHome home;
        writeScript("Alpha", "[Provider]\r\nhttp://127.0.0.1:1/alpha\r\n");
        TestMainWindow window;
        bool stayedOpen = false;
        whenDialogOpens([&](frmProvider& dialog) {
            dialog.Text1()->setText(user);
            dialog.Text2()->setText(password);
            // The error box would otherwise wait for an answer; the queued Ok lets the click
            // return while the dialog stays up.
            MessageBox::setNextAnswer(MsgAnswer::Ok);
            click(&dialog, "OK");
            // Visibility is read after the refusal, then Cancel ends the dialog so the menu click
            // can return.
            stayedOpen = dialog.isVisible();
            click(&dialog, "Cancel");
        });
        window.providers().ddmSub_Click(0);
        QVERIFY(stayedOpen);
        const auto shown = MessageBox::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, "Error: UserName and Password can't contain nothing");
        QCOMPARE(shown[0].title, "Error Nothing Entered");
        QCOMPARE(shown[0].icon, MsgIcon::Critical);
        QCOMPARE(appSettings().UserName, "alice");
        QCOMPARE(storedValue("UserName"), "(none)");
        // Settings name no provider here, so the only entry stays unticked after the refused OK.
        QCOMPARE(ticks(window), QList<bool>{false});
    }

    void dialog_showsTheSettings_passwordMasked_andTheScriptsLinks()
    {
        TestHome home;
        // Everything after the [Provider] header is ignored for the link except the first address
        // line, which is shown verbatim, query included.
        writeScript("Alpha", "[Provider]\r\nhttps://sms.example.test/logon?x=1\r\nVK_TAB\r\n");
        TestMainWindow window;
        whenDialogOpens([&](frmProvider& dialog) {
            QCOMPARE(dialog.windowTitle(), "SMS Provider Logon Details");
            QCOMPARE(dialog.Text1()->text(), "alice");
            QCOMPARE(dialog.Text3()->text(), "0211234567");
            QCOMPARE(dialog.Text2()->text(), "s3cret");
            // displayText masks every character, so the six-letter password shows as six
            // asterisks.
            QCOMPARE(dialog.Text2()->displayText(), "******");
            QCOMPARE(dialog.Label40()->text(), "https://sms.example.test/logon?x=1");
            QCOMPARE(dialog.Label7()->text(), scriptPath("Alpha"));
            // The script's whole path can be read: the dialog is sized to the links it shows.
            QVERIFY(dialog.Label7()->width() >= dialog.Label7()->sizeHint().width());
            QCOMPARE(dialog.findChild<QPushButton*>("OK")->toolTip(), "Close saving changes");
            QCOMPARE(dialog.findChild<QPushButton*>("Cancel")->toolTip(), "Cancel without saving");
            click(&dialog, "Cancel");
        });
        window.providers().ddmSub_Click(0);
        QVERIFY(MessageBox::takeShown().isEmpty());
    }

    void scriptNamedInSmallLetters_pickedByItsOwnName_andTicked()
    {
        TestHome home;
        // The file name is all lowercase, yet it is still found. The menu text " x" is what lies
        // between "sms" and "logon script", with its leading blank kept.
        const QString real = installPath("sms x logon script.txt");
        QFile file(real);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[Provider]\r\nhttp://127.0.0.1:1/x\r\n");
        file.close();
        TestMainWindow window;
        QCOMPARE(window.providers().entries().first()->text(), " x");
        QString webSite, script;
        whenDialogOpens([&](frmProvider& dialog) {
            webSite = dialog.Label40()->text();
            script = dialog.Label7()->text();
            click(&dialog, "OK");
        });
        window.providers().ddmSub_Click(0);
        QVERIFY(MessageBox::takeShown().isEmpty());
        QCOMPARE(webSite, "http://127.0.0.1:1/x");
        QCOMPARE(script, real);
        QCOMPARE(appSettings().Provider, real);
        // Reloading the menu still ticks the entry, so the saved path matches the file as it is
        // named on disk.
        QVERIFY(window.providers().LoadProviders());
        QCOMPARE(ticks(window), QList<bool>{true});
    }

    void scriptWithoutHeaderOrGone_saysSo_defaultLinks_okStillPicksIt_data()
    {
        QTest::addColumn<bool>("gone");
        QTest::newRow("no header") << false;
        QTest::newRow("script deleted after the menu was filled") << true;
    }
    void scriptWithoutHeaderOrGone_saysSo_defaultLinks_okStillPicksIt()
    {
        QFETCH(bool, gone);
        TestHome home;
        writeScript("Alpha", "[Provider]\r\nhttp://127.0.0.1:1/alpha\r\n");
        // This file's first line is an address, not the [Provider] header.
        writeScript("Broken", "http://127.0.0.1:1/no-header\r\nVK_TAB\r\n");
        appSettings().Provider = scriptPath("Alpha");
        TestMainWindow window;
        // The menu was filled while the file existed, so the dialog meets a script that is gone.
        if (gone)
            QVERIFY(QFile::remove(scriptPath("Broken")));
        // Answers the warning box in advance so the menu click does not block on it.
        MessageBox::setNextAnswer(MsgAnswer::Ok);
        QString webSite, script;
        whenDialogOpens([&](frmProvider& dialog) {
            webSite = dialog.Label40()->text();
            script = dialog.Label7()->text();
            click(&dialog, "OK");
        });
        window.providers().ddmSub_Click(1);
        const auto shown = MessageBox::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, "[Provider] header missing, try a different provider script.");
        QCOMPARE(webSite, frmProvider::defaultWebSite());
        // With no usable script, the script link falls back to the install folder with a trailing
        // slash.
        QCOMPARE(script, installFolder() + "/");
        // OK still makes the broken script the chosen provider.
        QCOMPARE(appSettings().Provider, scriptPath("Broken"));
        QCOMPARE(ticks(window), (QList<bool>{false, true}));
    }

    // The dialog where the provider is picked says when its script's page would never get the password.
    void refusedStartAddress_isShownInTheDialog_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("refused");
        // https and this machine's loopback address pass; plain http to another host, data pages
        // and local files are refused.
        QTest::newRow("https") << "https://sms.provider.example/logon" << false;
        QTest::newRow("this machine") << "http://127.0.0.1:8743/logon" << false;
        QTest::newRow("plain http elsewhere") << "http://sms.provider.example/logon" << true;
        QTest::newRow("a data page") << "data:text/html,<input>" << true;
        QTest::newRow("a local file") << "file:///tmp/logon.html" << true;
    }
    void refusedStartAddress_isShownInTheDialog()
    {
        QFETCH(QString, address);
        QFETCH(bool, refused);
        TestHome home;
        frmProvider dialog;
        dialog.show();
        // No warning shows before any links are set.
        QVERIFY(!dialog.addressRefusal()->isVisible());
        dialog.setLinks(address, scriptPath("Example"));
        QCOMPARE(dialog.Label40()->text(), address);
        QCOMPARE(dialog.addressRefusal()->isVisible(), refused);
        QCOMPARE(dialog.addressRefusal()->text().contains("cannot be sent"), refused);
        // The warning follows each setLinks call, so a later acceptable address hides it again.
        dialog.setLinks(frmProvider::defaultWebSite(), scriptPath("Example"));
        QVERIFY(!dialog.addressRefusal()->isVisible());
    }

    void links_blueAndUnderlinedUnderThePointer_plainOverTheBackground()
    {
        TestHome home;
        frmProvider dialog;
        ProviderLink* link = dialog.Label40();
        QCOMPARE(link->palette().color(QPalette::WindowText), QColor(Qt::black));
        QVERIFY(!link->font().underline());
        // Entering the link turns it blue and underlined with a hand cursor.
        QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
        QApplication::sendEvent(link, &enter);
        QCOMPARE(link->palette().color(QPalette::WindowText), QColor(Qt::blue));
        QVERIFY(link->font().underline());
        QCOMPARE(link->cursor().shape(), Qt::PointingHandCursor);
        QMouseEvent move(QEvent::MouseMove, QPointF(2, 2), QPointF(2, 2), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        // The move is sent to the dialog, not to the link, and that alone returns the link to
        // plain black.
        QApplication::sendEvent(&dialog, &move);
        QCOMPARE(link->palette().color(QPalette::WindowText), QColor(Qt::black));
        QVERIFY(!link->font().underline());
    }

    void scriptLink_opensTheScriptInTheFirstEditorThatStarts_orSaysThereIsNone_data()
    {
        QTest::addColumn<bool>("editorThere");
        QTest::newRow("second command starts") << true;
        QTest::newRow("none starts") << false;
    }
    void scriptLink_opensTheScriptInTheFirstEditorThatStarts_orSaysThereIsNone()
    {
        QFETCH(bool, editorThere);
        TestHome home;
        // A stand-in editor that writes down the one argument it was given.
        const QString editor = home.path() + "/editor.sh";
        // The script writes "argument count|first argument", so one argument equal to the path
        // gives "1|" followed by the path.
        const QString record = home.path() + "/opened.txt";
        {
            QFile file(editor);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > \"" + record.toUtf8() + "\"\n");
        }
        QFile::setPermissions(editor, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

        frmProvider dialog;
        // A name with a blank and a semicolon passes whole only if the path goes to the editor as
        // a single argument and is not split by a shell.
        const QString path = scriptPath("Two Words; rm -rf x");
        dialog.setLinks("http://127.0.0.1:1/", path);
        // The first command cannot start, so the editor reached must be the second one.
        dialog.setEditorCommands({"/nonexistent/editor", editorThere ? editor : "/nonexistent/other"});
        MessageBox::setNextAnswer(MsgAnswer::Ok);
        QTest::mouseClick(dialog.Label7(), Qt::LeftButton);
        const auto shown = MessageBox::takeShown();
        if (editorThere) {
            QVERIFY(shown.isEmpty());
            const auto recorded = [&record] {
                QFile opened(record);
                return opened.open(QIODevice::ReadOnly) ? QString::fromUtf8(opened.readAll()) : QString();
            };
            // The editor runs as its own process, so the check polls until the record file
            // appears.
            QTRY_COMPARE(recorded(), "1|" + path);
        } else {
            QCOMPARE(shown.size(), 1);
            // When no listed command starts, this error box is shown instead.
            QCOMPARE(shown[0].text, "Error: Can't locate Notepad.exe.");
            QCOMPARE(shown[0].title, "Error");
            QCOMPARE(shown[0].icon, MsgIcon::Exclamation);
        }
    }

    // The dialog shows the details it is given and gives back the ones OK confirms; it keeps none itself.
    void details_inAndOut_data()
    {
        QTest::addColumn<LogonDetails>("typed"); // an empty field: left as shown
        QTest::addColumn<int>("how");            // 0: OK, 1: Cancel, 2: the title bar's close
        QTest::addColumn<LogonDetails>("expected");
        const LogonDetails given{"carol", "given pw", "021 000"};
        const LogonDetails typed{"  bob ", "pässwörd", "+64 21 555"};
        // In the third row only the number is typed, so the other two fields keep the given
        // values.
        QTest::newRow("shown details confirmed") << LogonDetails{} << 0 << given;
        QTest::newRow("typed details confirmed, blanks kept") << typed << 0 << typed;
        QTest::newRow("only the number typed")
            << LogonDetails{{}, {}, "+64 9 000"} << 0 << LogonDetails{"carol", "given pw", "+64 9 000"};
        QTest::newRow("typed, then Cancel") << typed << 1 << given;
        QTest::newRow("typed, then closed") << typed << 2 << given;
    }
    void details_inAndOut()
    {
        QFETCH(LogonDetails, typed);
        QFETCH(int, how);
        QFETCH(LogonDetails, expected);
        TestHome home;
        const LogonDetails given{"carol", "given pw", "021 000"};
        frmProvider dialog(given);
        dialog.show();
        QCOMPARE(dialog.Text1()->text(), given.userName);
        QCOMPARE(dialog.Text2()->text(), given.password);
        QCOMPARE(dialog.Text3()->text(), given.destination);
        // Before any edit, chosen() reports exactly the details the dialog was built with.
        QCOMPARE(dialog.chosen(), given);

        // An empty typed field means the field is left as shown.
        if (!typed.userName.isEmpty())
            dialog.Text1()->setText(typed.userName);
        if (!typed.password.isEmpty())
            dialog.Text2()->setText(typed.password);
        if (!typed.destination.isEmpty())
            dialog.Text3()->setText(typed.destination);
        if (how == 0)
            click(&dialog, "OK");
        else if (how == 1)
            click(&dialog, "Cancel");
        else
            dialog.close();

        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), how == 0 ? int(QDialog::Accepted) : int(QDialog::Rejected));
        // After Cancel or a close, chosen() gives back the original details and drops what was
        // typed.
        QCOMPARE(dialog.chosen(), expected);
        // The dialog on its own touches neither the global settings nor the store, and creates no
        // settings file.
        QCOMPARE(appSettings().UserName, "alice");
        QCOMPARE(appSettings().Password, "s3cret");
        QCOMPARE(appSettings().Destination, "0211234567");
        QCOMPARE(storedValue("UserName"), "(none)");
        QVERIFY(!QFile::exists(SettingsStore::defaultPath()));
        QVERIFY(MessageBox::takeShown().isEmpty());
    }

    void ok_whenTheStoreRefuses_saysSo_andKeepsTheDetailsForThisRun()
    {
        TestHome home;
        writeScript("Alpha", "[Provider]\r\nhttp://127.0.0.1:1/alpha\r\n");
        writeScript("Beta", "[Provider]\r\nhttp://127.0.0.1:1/beta\r\n");
        appSettings().Provider = scriptPath("Alpha");
        // A folder where the settings file belongs: it can be neither read nor written.
        QVERIFY(QDir().mkpath(SettingsStore::defaultPath()));
        TestMainWindow window;
        whenDialogOpens([&](frmProvider& dialog) {
            dialog.Text1()->setText("bob");
            dialog.Text2()->setText("pw");
            dialog.Text3()->setText("021");
            MessageBox::setNextAnswer(MsgAnswer::Ok);
            click(&dialog, "OK");
        });
        // Entry 1 is Beta; OK fails to save, and the queued Ok answers the error box.
        window.providers().entries()[1]->trigger();

        const auto shown = MessageBox::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text,
                 "Error: The logon details could not be saved to " + SettingsStore::defaultPath());
        QCOMPARE(shown[0].title, "Error");
        QCOMPARE(shown[0].icon, MsgIcon::Exclamation);
        // In use for this run all the same, and the provider picked.
        QCOMPARE(appSettings().UserName, "bob");
        QCOMPARE(appSettings().Password, "pw");
        QCOMPARE(appSettings().Destination, "021");
        // Even though the save failed, the new details and Beta stay in effect for this run, and
        // the tick restarts.
        QCOMPARE(appSettings().Provider, scriptPath("Beta"));
        QCOMPARE(ticks(window), (QList<bool>{false, true}));
        // The directory in the settings file's place is left as it was.
        QVERIFY(QFileInfo(SettingsStore::defaultPath()).isDir());
        QVERIFY(window.service().serviceTick().isActive());
    }
};

// QTEST_MAIN creates the QApplication that the widgets need and runs each private slot in order,
// with init and cleanup around each one.
QTEST_MAIN(TestFrmProvider)
#include "tst_frm_provider.moc"
