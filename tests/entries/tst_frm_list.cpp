/*
 * Drives the main list window through TestMainWindow inside a temporary TestHome and checks what a
 * user and the unattended service see: the caption while minimised, column and panel widths, menus
 * and tool bar, adding entries from a capture or by hand, the exit question and the order of its
 * saves, and how a selections file that cannot be written or read is reported and left alone. Each
 * test builds its own home and window, and init resets the message boxes and settings first, so
 * nothing carries over between tests. MessageBox answers are queued before the action that shows a
 * box, and takeShown collects what was shown. SaveWebsiteLinks seeds the file on disk and
 * LoadWebsiteLinks with the C locale reads it back.
 */
#include "capture/modal_driver.h"
#include "common/run_state.h"
#include "common/settings.h"
#include "model/entry_settings.h"
#include "model/selections_file.h"
#include "support/test_home.h"
#include "support/test_program.h"
#include "ui/browser/browser_host.h"
#include "ui/frm_grab.h"
#include "ui/frm_list.h"
#include "ui/message_box.h"
#include "ui/tray_icon.h"

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QToolBar>
#include <QTreeView>

#include <unistd.h>

// Qt Test runs each private slot as a test and calls init before every one; a slot with a matching
// _data slot runs once for each row of that table.
class TestFrmList : public QObject
{
    Q_OBJECT

private:
    // Builds an entry shaped like a saved one, with status "New", Retrieved and Forwarded "Not
    // Yet", cycle "1" and one time. The address is derived from the text, so entry("first") gets
    // ".../first" and entries with different texts also have different addresses.
    static Entry entry(const QString& text)
    {
        Entry e;
        e[WebText] = text;
        e[PageAddress] = "http://example.test/" + text;
        e[Retrieved] = "Not Yet";
        e[Forwarded] = "Not Yet";
        e[Status] = "New";
        e[RetrievalCycle] = "1";
        e[Time1] = "08:00";
        return e;
    }

    // What the Retrieval Settings dialog's OK gives for a fresh capture.
    static EntrySettings capturedEntry(const QString& webText, const QString& pageAddress, int cycleDays,
                                       const QStringList& times)
    {
        // Fills only the fields the tests compare against; everything else keeps the EntrySettings
        // defaults.
        EntrySettings capture;
        capture.webText = webText;
        capture.pageAddress = pageAddress;
        capture.cycleDays = cycleDays;
        capture.times = times;
        return capture;
    }

private slots:
    // Runs before every test function and every data row, so box answers, shown boxes and settings
    // from one test cannot affect the next.
    void init()
    {
        MessageBox::reset();
        // The global settings are replaced wholesale with a default-constructed Settings, and
        // ShowWizard is then set to "1" on top of those defaults.
        appSettings() = Settings{};
        appSettings().ShowWizard = "1";
    }

    // Status lines paired with whether a minimised window takes them as its caption. The dot rows
    // set the limit: "Monitoring" with up to five dots is shown, with six it is not. Refresh,
    // Loading and Page Loaded never replace the caption.
    void captionRule_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("shownWhenMinimised");
        QTest::newRow("stopped") << "Status: Stopped" << true;
        QTest::newRow("starting") << "Status: Starting" << true;
        QTest::newRow("monitoring") << "Status: Monitoring" << true;
        QTest::newRow("monitoring, one dot") << "Status: Monitoring." << true;
        QTest::newRow("monitoring, five dots") << "Status: Monitoring....." << true;
        QTest::newRow("monitoring, six dots") << "Status: Monitoring......" << false;
        QTest::newRow("retrieving") << "Status: Retrieving" << true;
        QTest::newRow("forwarding") << "Status: Forwarding" << true;
        QTest::newRow("refresh") << "Status: Refresh" << false;
        QTest::newRow("loading") << "Status: Loading..." << false;
        QTest::newRow("page loaded") << "Status: Page Loaded" << false;
    }
    // Checks the pure rule first and then the same rule on a real window, so the function and the
    // window's use of it cannot drift apart.
    void captionRule()
    {
        QFETCH(QString, status);
        QFETCH(bool, shownWhenMinimised);
        const QString before = "caption before";
        // When minimised, captionFor returns the status if the rule accepts it and otherwise keeps
        // the current caption. When not minimised it gives normalCaption whatever the status is.
        QCOMPARE(frmList::captionFor(true, status, before), shownWhenMinimised ? status : before);
        QCOMPARE(frmList::captionFor(false, status, before), frmList::normalCaption());

        // The home is created before the window so that the window reads and writes its files
        // inside the temporary folder.
        TestHome home;
        TestMainWindow window;
        window.show();
        // The status is set while the window is still normal. The title seen after minimising must
        // then follow the rule for that status.
        window.service().setStatusText(status);
        window.showMinimized();
        // Minimising goes through the window system and completes later, so the test polls instead
        // of checking at once.
        QTRY_VERIFY(window.isMinimized());
        QCOMPARE(window.windowTitle(), shownWhenMinimised ? status : frmList::normalCaption());
        // Restoring the window must bring back the normal caption, whatever status was shown while
        // it was minimised.
        window.showNormal();
        QTRY_COMPARE(window.windowTitle(), frmList::normalCaption());
    }

    // Runs the same checks at two sizes to show that the widths are recalculated on every resize,
    // not only once.
    void layout_columnsAndBrowserArea()
    {
        TestHome home;
        TestMainWindow window;
        window.resize(1000, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        for (const QSize size : {QSize(1000, 600), QSize(640, 420)}) {
            window.resize(size);
            // Lets the pending resize and layout events reach the child widgets before anything is
            // measured.
            QCoreApplication::processEvents();
            QTreeView* list = window.entryList();
            const int w = list->width();
            QCOMPARE(list->model()->columnCount(), 27);
            // Each width is an integer percentage of the list's width (30, 15, 15 and 10), and
            // WebText takes the remainder so rounding never leaves a gap. For w=637 this gives
            // 191, 95, 95 and 63, so WebText gets 637-190-191-63=193.
            QCOMPARE(list->columnWidth(PageAddress), w * 30 / 100);
            QCOMPARE(list->columnWidth(Retrieved), w * 15 / 100);
            QCOMPARE(list->columnWidth(Forwarded), w * 15 / 100);
            QCOMPARE(list->columnWidth(Status), w * 10 / 100);
            QCOMPARE(list->columnWidth(WebText), w - 2 * (w * 15 / 100) - w * 30 / 100 - w * 10 / 100);
            // The browser area must cover exactly the same rectangle as the entry list.
            QCOMPARE(window.browserArea()->geometry(), list->geometry());
            QCOMPARE(list->width(), window.centralWidget()->width());
            // The three status panels share the width.
            QCOMPARE(window.statusPanel(1)->width(), window.statusPanel(2)->width());
            // Panel 3 holds the progress bar, so the bar's geometry, relative to the panel, is
            // shifted by the panel's position before the containment check.
            QCOMPARE(window.statusPanel(2)->width(), window.statusPanel(3)->width());
            QVERIFY(window.statusPanel(3)->geometry().contains(
                window.progressBar()->geometry().translated(window.statusPanel(3)->pos())));
        }
        QCOMPARE(window.entryList()->model()->headerData(0, Qt::Horizontal).toString(), "Web txt");
        QCOMPARE(window.entryList()->model()->headerData(26, Qt::Horizontal).toString(), "Time 20");
        // Showing the window alone must not create the browser.
        QVERIFY(!window.browser()->isCreated()); // the browser waits until a message is sent
    }

    // Each row gives a menu action's object name, its text and its shortcut. An empty key means
    // the action has no shortcut, because an empty key sequence turns into an empty string.
    void menusAndToolBar_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("key");
        QTest::newRow("ddmAddEntry") << "ddmAddEntry"
                                     << "Add Entry..."
                                     << "Ctrl+N";
        QTest::newRow("ddmDelete") << "ddmDelete"
                                   << "Delete From List"
                                   << "";
        QTest::newRow("ddmStartTextingService") << "ddmStartTextingService"
                                                << "Start Texting Service..."
                                                << "Ctrl+S";
        QTest::newRow("ddmStopTextingService") << "ddmStopTextingService"
                                               << "Stop Texting Service"
                                               << "Ctrl+R";
        QTest::newRow("ddmExit") << "ddmExit"
                                 << "Exit"
                                 << "";
        QTest::newRow("ddmWizard") << "ddmWizard"
                                   << "Setup Wizard"
                                   << "";
        QTest::newRow("ddmRefreshList") << "ddmRefreshList"
                                        << "Refresh List (F5)"
                                        << "";
        QTest::newRow("ddmContents") << "ddmContents"
                                     << "Contents"
                                     << "F1";
        QTest::newRow("ddmReleaseNotes") << "ddmReleaseNotes"
                                         << "Release Notes"
                                         << "";
        QTest::newRow("ddmAboutQuillmote") << "ddmAboutQuillmote"
                                           << "About Quillmote"
                                           << "";
    }
    // Each menu row also runs the full tool bar check, so the buttons are checked once per row.
    void menusAndToolBar()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(QString, key);
        TestHome home;
        TestMainWindow window;
        QAction* action = window.menuItem(name);
        QVERIFY(action);
        QCOMPARE(action->text(), text);
        QCOMPARE(action->shortcut().toString(), key);

        // Buttons are numbered from 1, so index i is ToolbarButton(i + 1). An empty string marks a
        // separator, and a separator's text must also be empty.
        const QStringList buttons = {"Start Texting Service",
                                     "Stop Texting Service",
                                     "",
                                     "Refresh List",
                                     "Delete Entry",
                                     "",
                                     "Increase Entry Priority",
                                     "Decrease Entry Priority",
                                     "",
                                     "Outlook Remote Control"};
        for (int i = 0; i < buttons.size(); ++i) {
            QAction* button = window.toolbarButton(ToolbarButton(i + 1));
            QVERIFY(button);
            QCOMPARE(button->isSeparator(), buttons[i].isEmpty());
            QCOMPARE(button->text(), buttons[i]);
        }
        // The add-on's separator and button stay hidden until Command1 is clicked. The click shows
        // both, and the button must then have an icon.
        QVERIFY(!window.toolbarButton(ToolbarButton::AddOnSeparator)->isVisible());
        QVERIFY(!window.toolbarButton(ToolbarButton::RemoteControl)->isVisible());
        window.findChild<QPushButton*>("Command1")->click();
        QVERIFY(window.toolbarButton(ToolbarButton::AddOnSeparator)->isVisible());
        QVERIFY(window.toolbarButton(ToolbarButton::RemoteControl)->isVisible());
        QVERIFY(!window.toolbarButton(ToolbarButton::RemoteControl)->icon().isNull());
    }

    // At the size the window opens with, every button of the tool bar is on the bar itself, the add-on's
    // included, and none is left to the bar's overflow menu.
    void defaultSize_showsEveryToolBarButton()
    {
        TestHome home;
        TestMainWindow window;
        // Command1 is clicked before showing, so the add-on button is also among those that must
        // fit on the bar.
        window.findChild<QPushButton*>("Command1")->click();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QToolBar* bar = window.findChild<QToolBar*>("Toolbar1");
        QVERIFY(bar);
        // Numbers 1 to 10 cover every tool bar slot. Separators are skipped because they have no
        // button widget to measure.
        for (int number = 1; number <= 10; ++number) {
            QAction* button = window.toolbarButton(ToolbarButton(number));
            if (button->isSeparator())
                continue;
            QWidget* shown = bar->widgetForAction(button);
            QVERIFY2(shown && shown->isVisible(), qPrintable(button->text()));
            // The button's whole rectangle must lie inside the bar, so a button that is partly
            // clipped also fails.
            QVERIFY2(bar->rect().contains(shown->geometry()), qPrintable(button->text()));
        }
        // The bar's overflow button is looked up by the object name Qt gives it. The check passes
        // whether that button is absent or merely hidden.
        const auto* overflow = bar->findChild<QWidget*>("qt_toolbar_ext_button");
        QVERIFY(!overflow || !overflow->isVisible());
    }

    // Two entries are saved first, so the capture must be added after them at row 2, and the file
    // must hold all three.
    void freshCapture_isLastRow_andAlreadySaved()
    {
        TestHome home;
        QVERIFY(SaveWebsiteLinks({entry("first"), entry("second")}, 0, selectionsFilePath()));
        TestMainWindow window;
        QCOMPARE(window.entries().size(), 2);
        // The text contains a CRLF pair and the address has a query string. Both must be stored
        // unchanged, because they are compared with the capture as given.
        const EntrySettings capture =
            capturedEntry("Headline\r\nsecond line", "https://news.example.test/a?b=1", 14, {"07:30", "19:45"});
        // The capture's OK adds the entry, then shows the window, whose first showing activates it.
        QSignalSpy activated(&window, &frmList::activated);
        // The entry is added before the window is shown. The test then waits for the first
        // activation, which the window's show triggers.
        window.addEntry(capture);
        window.show();
        QTRY_COMPARE(activated.count(), 1);

        QCOMPARE(window.entries().size(), 3);
        const Entry& added = window.entries().last();
        QCOMPARE(added[WebText], capture.webText);
        QCOMPARE(added[PageAddress], capture.pageAddress);
        QCOMPARE(added[Retrieved], "Not Yet");
        QCOMPARE(added[Forwarded], "Not Yet");
        QCOMPARE(added[Status], "New");
        // cycleDays 14 is stored as the text "14". The times fill Time1 and the slot after it in
        // order, and the slot after that stays empty.
        QCOMPARE(added[RetrievalCycle], "14");
        QCOMPARE(added[OnceDate], QString());
        QCOMPARE(added[Time1], "07:30");
        QCOMPARE(added[Time1 + 1], "19:45");
        QCOMPARE(added[Time1 + 2], QString());
        QCOMPARE(listCell(window.entryList(), 2, Status), "New");
        QCOMPARE(listCell(window.entryList(), 2, WebText), capture.webText);

        // Reading the file back, with no exit in between, shows that the entry was saved as soon
        // as it was added.
        const SelectionsLoad onDisk = LoadWebsiteLinks(selectionsFilePath(), 0, QLocale::c());
        QCOMPARE(onDisk.entries.size(), 3);
        QCOMPARE(onDisk.entries.last(), added);
        // The service started with the activation.
        QCOMPARE(window.statusText(), "Status: Starting");
        QVERIFY(window.service().serviceTick().isActive());
    }

    // File, Add Entry...: an empty new-entry dialog; what the user types becomes the last entry, saved and
    // selected. A missing text or an address that is not a web page's is told, and the dialog stays open.
    void addEntryByHand_data()
    {
        // "stored" holds the address the entry must end up with, and "warning" holds a piece of
        // text the refusal box must contain.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("stored"); // the entry's address; empty when OK must refuse
        QTest::addColumn<QString>("warning");
        QTest::newRow("typed in full") << "Latest news"
                                       << "https://news.example.test/today?x=1"
                                       << "https://news.example.test/today?x=1"
                                       << "";
        QTest::newRow("plain http") << "Latest news"
                                    << "http://news.example.test/"
                                    << "http://news.example.test/"
                                    << "";
        QTest::newRow("no scheme") << "Latest news"
                                   << "  www.example.test/news  "
                                   << "https://www.example.test/news"
                                   << "";
        // "localhost:8080" is not treated as a scheme: it also receives https, and the port and
        // path are kept.
        QTest::newRow("host and port, no scheme") << "Latest news"
                                                  << "localhost:8080/news"
                                                  << "https://localhost:8080/news"
                                                  << "";
        // Text made only of whitespace counts as missing.
        QTest::newRow("no text") << "  \n "
                                 << "https://news.example.test/"
                                 << ""
                                 << "text to watch";
        QTest::newRow("no address") << "Latest news"
                                    << ""
                                    << ""
                                    << "web address";
        // Mail, script and local-file addresses are all refused, and so is an https address with
        // no host.
        QTest::newRow("mail address") << "Latest news"
                                      << "mailto:ann@example.test"
                                      << ""
                                      << "web address";
        QTest::newRow("script") << "Latest news"
                                << "javascript:alert(1)"
                                << ""
                                << "web address";
        QTest::newRow("local file") << "Latest news"
                                    << "file:///etc/passwd"
                                    << ""
                                    << "web address";
        QTest::newRow("no host") << "Latest news"
                                 << "https://"
                                 << ""
                                 << "web address";
    }
    void addEntryByHand()
    {
        QFETCH(QString, text);
        QFETCH(QString, address);
        QFETCH(QString, stored);
        QFETCH(QString, warning);
        TestHome home;
        QVERIFY(SaveWebsiteLinks({entry("first")}, 0, selectionsFilePath()));
        TestMainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // The callback is called once whenModal sees the frmGrab dialog. These flags record what
        // the callback saw there so the checks can run after trigger returns.
        bool opened = false;
        bool emptyAtOpen = false;
        bool stayedOpen = false;
        QList<MessageBox::Shown> told;
        whenModal<frmGrab>(this, [&](frmGrab* dialog) {
            opened = true;
            emptyAtOpen = dialog->mode() == RetrievalDialogMode::FreshCapture &&
                          dialog->txtWebText()->toPlainText().isEmpty() &&
                          dialog->txtPageAddress()->text().isEmpty();
            dialog->txtWebText()->setPlainText(text);
            dialog->txtPageAddress()->setText(address);
            // Ok is queued for the warning box that a refused OK shows.
            MessageBox::setNextAnswer(MsgAnswer::Ok);
            dialog->cmdOK()->click();
            told = MessageBox::takeShown();
            // Whether the dialog is still visible after OK tells a refusal from an acceptance. A
            // refused dialog is then cancelled so that the menu action can finish.
            stayedOpen = dialog->isVisible();
            if (stayedOpen)
                dialog->cmdCancel()->click();
        });
        window.menuItem("ddmAddEntry")->trigger();

        QVERIFY(opened);
        QVERIFY(emptyAtOpen);
        const SelectionsLoad onDisk = LoadWebsiteLinks(selectionsFilePath(), 0, QLocale::c());
        // An empty "stored" means the row expects a refusal: exactly one warning, and no new entry
        // in memory or on disk.
        if (stored.isEmpty()) {
            QVERIFY(stayedOpen);
            QCOMPARE(told.size(), 1);
            QVERIFY2(told[0].text.contains(warning), qPrintable(told[0].text));
            QCOMPARE(window.entries().size(), 1);
            QCOMPARE(onDisk.entries.size(), 1);
        } else {
            QVERIFY(!stayedOpen);
            QVERIFY(told.isEmpty());
            QCOMPARE(window.entries().size(), 2);
            const Entry& added = window.entries().last();
            QCOMPARE(added[WebText], text);
            QCOMPARE(added[PageAddress], stored);
            QCOMPARE(added[Status], "New");
            QCOMPARE(added[RetrievalCycle], "1"); // a new entry starts on "Day"
            QCOMPARE(onDisk.entries.size(), 2);
            QCOMPARE(onDisk.entries.last(), added);
            // Only one entry existed before, so the new entry is at row 1 and must be the current
            // row.
            QCOMPARE(window.entryList()->currentIndex().row(), 1);
        }
        // The service tick runs again once the dialog has closed.
        QVERIFY(window.service().serviceTick().isActive());
    }

    void exitQuestion_no_keepsEverything()
    {
        TestHome home;
        TestMainWindow window;
        window.show();
        QTRY_VERIFY(window.service().serviceTick().isActive());
        QSignalSpy confirmed(&window, &frmList::exitConfirmed);
        MessageBox::setNextAnswer(MsgAnswer::No);
        // close returns false because the No answer refused the close.
        QVERIFY(!window.close());
        QCOMPARE(confirmed.size(), 0);
        const auto shown = MessageBox::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, "Are you sure you want to exit?");
        QCOMPARE(shown[0].title, "Exiting Application");
        QCOMPARE(shown[0].icon, MsgIcon::Question);
        QCOMPARE(shown[0].buttons, MsgButtons::YesNo);
        QVERIFY(window.isVisible());
        QVERIFY(window.trayIcon()->isAdded());
        QVERIFY(window.service().serviceTick().isActive());
        // Neither file exists because the home starts without them, so a No answer must write
        // neither the entries nor the settings.
        QVERIFY(!QFile::exists(selectionsFilePath()));
        QVERIFY(!QFile::exists(SettingsStore::defaultPath()));
    }

    void exitQuestion_yes_savesEntriesThenSettings()
    {
        TestHome home;
        // The file is written and then removed again, so the files checked below can only have
        // been written by the exit.
        QVERIFY(SaveWebsiteLinks({entry("kept")}, 0, selectionsFilePath()));
        QFile::remove(selectionsFilePath());
        {
            TestMainWindow window;
            // The entries are put straight into the model and never read from a file, so only the
            // exit can save them.
            window.service().model().setEntries({entry("kept")});
            appSettings().UserName = "dana";
            window.show();
            QTRY_VERIFY(window.service().serviceTick().isActive());
            QSignalSpy confirmed(&window, &frmList::exitConfirmed);
            MessageBox::setNextAnswer(MsgAnswer::Yes);
            // The Yes answer lets the close go through, and the tray icon is removed along with
            // the window.
            QVERIFY(window.close());
            QVERIFY(!window.trayIcon()->isAdded());
            QCOMPARE(confirmed.size(), 1); // what listens for commands stops taking them
        }
        QVERIFY(QFile::exists(selectionsFilePath()));
        QVERIFY(QFile::exists(SettingsStore::defaultPath()));
        QCOMPARE(LoadWebsiteLinks(selectionsFilePath(), 0, QLocale::c()).entries.size(), 1);
        QCOMPARE(QSettings(SettingsStore::defaultPath(), QSettings::IniFormat).value("Configuration/UserName"),
                 "dana");
        // The entries file must be modified no later than the settings file. The check uses <=
        // because both writes can fall on the same timestamp.
        QVERIFY(QFileInfo(selectionsFilePath()).lastModified() <=
                QFileInfo(SettingsStore::defaultPath()).lastModified());
    }

    // A save that cannot be written (here: the install folder has gone, which no permission of root's
    // can get round) is told to a person in a box, to the status line when unattended, and loses nothing.
    void saveFailure_isTold_andNothingInMemoryIsLost()
    {
        TestHome home;
        QVERIFY(SaveWebsiteLinks({entry("first")}, 0, selectionsFilePath()));
        TestMainWindow window;
        QCOMPARE(window.entries().size(), 1);
        // Removing the install folder makes the selections file path impossible to write, whatever
        // the process's permissions are.
        QVERIFY(QDir(home.installDir()).removeRecursively());

        MessageBox::setNextAnswer(MsgAnswer::Ok);
        // Form_Activate, called directly here, saves the added entry and shows the one warning,
        // which the queued Ok answers.
        window.addEntry(capturedEntry("Headline", "https://news.example.test/", 1, {"07:30"}));
        window.Form_Activate();
        auto shown = MessageBox::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].title, "Warning");
        QVERIFY(shown[0].text.contains("could not be saved"));
        QVERIFY(shown[0].text.contains(selectionsFilePath()));
        // Even though the save failed, the added entry stays in memory, the service still reports
        // unsaved changes, and status panel 2 says so.
        QCOMPARE(window.entries().size(), 2);
        QCOMPARE(window.entries()[1][WebText], "Headline");
        QVERIFY(window.service().hasUnsavedChanges());
        QVERIFY(window.statusPanel(2)->text().contains("List not saved"));

        // Unattended work: no box, and the next save tries again.
        window.service().setEntryField(0, Status, "Suceeded");
        // An unattended save that fails shows no box and leaves the unsaved flag set, so a later
        // save tries again.
        window.service().saveAfterUnattendedWork();
        QVERIFY(MessageBox::takeShown().isEmpty());
        QVERIFY(window.service().hasUnsavedChanges());
        QVERIFY(QDir().mkpath(home.installDir()));
        // With the folder recreated, the next unattended save succeeds, clears the flag and
        // removes the panel notice.
        window.service().saveAfterUnattendedWork();
        QVERIFY(!window.service().hasUnsavedChanges());
        QVERIFY(!window.statusPanel(2)->text().contains("List not saved"));
        const SelectionsLoad onDisk = LoadWebsiteLinks(selectionsFilePath(), 0, QLocale::c());
        QCOMPARE(onDisk.entries.size(), 2);
        // The field is saved exactly as it was set, and the entry added before the folder was
        // removed is also on disk.
        QCOMPARE(onDisk.entries[0][Status], "Suceeded");
        QCOMPARE(onDisk.entries[1][WebText], "Headline");
    }

    void exitWhenTheSaveFails_asksBeforeLosingAnything()
    {
        TestHome home;
        TestMainWindow window;
        window.service().model().setEntries({entry("kept")});
        window.show();
        QTRY_VERIFY(window.service().serviceTick().isActive());
        QVERIFY(QDir(home.installDir()).removeRecursively());
        // Answers are used in the order the boxes appear: the first answers the exit question and
        // the second answers the warning about the failed save.
        MessageBox::setNextAnswer(MsgAnswer::Yes); // exit
        MessageBox::setNextAnswer(MsgAnswer::No);  // not without the list
        QVERIFY(!window.close());
        auto shown = MessageBox::takeShown();
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown[1].title, "Warning");
        QCOMPARE(shown[1].buttons, MsgButtons::YesNo);
        QVERIFY(shown[1].text.contains("could not be saved"));
        QVERIFY(window.isVisible());
        QVERIFY(window.trayIcon()->isAdded());
        // The settings are not written either, since the entries could not be saved and the exit
        // was refused.
        QVERIFY(!QFile::exists(SettingsStore::defaultPath()));

        // The cause mended, the next exit saves.
        QVERIFY(QDir().mkpath(home.installDir()));
        // Once the save can succeed, only the exit question is shown, and one Yes is enough.
        MessageBox::setNextAnswer(MsgAnswer::Yes);
        QVERIFY(window.close());
        QCOMPARE(MessageBox::takeShown().size(), 1);
        QCOMPARE(LoadWebsiteLinks(selectionsFilePath(), 0, QLocale::c()).entries.size(), 1);
    }

    // Two ways the file can be unreadable: a folder stands at its path, or the owner cannot read
    // it.
    void unreadableSelectionsFile_isToldAtLoad_andLeftWhole_data()
    {
        QTest::addColumn<bool>("folderInItsPlace");
        QTest::newRow("a folder in its place") << true;
        QTest::newRow("no permission to read") << false;
    }
    void unreadableSelectionsFile_isToldAtLoad_andLeftWhole()
    {
        QFETCH(bool, folderInItsPlace);
        // Running as root would read the file despite its permissions, so that row is skipped
        // under root.
        if (!folderInItsPlace && geteuid() == 0)
            QSKIP("root reads any file whatever its permissions");
        TestHome home;
        const QString path = selectionsFilePath();
        QByteArray before;
        if (folderInItsPlace) {
            // A folder at the file's path can never be opened as the selections file.
            QVERIFY(QDir().mkpath(path));
        } else {
            QVERIFY(SaveWebsiteLinks({entry("one"), entry("two")}, 0, path));
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            before = file.readAll();
            file.close();
            // Only the owner's write bit is left set, so the file cannot be read. Its bytes were
            // saved first so they can be compared at the end.
            QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
        }
        // The warning appears while the window is being built, so its Ok answer has to be queued
        // before the window exists.
        MessageBox::setNextAnswer(MsgAnswer::Ok);
        {
            TestMainWindow window;
            // The box was shown during construction, before the window was ever shown.
            auto shown = MessageBox::takeShown();
            QCOMPARE(shown.size(), 1);
            QCOMPARE(shown[0].title, "Warning");
            QVERIFY(shown[0].text.contains("could not be read"));
            QVERIFY(window.service().selectionsFileUnreadable());
            QVERIFY(window.entries().isEmpty());

            // Unattended results and the exit never write over it; a change made in this run is asked for.
            window.service().model().setEntries({entry("new")});
            window.service().setEntryField(0, Status, "Suceeded");
            window.service().saveAfterUnattendedWork();
            QVERIFY(MessageBox::takeShown().isEmpty());
            // The exit shows two boxes and both get Yes. The checks below show that the file is
            // left as it was even so.
            MessageBox::setNextAnswer(MsgAnswer::Yes);
            MessageBox::setNextAnswer(MsgAnswer::Yes);
            QVERIFY(window.close());
            QCOMPARE(MessageBox::takeShown().size(), 2);
        }
        if (folderInItsPlace) {
            // The folder is still in place, since nothing was written over it.
            QVERIFY(QFileInfo(path).isDir());
        } else {
            // Read permission is restored so the bytes can be compared with those saved before the
            // window opened.
            QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), before);
        }
    }

    void startStop_switchTheTick()
    {
        TestHome home;
        TestMainWindow window;
        window.service().StartTextingService();
        QVERIFY(window.service().serviceTick().isActive());
        QCOMPARE(window.statusText(), "Status: Starting");
        window.service().StopTextingService();
        QVERIFY(!window.service().serviceTick().isActive());
        QCOMPARE(window.statusText(), "Status: Stopped");
        // StopTextingService sets StopRequested in the run state, as well as stopping the tick and
        // setting the status.
        QVERIFY(window.service().runState().StopRequested);
        // While an update is marked as in progress, StartTextingService has no effect: the status
        // stays Stopped and the tick stays off.
        window.service().runState().UpdateInProgress = true;
        window.service().StartTextingService();
        QCOMPARE(window.statusText(), "Status: Stopped");
        QVERIFY(!window.service().serviceTick().isActive());
    }

    void trayTip_andDoubleClick_data()
    {
        // The activation reason is stored as an int and cast back in the test. Only a double click
        // shows a box.
        QTest::addColumn<int>("reason");
        QTest::addColumn<bool>("boxShown");
        QTest::newRow("double click") << int(QSystemTrayIcon::DoubleClick) << true;
        QTest::newRow("single click") << int(QSystemTrayIcon::Trigger) << false;
        QTest::newRow("right click") << int(QSystemTrayIcon::Context) << false;
        QTest::newRow("middle click") << int(QSystemTrayIcon::MiddleClick) << false;
    }
    void trayTip_andDoubleClick()
    {
        QFETCH(int, reason);
        QFETCH(bool, boxShown);
        // The version parts are joined with dots and not padded, so 10, 12 and 130 become
        // "v10.12.130".
        QCOMPARE(trayTipText(2, 0, 9), QString::fromUtf8("Quillmote™ v2.0.9"));
        QCOMPARE(trayTipText(10, 12, 130), QString::fromUtf8("Quillmote™ v10.12.130"));
        TestHome home;
        TestMainWindow window;
        // The tray tip is built from the version macros the program is compiled with.
        QCOMPARE(window.trayIcon()->toolTip(),
                 trayTipText(QUILLMOTE_VERSION_MAJOR, QUILLMOTE_VERSION_MINOR, QUILLMOTE_VERSION_PATCH));
        MessageBox::setNextAnswer(MsgAnswer::Ok);
        window.trayIcon()->handleActivation(QSystemTrayIcon::ActivationReason(reason));
        const auto shown = MessageBox::takeShown();
        QCOMPARE(shown.size(), boxShown ? 1 : 0);
        if (boxShown) {
            QCOMPARE(shown[0].title, "Quillmote");
            QCOMPARE(shown[0].icon, MsgIcon::Information);
            // The box text has exactly two lines, and the second starts with "Feedback To: ".
            QCOMPARE(shown[0].text.split('\n').size(), 2);
            QVERIFY(shown[0].text.split('\n')[1].startsWith("Feedback To: "));
        }
    }
};

// QTEST_MAIN is used here, not the GUI-less form, because these tests create real widgets and a
// tray icon.
QTEST_MAIN(TestFrmList)
#include "tst_frm_list.moc"
