// The setup wizard on its own: the provider box, the logon details and what reaches the settings file, the
// steps and their buttons, the templates taken into the list, the provider update it starts, and Cancel.

#include "common/clock.h"
#include "core/texting_service.h"
#include "forwarding/provider_scripts.h"
#include "model/selections_file.h"
#include "support/test_home.h"
#include "ui/frm_provider.h"
#include "ui/frm_wizard.h"
#include "ui/message_box.h"
#include "ui/remote_busy.h"
#include "updates/provider_bundle.h"
#include "wizard/wizard_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QTreeWidget>

using namespace wizard_test;

namespace {

// A provider name with spaces, used as a script name and, with a leading space, as a combo item
// and inside the Provider path.
const QString kVodafone = QStringLiteral("Vodafone New Zealand");
// The site written into that provider's script, which the wizard shows in Label40 once the
// provider is picked.
const QString kVodafoneSite = QStringLiteral("https://sms.vodafone.example/logon");

Entry entryWithText(const QString& webText)
{
    Entry entry;
    entry[WebText] = webText;
    entry[PageAddress] = QStringLiteral("https://example.test/") + QString::number(webText.size());
    entry[Status] = QStringLiteral("New");
    return entry;
}

// A wizard over a service of its own, in a temporary install and configuration folder.
struct Fixture
{
    // Queued answers and recorded boxes are cleared on the way in and on the way out, so none leak
    // between slots.
    Fixture() { MessageBox::reset(); }
    ~Fixture() { MessageBox::reset(); }

    // The wizard is shown, not run with exec, so a slot can click through it directly; start picks
    // either the first step or the templates step.
    std::unique_ptr<frmWizard> open(WizardStartStep start = WizardStartStep::First)
    {
        auto wizard = std::make_unique<frmWizard>(service, updates, start);
        wizard->show();
        return wizard;
    }
    QStringList webTexts() const
    {
        QStringList texts;
        for (const Entry& entry : service.entries())
            texts.append(entry[WebText]);
        return texts;
    }

    // Declared first, so the temporary folders exist before settings and service are built and
    // outlive them.
    TestHome home;
    Settings settings;
    // The wizard works on this service and on settings; the service runs on the real clock.
    TextingService service{settings, systemClock()};
    // Stands in for the update dialog the wizard can start, recording what it was asked for.
    RecordingUpdates updates;
};

QStringList comboItems(const QComboBox* box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items.append(box->itemText(i));
    return items;
}

// Ticks the row's check box in column 0, as a user would before Next.
void tick(frmWizard& wizard, int row)
{
    wizard.ListView1()->topLevelItem(row)->setCheckState(0, Qt::Checked);
}

// stepCount is the zero-based index of the shown step, so index 2 is "Step 3 of 7". Nothing is
// clicked when the wizard is already there or past it.
void goToStep(frmWizard& wizard, int index)
{
    while (wizard.stepCount() < index)
        wizard.Command2_Click();
}

// takeShown empties the record, so each call returns only the boxes shown since the last one.
QStringList boxTexts()
{
    QStringList texts;
    for (const MessageBox::Shown& box : MessageBox::takeShown())
        texts.append(box.text);
    return texts;
}

} // namespace

class TestFrmWizard : public QObject
{
    Q_OBJECT

private slots:
    // A stored provider is matched to a script by exact name, letter case included, and is then
    // selected with its site shown. Items are the script names with a leading space, ordered
    // without regard to case, so " alpha" comes before " Beta". A script without its header is
    // still listed and selected, but its site stays the placeholder and a warning box is shown.
    void providerList_data()
    {
        QTest::addColumn<QStringList>("scripts"); // name, or "name|" for a script without its header
        QTest::addColumn<QString>("stored");      // entry name whose script path is the Provider setting
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("link"); // empty: the placeholder stays
        QTest::addColumn<QStringList>("boxes");

        const QString headerMissing = QString::fromUtf16(kHeaderMissingMessage);
        QTest::newRow("stored provider preselected")
            << QStringList{kVodafone, QStringLiteral("alpha"), QStringLiteral("Beta")} << ' ' + kVodafone
            << QStringList{QStringLiteral(" alpha"), QStringLiteral(" Beta"), ' ' + kVodafone}
            << ' ' + kVodafone << kVodafoneSite << QStringList{};
        QTest::newRow("no scripts at all")
            << QStringList{} << ' ' + kVodafone << QStringList{} << QString() << QString() << QStringList{};
        QTest::newRow("stored provider has no script")
            << QStringList{QStringLiteral("Alpha")} << QStringLiteral(" Gone")
            << QStringList{QStringLiteral(" Alpha")} << QString() << QString() << QStringList{};
        QTest::newRow("stored provider differs in letter case")
            << QStringList{kVodafone} << QStringLiteral(" vodafone new zealand") << QStringList{' ' + kVodafone}
            << QString() << QString() << QStringList{};
        QTest::newRow("stored provider without header")
            << QStringList{kVodafone + u'|'} << ' ' + kVodafone << QStringList{' ' + kVodafone}
            << ' ' + kVodafone << QString() << QStringList{headerMissing};
    }
    void providerList()
    {
        QFETCH(QStringList, scripts);
        QFETCH(QString, stored);
        QFETCH(QStringList, items);
        QFETCH(QString, shown);
        QFETCH(QString, link);
        QFETCH(QStringList, boxes);
        Fixture f;
        // A name ending in '|' is written with no site, standing for a script whose header is
        // missing.
        for (const QString& script : scripts) {
            const bool headerless = script.endsWith(u'|');
            const QString name = headerless ? script.chopped(1) : script;
            QVERIFY(writeScript(
                name, headerless ? QString()
                                 : (name == kVodafone ? kVodafoneSite : "https://" + name + ".example/")));
        }
        // The setting holds the full script path, "SMS" + stored + " Logon Script.txt", which is
        // why each stored name begins with a space.
        f.settings.Provider = installPath(QStringLiteral("SMS") + stored + QStringLiteral(" Logon Script.txt"));
        // One Ok is queued per expected box, so no box waits for an answer.
        for (int i = 0; i < boxes.size(); ++i)
            MessageBox::setNextAnswer(MsgAnswer::Ok);

        const auto wizard = f.open();
        QCOMPARE(comboItems(wizard->Combo1()), items);
        QCOMPARE(wizard->Combo1()->currentText(), shown);
        // An empty link in the row means the placeholder web site.
        QCOMPARE(wizard->Label40()->text(), link.isEmpty() ? frmProvider::defaultWebSite() : link);
        QCOMPARE(boxTexts(), boxes);
        QCOMPARE(wizard->windowTitle(), QStringLiteral("Setup Wizard Step 1 of 7"));
    }

    // Picking a script with a header shows its site. Picking one without a header shows an
    // exclamation warning and leaves the earlier site in place.
    void pickingProvider_showsItsWebSite_orWarns()
    {
        Fixture f;
        QVERIFY(writeScript(QStringLiteral("Alpha"), QStringLiteral("https://alpha.example/send")));
        QVERIFY(writeScript(QStringLiteral("Broken"), QString()));
        const auto wizard = f.open();
        // No provider is stored, so nothing is preselected.
        QCOMPARE(wizard->Combo1()->currentText(), QString());
        wizard->Combo1_Click(0);
        QCOMPARE(wizard->Label40()->text(), QStringLiteral("https://alpha.example/send"));
        QVERIFY(boxTexts().isEmpty());

        MessageBox::setNextAnswer(MsgAnswer::Ok);
        wizard->Combo1_Click(1);
        QCOMPARE(wizard->Label40()->text(), QStringLiteral("https://alpha.example/send"));
        const QList<MessageBox::Shown> shown = MessageBox::takeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, QString::fromUtf16(kHeaderMissingMessage));
        QCOMPARE(shown[0].icon, MsgIcon::Exclamation);
    }

    // The provider step writes the Provider setting, in memory and in the settings file, as soon
    // as Next is clicked, whether or not a script exists for the typed name. An empty box only
    // warns.
    void providerStep_storesTheProviderAtOnce_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("stored");
        QTest::newRow("picked from the list") << ' ' + kVodafone << true;
        QTest::newRow("typed, without a script") << QStringLiteral(" Somewhere Else") << true;
        QTest::newRow("empty") << QString() << false;
    }
    void providerStep_storesTheProviderAtOnce()
    {
        QFETCH(QString, typed);
        QFETCH(bool, stored);
        Fixture f;
        QVERIFY(writeScript(kVodafone, kVodafoneSite));
        const QString before = QStringLiteral("/nowhere/SMS Before Logon Script.txt");
        f.settings.Provider = before;
        const auto wizard = f.open();
        // From step 1 to the provider step.
        wizard->Command2_Click();
        QCOMPARE(wizard->windowTitle(), QStringLiteral("Setup Wizard Step 2 of 7"));
        wizard->Combo1()->setEditText(typed);
        if (!stored)
            MessageBox::setNextAnswer(MsgAnswer::Ok);
        wizard->Command2_Click();

        // The step changes either way; only a provider is kept.
        QCOMPARE(wizard->stepCount(), 2);
        QCOMPARE(wizard->windowTitle(), QStringLiteral("Setup Wizard Step 3 of 7"));
        const QString path = installPath(QStringLiteral("SMS") + typed + QStringLiteral(" Logon Script.txt"));
        QCOMPARE(f.settings.Provider, stored ? path : before);
        // storedSetting gives "<absent>" when the file has no such key, so an empty provider
        // leaves the file untouched.
        QCOMPARE(storedSetting(QStringLiteral("Provider")), stored ? path : QStringLiteral("<absent>"));
        const QList<MessageBox::Shown> shown = MessageBox::takeShown();
        QCOMPARE(shown.size(), stored ? 0 : 1);
        if (!stored) {
            QCOMPARE(
                shown[0].text,
                QStringLiteral("Warning: You must specify a provider for Quillmote to operate correctly."));
            QCOMPARE(shown[0].title, QStringLiteral("Warning"));
            QCOMPARE(shown[0].icon, MsgIcon::Exclamation);
        }
    }

    // Next past the logon step stores the user name, password and destination only when all three
    // are filled. With any one empty, a warning is shown and none of them is written.
    void logonStep_storesAllThreeOrNone_data()
    {
        QTest::addColumn<QString>("userName");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("destination");
        QTest::newRow("user name empty") << QString() << "s3cret"
                                         << "021555";
        QTest::newRow("password empty") << "alice" << QString() << "021555";
        QTest::newRow("destination empty") << "alice"
                                           << "s3cret" << QString();
        QTest::newRow("all three filled") << "alice"
                                          << "s3cret"
                                          << "021555";
    }
    void logonStep_storesAllThreeOrNone()
    {
        QFETCH(QString, userName);
        QFETCH(QString, password);
        QFETCH(QString, destination);
        const bool complete = !userName.isEmpty() && !password.isEmpty() && !destination.isEmpty();
        Fixture f;
        f.settings.UserName = QStringLiteral("old user");
        f.settings.Password = QStringLiteral("old password");
        const auto wizard = f.open();
        // The details in use fill the boxes; the password shows only stars.
        QCOMPARE(wizard->Text1()->text(), QStringLiteral("old user"));
        QCOMPARE(wizard->Text2()->text(), QStringLiteral("old password"));
        QCOMPARE(wizard->Text2()->echoMode(), QLineEdit::Password);
        // "old password" has 12 characters, so the box shows 12 stars.
        QCOMPARE(wizard->Text2()->displayText(), QString(12, u'*'));

        // Passing the provider step without a provider warns; the box is answered here and drained
        // before the logon step.
        MessageBox::setNextAnswer(MsgAnswer::Ok); // no provider chosen
        goToStep(*wizard, 2);
        MessageBox::takeShown();
        wizard->Text1()->setText(userName);
        wizard->Text2()->setText(password);
        wizard->Text3()->setText(destination);
        if (!complete)
            MessageBox::setNextAnswer(MsgAnswer::Ok);
        wizard->Command2_Click();
        // The wizard moves on even when the details are refused.
        QCOMPARE(wizard->stepCount(), 3);
        QCOMPARE(wizard->windowTitle(), QStringLiteral("Setup Wizard Step 4 of 7"));

        if (!complete) {
            const QList<MessageBox::Shown> shown = MessageBox::takeShown();
            QCOMPARE(shown.size(), 1);
            QCOMPARE(shown[0].text,
                     QStringLiteral("Warning: You must specify a UserName, Password and "
                                    "Destination\rPhone Number for Quillmote to operate correctly."));
            QCOMPARE(shown[0].title, QStringLiteral("Warning"));
            QCOMPARE(shown[0].icon, MsgIcon::Exclamation);
            for (const char* key : {"UserName", "Password", "Destination"})
                QCOMPARE(storedSetting(QLatin1String(key)), QStringLiteral("<absent>"));
            // In memory the old user name and password stay, and the destination remains empty.
            QCOMPARE(f.settings.UserName, QStringLiteral("old user"));
            QCOMPARE(f.settings.Password, QStringLiteral("old password"));
            QCOMPARE(f.settings.Destination, QString());
            // Back to the step, the missing value given, and Next again keeps all three.
            wizard->Command3_Click();
            QCOMPARE(wizard->windowTitle(), QStringLiteral("Setup Wizard Step 3 of 7"));
            for (QLineEdit* box : {wizard->Text1(), wizard->Text2(), wizard->Text3()}) {
                if (box->text().isEmpty())
                    box->setText(QStringLiteral("given"));
            }
            wizard->Command2_Click();
        }
        // Nothing is warned about now, and the file holds exactly what the boxes show.
        QVERIFY(MessageBox::takeShown().isEmpty());
        QCOMPARE(storedSetting(QStringLiteral("UserName")), wizard->Text1()->text());
        QCOMPARE(storedSetting(QStringLiteral("Password")), wizard->Text2()->text());
        QCOMPARE(storedSetting(QStringLiteral("Destination")), wizard->Text3()->text());
        QCOMPARE(f.settings.Password, wizard->Text2()->text());
        // The settings file keeps the password sealed.
        QFile ini(SettingsStore::defaultPath());
        QVERIFY(ini.open(QIODevice::ReadOnly));
        // The password's plain bytes must not appear anywhere in the file.
        QVERIFY(!ini.readAll().contains(wizard->Text2()->text().toUtf8()));
    }

    // The provider and logon details are complete, so no step warns on the way through. Going
    // forward, Previous becomes enabled after step 1, and the last step turns Cancel into Finished
    // and disables Next; going back undoes both. Every step title must be one of the busy titles
    // the remote commands look for.
    void steps_captionsButtonsAndBusyTitles()
    {
        Fixture f;
        QVERIFY(writeScript(kVodafone, kVodafoneSite));
        f.settings.Provider = ProviderScriptPath(' ' + kVodafone);
        f.settings.UserName = QStringLiteral("alice");
        f.settings.Password = QStringLiteral("pw");
        f.settings.Destination = QStringLiteral("021");
        auto wizard = f.open();
        QVERIFY(!wizard->Command3()->isEnabled());
        QCOMPARE(wizard->Command1()->text(), QStringLiteral("Cancel"));
        QCOMPARE(wizard->Command1()->toolTip(), QStringLiteral("Close Program"));
        QCOMPARE(wizard->Command2()->toolTip(), QStringLiteral("Next Step"));
        QCOMPARE(wizard->Command3()->toolTip(), QStringLiteral("Previous Step"));
        QCOMPARE(wizard->Check1()->text(), QStringLiteral("Don't show this wizard again."));
        QStringList forward{wizard->windowTitle()};
        for (int step = 1; step < frmWizard::kStepTotal; ++step) {
            // Each title is one by which the remote commands see that a dialog is open.
            QVERIFY2(busyTitles().contains(wizard->windowTitle()), qPrintable(wizard->windowTitle()));
            QVERIFY(IsDialogOpen());
            wizard->Command2_Click();
            QCOMPARE(wizard->stepCount(), step);
            QCOMPARE(wizard->panels()->currentIndex(), step);
            QVERIFY(wizard->Command3()->isEnabled());
            forward.append(wizard->windowTitle());
        }
        QVERIFY(busyTitles().contains(wizard->windowTitle()));
        QCOMPARE(wizard->Command1()->text(), QStringLiteral("Finished"));
        QVERIFY(!wizard->Command2()->isEnabled());
        QVERIFY(MessageBox::takeShown().isEmpty());
        QStringList expected;
        for (int step = 1; step <= 7; ++step)
            expected.append(QStringLiteral("Setup Wizard Step %1 of 7").arg(step));
        QCOMPARE(forward, expected);

        QStringList backward{wizard->windowTitle()};
        // Back from the last step down to the first, putting each title in front so both lists
        // read first to last.
        for (int step = frmWizard::kLastStep - 1; step >= 0; --step) {
            wizard->Command3_Click();
            QCOMPARE(wizard->stepCount(), step);
            QCOMPARE(wizard->panels()->currentIndex(), step);
            QCOMPARE(wizard->Command1()->text(), QStringLiteral("Cancel"));
            QVERIFY(wizard->Command2()->isEnabled());
            backward.prepend(wizard->windowTitle());
        }
        QCOMPARE(backward, expected);
        QVERIFY(!wizard->Command3()->isEnabled());
        // Closed and destroyed before checking that no dialog is reported open.
        wizard->close();
        wizard.reset();
        // Windows an earlier test closed go once the event loop has run; the titles left say what is open.
        const auto openTitles = [] {
            QStringList titles;
            for (const QWidget* widget : QApplication::topLevelWidgets())
                titles.append(widget->windowTitle());
            return titles.join(u'|');
        };
        // Retried while the event loop deletes windows, with the still-open titles in the failure
        // message.
        QTRY_VERIFY2(!IsDialogOpen(), qPrintable(openTitles()));
    }

    // Of the four templates, two share one web text. A template whose text is already in the list
    // starts ticked and is not added again. Ticked new ones join at the end in template order,
    // whatever order they were ticked in. Of two templates with one text, only the first is added,
    // and the text comparison keeps letter case.
    void templates_tickedOnesJoinTheList_data()
    {
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QList<int>>("ticked");
        QTest::addColumn<QList<bool>>("tickedAtLoad");
        QTest::addColumn<QStringList>("afterwards");
        // Templates: "Alpha text", "Beta text", "Gamma text", "Beta text" (a second with the same text).
        QTest::newRow("a known template is ticked and adds nothing")
            << QStringList{"Gamma text"} << QList<int>{} << QList<bool>{false, false, true, false}
            << QStringList{"Gamma text"};
        QTest::newRow("two new ones at the end, in template order")
            << QStringList{"Mine"} << QList<int>{2, 0} << QList<bool>{false, false, false, false}
            << QStringList{"Mine", "Alpha text", "Gamma text"};
        QTest::newRow("same text twice, the first taken")
            << QStringList{} << QList<int>{1, 3} << QList<bool>{false, false, false, false}
            << QStringList{"Beta text"};
        QTest::newRow("a text differing in case is another")
            << QStringList{"alpha TEXT"} << QList<int>{0} << QList<bool>{false, false, false, false}
            << QStringList{"alpha TEXT", "Alpha text"};
    }
    void templates_tickedOnesJoinTheList()
    {
        QFETCH(QStringList, existing);
        QFETCH(QList<int>, ticked);
        QFETCH(QList<bool>, tickedAtLoad);
        QFETCH(QStringList, afterwards);
        Fixture f;
        QVERIFY(writeTemplates({{"Alpha site", "https://alpha.example/", "Alpha text"},
                                {"Beta site", "https://beta.example/", "Beta text"},
                                {"Gamma site", "https://gamma.example/", "Gamma text"},
                                {"Beta again", "https://beta-again.example/", "Beta text"}}));
        QList<Entry> entries;
        for (const QString& text : existing)
            entries.append(entryWithText(text));
        // The existing entries go into the service before the wizard opens, so the wizard can tick
        // the ones already known.
        QVERIFY(f.service.addEntries(entries));
        const auto wizard = f.open(WizardStartStep::Templates);

        QTreeWidget* list = wizard->ListView1();
        // 28 columns, from "Entry Name" through "Time 20".
        QCOMPARE(list->columnCount(), 28);
        QCOMPARE(list->headerItem()->text(0), QStringLiteral("Entry Name"));
        QCOMPARE(list->headerItem()->text(2), QStringLiteral("Web txt"));
        QCOMPARE(list->headerItem()->text(27), QStringLiteral("Time 20"));
        QCOMPARE(list->topLevelItemCount(), 4);
        QList<bool> checked;
        for (int row = 0; row < list->topLevelItemCount(); ++row)
            checked.append(list->topLevelItem(row)->checkState(0) == Qt::Checked);
        QCOMPARE(checked, tickedAtLoad);
        for (int row : ticked)
            tick(*wizard, row);

        // Next from the templates step adds the ticked templates and moves to the last step.
        wizard->Command2_Click();
        QCOMPARE(wizard->stepCount(), frmWizard::kLastStep);
        QCOMPARE(f.webTexts(), afterwards);
        // What joined the list is on disk already.
        const SelectionsLoad onDisk = LoadWebsiteLinks(selectionsFilePath(), 0, QLocale::system());
        QCOMPARE(onDisk.entries.size(), afterwards.size());
        // Checks only the rows the wizard added: each gets status New, retrieval cycle 7 and no
        // times.
        for (int row = existing.size(); row < afterwards.size(); ++row) {
            const Entry& added = f.service.entries()[row];
            QCOMPARE(onDisk.entries[row][WebText], added[WebText]);
            QVERIFY(added[PageAddress].startsWith(QStringLiteral("https://")));
            QCOMPARE(added[Status], QStringLiteral("New"));
            QCOMPARE(added[RetrievalCycle], QStringLiteral("7"));
            QCOMPARE(added[Time1], QString());
        }
        // The first of two templates with one text is the one taken.
        if (afterwards.contains(QStringLiteral("Beta text")))
            QCOMPARE(f.service.entries()[afterwards.indexOf(QStringLiteral("Beta text"))][PageAddress],
                     QStringLiteral("https://beta.example/"));

        // Back from step 7 and forward again adds nothing twice.
        wizard->Command3_Click();
        QCOMPARE(wizard->stepCount(), frmWizard::kTemplatesStep);
        QCOMPARE(wizard->Command1()->text(), QStringLiteral("Cancel"));
        // The templates added by the first Next now count as known, so the list is unchanged.
        wizard->Command2_Click();
        QCOMPARE(f.webTexts(), afterwards);
    }

    // With no templates file, the list is empty and a problem is recorded, yet Next still moves
    // on, adds nothing and writes no selections file.
    void templatesFileMissing_wizardGoesOn()
    {
        Fixture f;
        const auto wizard = f.open(WizardStartStep::Templates);
        QCOMPARE(wizard->ListView1()->topLevelItemCount(), 0);
        QVERIFY(!wizard->templatesProblem().isEmpty());
        wizard->Command2_Click();
        QCOMPARE(wizard->stepCount(), frmWizard::kLastStep);
        QVERIFY(f.service.entries().isEmpty());
        QVERIFY(!QFile::exists(selectionsFilePath()));
    }

    // Opened for a template update, the wizard starts at index 5, the sixth of seven steps, and
    // Previous still reaches the step before it.
    void openedByTemplateUpdate_showsTheTemplatesStep()
    {
        Fixture f;
        QVERIFY(writeTemplates({{"New site", "https://new.example/", "New text"}}));
        const auto wizard = f.open(WizardStartStep::Templates);
        QCOMPARE(wizard->windowTitle(), QStringLiteral("Setup Wizard Step 6 of 7"));
        QCOMPARE(wizard->stepCount(), 5);
        QCOMPARE(wizard->panels()->currentIndex(), 5);
        QVERIFY(wizard->Command3()->isEnabled());
        // Column 0 holds the site name and column 2 the web text.
        QCOMPARE(wizard->ListView1()->topLevelItem(0)->text(0), QStringLiteral("New site"));
        QCOMPARE(wizard->ListView1()->topLevelItem(0)->text(2), QStringLiteral("New text"));
        wizard->Command3_Click();
        QCOMPARE(wizard->windowTitle(), QStringLiteral("Setup Wizard Step 5 of 7"));
        QCOMPARE(wizard->stepCount(), 4);
    }

    // The stored provider " Beta" has no script yet, so the box lists only Alpha and selects
    // nothing. After the update the box is filled again, and the stored provider is found,
    // selected and shown with its site, while the wizard stays on the provider step.
    void providerNotListed_updatesProviders_andFillsTheBoxAgain()
    {
        Fixture f;
        QVERIFY(writeScript(QStringLiteral("Alpha"), QStringLiteral("https://alpha.example/")));
        f.settings.Provider = ProviderScriptPath(QStringLiteral(" Beta"));
        // The new bundle brings both scripts, and Ok throws the backups away.
        f.updates.during = [] {
            QVERIFY(writeScript(QStringLiteral("Alpha"), QStringLiteral("https://alpha.example/")));
            QVERIFY(writeScript(QStringLiteral("Beta"), QStringLiteral("https://beta.example/")));
            DiscardProviderBackups(installFolder());
        };
        const auto wizard = f.open();
        wizard->Command2_Click();
        QCOMPARE(comboItems(wizard->Combo1()), QStringList{QStringLiteral(" Alpha")});
        QCOMPARE(wizard->Combo1()->currentText(), QString());

        // Clicking Label34 asks for exactly one update, in WizardProviders mode and started
        // interactively.
        wizard->Label34_Click();
        QCOMPARE(f.updates.modes, QList<UpdateMode>{UpdateMode::WizardProviders});
        QCOMPARE(f.updates.callers, QList<UpdateCaller>{UpdateCaller::Interactive});
        // The scripts were set aside before the dialog opened.
        QCOMPARE(f.updates.filesSeen, QList<QStringList>{{QStringLiteral("SMS Alpha Logon Script.old")}});
        QCOMPARE(comboItems(wizard->Combo1()),
                 (QStringList{QStringLiteral(" Alpha"), QStringLiteral(" Beta")}));
        QCOMPARE(wizard->Combo1()->currentText(), QStringLiteral(" Beta"));
        QCOMPARE(wizard->Label40()->text(), QStringLiteral("https://beta.example/"));
        // Still index 1, the provider step.
        QCOMPARE(wizard->stepCount(), 1);
        QCOMPARE(wizard->windowTitle(), QStringLiteral("Setup Wizard Step 2 of 7"));
    }

    // Cancel writes only ShowWizard, taken from the check box. The box starts ticked only when the
    // stored value is "1", and a click flips it; an untouched box leaves any stored word as it
    // was. AutomaticUpdates, changed in memory, is not written.
    void cancel_keepsTheCheckBoxChoice_andNothingElse_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("clickCheckBox");
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("written");
        QTest::newRow("ticked on step 1") << "0" << true << 0 << "1";
        QTest::newRow("unticked on step 5") << "1" << true << 4 << "0";
        QTest::newRow("left as it was on step 7") << "1" << false << 6 << "1";
        QTest::newRow("a word stays as it was") << "never" << false << 0 << "never";
    }
    void cancel_keepsTheCheckBoxChoice_andNothingElse()
    {
        QFETCH(QString, stored);
        QFETCH(bool, clickCheckBox);
        QFETCH(int, step);
        QFETCH(QString, written);
        Fixture f;
        QVERIFY(writeScript(kVodafone, kVodafoneSite));
        f.settings.Provider = ProviderScriptPath(' ' + kVodafone);
        f.settings.ShowWizard = stored;
        f.settings.AutomaticUpdates = QStringLiteral("0"); // changed in this run, kept in memory only
        const auto wizard = f.open();
        QCOMPARE(wizard->Check1()->isChecked(), stored == u"1");
        if (clickCheckBox)
            wizard->Check1()->click();
        // Only rows that go past the logon step use this answer; it is queued in every row so none
        // can block.
        MessageBox::setNextAnswer(MsgAnswer::Ok); // the logon details are missing
        goToStep(*wizard, step);
        if (step == frmWizard::kLastStep) {
            // "Finished" is not Cancel: back one step to have it again.
            wizard->Command3_Click();
        }
        QCOMPARE(wizard->Command1()->text(), QStringLiteral("Cancel"));
        // Spied so that Cancel is seen to end the dialog exactly once.
        QSignalSpy finished(wizard.get(), &QDialog::finished);
        wizard->Command1_Click();
        QCOMPARE(finished.count(), 1);
        QCOMPARE(wizard->ending(), frmWizard::Ending::Cancelled);
        QVERIFY(!wizard->isVisible());
        QCOMPARE(f.settings.ShowWizard, written);
        QCOMPARE(storedSetting(QStringLiteral("ShowWizard")), written);
        QCOMPARE(storedSetting(QStringLiteral("AutomaticUpdates")), QStringLiteral("<absent>"));
    }

    // Finished ends the wizard as accepted and Escape ends it as Closed; neither writes
    // ShowWizard.
    void finishedAndCloseBox_endTheWizardOnly()
    {
        Fixture f;
        const auto wizard = f.open(WizardStartStep::Templates);
        // From the templates step, Next reaches the last step, where Command1 is Finished.
        wizard->Command2_Click();
        wizard->Command1_Click();
        QCOMPARE(wizard->ending(), frmWizard::Ending::Finished);
        QCOMPARE(wizard->result(), int(QDialog::Accepted));
        QCOMPARE(storedSetting(QStringLiteral("ShowWizard")), QStringLiteral("<absent>"));

        const auto closed = f.open();
        QTest::keyClick(closed.get(), Qt::Key_Escape);
        QCOMPARE(closed->ending(), frmWizard::Ending::Closed);
        QVERIFY(!closed->isVisible());
        QCOMPARE(storedSetting(QStringLiteral("ShowWizard")), QStringLiteral("<absent>"));
    }

    // A folder in place of the selections file makes every save fail. The wizard emits saveFailed
    // once, and the added entry stays in memory with the service's save error set.
    void addedButNotSaved_isTold()
    {
        Fixture f;
        QVERIFY(writeTemplates({{"Alpha site", "https://alpha.example/", "Alpha text"}}));
        // The list's file is a folder: no save can replace it.
        QVERIFY(QDir().mkpath(selectionsFilePath()));
        const auto wizard = f.open(WizardStartStep::Templates);
        QSignalSpy failed(wizard.get(), &frmWizard::saveFailed);
        tick(*wizard, 0);
        wizard->Command2_Click();
        QCOMPARE(failed.count(), 1);
        QCOMPARE(f.webTexts(), QStringList{QStringLiteral("Alpha text")});
        QVERIFY(!f.service.lastSaveError().isEmpty());
    }
};

// A full application, since the wizard is a widget.
QTEST_MAIN(TestFrmWizard)
#include "tst_frm_wizard.moc"
