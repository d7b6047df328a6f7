// A first start on a clean user account, through the setup wizard: to a list that holds the chosen shipped
// templates (and the next start without the wizard); and the wizard's Cancel ending the real start-up,
// remote command channel included.

#include "capture/modal_driver.h"
#include "common/clock.h"
#include "forwarding/provider_scripts.h"
#include "model/selections_file.h"
#include "program/startup.h"
#include "remote/remote_channel.h"
#include "support/test_home.h"
#include "support/test_program.h"
#include "ui/frm_wizard.h"
#include "ui/message_box.h"
#include "ui/provider_menu.h"
#include "wizard/wizard_fixture.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

using namespace wizard_test;

namespace {

QString shippedFolder()
{
    return qEnvironmentVariable("QUILLMOTE_BIN_DIR") + QStringLiteral("/../share/quillmote");
}

// The settings as the start-up reads them from the user's store.
void loadUserSettings()
{
    appSettings() = Settings{};
    LoadSettings(appSettings(), userSettingsStore(), systemClock(), QLocale::system());
}

QStringList webTexts(const QList<Entry>& entries)
{
    QStringList texts;
    for (const Entry& entry : entries)
        texts.append(entry[WebText]);
    return texts;
}

} // namespace

class TestWizardRoad : public QObject
{
    Q_OBJECT

private slots:
    void init() { MessageBox::reset(); }
    void cleanup() { MessageBox::reset(); }

    void firstStart_throughTheWizard_toAListWithTheChosenTemplates()
    {
        TestHome home;
        QVERIFY(provideInstallFolder(shippedFolder()));
        const QList<TemplateItem> shipped = LoadWebsiteTemplates(templatesFilePath());
        QVERIFY2(shipped.size() >= 3, "the program ships its templates");
        const QStringList chosen{shipped[0].webText(), shipped[2].webText()};
        loadUserSettings();
        QCOMPARE(appSettings().ShowWizard, QStringLiteral("0"));

        TestMainWindow window;
        QVERIFY(window.entries().isEmpty());
        // A box on this road would be a fault: answered here so that it cannot block, and counted below.
        for (int i = 0; i < 4; ++i)
            MessageBox::setNextAnswer(MsgAnswer::Ok);
        QStringList captions;
        bool tickedByItself = true;
        QObject scope; // the hand below ends with the test
        whenModal<frmWizard>(&scope, [&](frmWizard* wizard) {
            const auto next = [&] {
                wizard->Command2()->click();
                captions.append(wizard->windowTitle());
            };
            captions.append(wizard->windowTitle());
            next();
            const int simulator = wizard->Combo1()->findText(QStringLiteral(" Local Simulator"));
            wizard->Combo1()->setCurrentIndex(simulator);
            wizard->Combo1_Click(simulator);
            next();
            wizard->Text1()->setText(QStringLiteral("alice"));
            wizard->Text2()->setText(QStringLiteral("pw-secret"));
            wizard->Text3()->setText(QStringLiteral("0211234567"));
            next();
            next();
            next();
            tickedByItself = wizard->ListView1()->topLevelItem(0)->checkState(0) == Qt::Checked;
            wizard->ListView1()->topLevelItem(0)->setCheckState(0, Qt::Checked);
            wizard->ListView1()->topLevelItem(2)->setCheckState(0, Qt::Checked);
            next();
            wizard->Check1()->click();
            wizard->Command1()->click(); // "Finished"
        });
        window.show();
        QTRY_COMPARE(captions.size(), 7);
        QTRY_COMPARE(window.statusText(), QStringLiteral("Status: Starting"));
        QVERIFY(window.service().serviceTick().isActive());
        QVERIFY(window.wizardShown());
        QCOMPARE(MessageBox::takeShown().size(), 0);
        MessageBox::reset();
        QCOMPARE(captions.last(), QStringLiteral("Setup Wizard Step 7 of 7"));
        QVERIFY(!tickedByItself);

        // The list shows the two templates, and its file holds them.
        QCOMPARE(webTexts(window.entries()), chosen);
        QCOMPARE(listCell(window.entryList(), 1, WebText), chosen[1]);
        QCOMPARE(listCell(window.entryList(), 1, PageAddress), shipped[2].subItem(1));
        const SelectionsLoad onDisk = LoadWebsiteLinks(selectionsFilePath(), 0, QLocale::system());
        QCOMPARE(webTexts(onDisk.entries), chosen);
        // The provider chosen is the one the Provider menu ticks, and it is stored already, as are the logon
        // details.
        QStringList ticked;
        for (const QAction* provider : window.providers().entries()) {
            if (provider->isChecked())
                ticked.append(provider->text());
        }
        QCOMPARE(ticked, QStringList{QStringLiteral(" Local Simulator")});
        QCOMPARE(storedSetting(QStringLiteral("Provider")),
                 installPath(QStringLiteral("SMS Local Simulator Logon Script.txt")));
        QCOMPARE(storedSetting(QStringLiteral("UserName")), QStringLiteral("alice"));
        QCOMPARE(storedSetting(QStringLiteral("Password")), QStringLiteral("pw-secret"));
        QCOMPARE(storedSetting(QStringLiteral("Destination")), QStringLiteral("0211234567"));

        // The exit keeps "Don't show this wizard again.", and the next start goes straight to the list.
        MessageBox::setNextAnswer(MsgAnswer::Yes);
        QVERIFY(window.close());
        QCOMPARE(storedSetting(QStringLiteral("ShowWizard")), QStringLiteral("1"));
        loadUserSettings();
        TestMainWindow next;
        int openedAgain = 0;
        QObject nextScope;
        whenModal<frmWizard>(&nextScope, [&](frmWizard* wizard) {
            ++openedAgain;
            wizard->reject();
        });
        next.show();
        QTRY_VERIFY(next.service().serviceTick().isActive());
        QTest::qWait(100);
        QCOMPARE(openedAgain, 0);
        QCOMPARE(webTexts(next.entries()), chosen);
    }

    void cancelAtTheFirstStart_endsTheProgram_andItsRemoteChannel()
    {
        TestHome home;
        const QString socket = RemoteChannel::defaultSocketPath();
        bool listeningWhileOpen = false;
        bool listeningAtTheEnd = true;
        QString captionSeen;
        QObject scope; // the hands below end with the test
        whenModal<frmWizard>(
            &scope,
            [&](frmWizard* wizard) {
                listeningWhileOpen = QFileInfo::exists(socket);
                captionSeen = wizard->windowTitle();
                // Looked at as the window ends the program, before the start-up's own end removes it anyway.
                auto* window = qobject_cast<frmList*>(wizard->parentWidget());
                QVERIFY(window);
                connect(window, &frmList::endedWithoutSaving, &scope,
                        [&] { listeningAtTheEnd = QFileInfo::exists(socket); });
                wizard->Check1()->click();
                wizard->Command1()->click(); // "Cancel"
            },
            QDeadlineTimer(30000));
        // A program that did not end is ended here, and the checks below fail.
        bool endedByTheTest = false;
        QTimer::singleShot(60000, &scope, [&] {
            endedByTheTest = true;
            QCoreApplication::exit(3);
        });

        const int code = runQuillmote(*qobject_cast<QApplication*>(QCoreApplication::instance()));
        QVERIFY(!endedByTheTest);
        QCOMPARE(code, 0);
        QCOMPARE(captionSeen, QStringLiteral("Setup Wizard Step 1 of 7"));
        QVERIFY(listeningWhileOpen);
        QVERIFY(!listeningAtTheEnd);
        QVERIFY(!QFileInfo::exists(socket));
        // ShowWizard alone reached the settings file; the list was never written.
        QCOMPARE(storedSetting(QStringLiteral("ShowWizard")), QStringLiteral("1"));
        QCOMPARE(storedSetting(QStringLiteral("AutomaticUpdates")), QStringLiteral("<absent>"));
        QCOMPARE(storedSetting(QStringLiteral("FirstStartDate")), QStringLiteral("<absent>"));
        QVERIFY(!QFile::exists(selectionsFilePath()));
    }
};

QTEST_MAIN(TestWizardRoad)
#include "tst_wizard_road.moc"
