// The main window's commands that need the window: delete, edit and move of the selected entry, the add-on,
// help and release notes; the service's commands are connected here to the menus, the tool bar and the
// hidden buttons.

#include "common/install_paths.h"
#include "common/settings.h"
#include "core/texting_service.h"
#include "model/entry_settings.h"
#include "ui/frm_about.h"
#include "ui/frm_grab.h"
#include "ui/frm_http_upload_download.h"
#include "ui/frm_list.h"
#include "ui/frm_sent_messages.h"
#include "ui/frm_wizard.h"
#include "ui/help_commands.h"
#include "ui/provider_menu.h"
#include "ui/window_utils.h"

#include <QAction>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QTreeView>

namespace {

const QString kAddOnTitle = QStringLiteral("Quillmote Remote Ctrl Add-on");

} // namespace

void frmList::connectCommands()
{
    connect(menuItem(QStringLiteral("ddmAddEntry")), &QAction::triggered, this, &frmList::AddEntryByHand);
    connect(menuItem(QStringLiteral("ddmDelete")), &QAction::triggered, this, [this] { DeleteEntry(false); });
    connect(menuItem(QStringLiteral("ddmRefreshList")), &QAction::triggered, &m_service,
            &TextingService::RefreshList);
    connect(menuItem(QStringLiteral("ddmContents")), &QAction::triggered, this, &frmList::HelpContents);
    connect(menuItem(QStringLiteral("ddmReleaseNotes")), &QAction::triggered, this, &frmList::ReleaseNotes);
    connect(menuItem(QStringLiteral("ddmAboutQuillmote")), &QAction::triggered, this, &frmList::About);
    connect(menuItem(QStringLiteral("ddmWizard")), &QAction::triggered, this, &frmList::SetupWizard);
    connect(toolbarButton(ToolbarButton::Refresh), &QAction::triggered, &m_service,
            &TextingService::RefreshList);
    connect(m_list, &QTreeView::doubleClicked, this, &frmList::EditEntry);
    connect(toolbarButton(ToolbarButton::DeleteEntry), &QAction::triggered, this,
            [this] { DeleteEntry(true); });
    connect(toolbarButton(ToolbarButton::MoveUp), &QAction::triggered, this, &frmList::MoveEntryUp);
    connect(toolbarButton(ToolbarButton::MoveDown), &QAction::triggered, this, &frmList::MoveEntryDown);
    connect(toolbarButton(ToolbarButton::RemoteControl), &QAction::triggered, this, &frmList::OpenAddOn);
    connect(findChild<QPushButton*>(QStringLiteral("Page_All")), &QPushButton::clicked, &m_service,
            &TextingService::Page_All);
    connect(findChild<QPushButton*>(QStringLiteral("Page_Next")), &QPushButton::clicked, &m_service,
            &TextingService::Page_Next);
    connect(findChild<QPushButton*>(QStringLiteral("Page_Previous")), &QPushButton::clicked, &m_service,
            &TextingService::Page_Previous);
    // The menu item names F5; a user expects the key to work.
    auto* refreshKey = new QShortcut(QKeySequence(Qt::Key_F5), this);
    connect(refreshKey, &QShortcut::activated, &m_service, &TextingService::RefreshList);
}

void frmList::DeleteEntry(bool fromToolbar)
{
    // While a run or paging command works its slots point at list rows; removing one would send results to
    // the wrong entries.
    if (m_service.isWorking())
        return;
    m_service.pauseTick();
    m_service.deleteEntry(selectedRow());
    m_service.restartTick();
    if (fromToolbar)
        toolbarButton(ToolbarButton::DeleteEntry)->setEnabled(false);
}

void frmList::equipRetrievalDialog(frmGrab& dialog)
{
    dialog.setClock(&m_service.clock());
    // The dialog's test retrieval shows its status here; the progress bar is hidden while it runs.
    dialog.setRetrieveHost(&m_service.testRetrievalHost());
    dialog.setRetrieveOptions(m_service.retrieveOptions());
    connect(&dialog, &frmGrab::testStarted, m_progress, &QWidget::hide);
    connect(&dialog, &frmGrab::testFinished, this, [this] {
        m_service.setProgress(0);
        m_progress->show();
    });
}

void frmList::AddEntryByHand()
{
    m_service.pauseTick();
    frmGrab dialog(RetrievalDialogMode::FreshCapture, EntrySettings{}, this);
    dialog.setTypedByHand(true);
    equipRetrievalDialog(dialog);
    if (dialog.exec() == QDialog::Accepted) {
        // A failed save is told; the entry stays in the list either way and is selected.
        addEntry(dialog.chosen());
        m_list->clearSelection();
        selectRow(int(m_service.entries().size()) - 1);
    }
    Form_Activate();
    m_service.restartTick();
}

void frmList::EditEntry()
{
    if (selectedRow() < 0)
        return;
    m_service.pauseTick();
    const int row = selectedRow();
    frmGrab dialog(RetrievalDialogMode::EditEntry, entrySettings(m_service.entries()[row]), this);
    equipRetrievalDialog(dialog);
    // The confirmed settings are in the list and saved before the window is active again.
    if (dialog.exec() == QDialog::Accepted && !m_service.editEntry(row, dialog.chosen()) &&
        row < m_service.entries().size())
        tellSaveFailed();
    Form_Activate();
    m_service.restartTick();
}

void frmList::MoveEntryUp()
{
    moveEntry(-1);
}

void frmList::MoveEntryDown()
{
    moveEntry(1);
}

void frmList::moveEntry(int offset)
{
    const int target = m_service.moveEntry(selectedRow(), offset);
    if (target < 0)
        return;
    m_list->clearSelection();
    selectRow(target);
}

void frmList::OpenAddOn()
{
    if (FindWindowByPattern(nullptr, u'*' + kAddOnTitle + u'*', QStringLiteral("*"))) {
        ActivateWindowByTitle(kAddOnTitle);
        return;
    }
    QProcess::startDetached(installPath(QStringLiteral("Farcaller")), {QStringLiteral("/c")}, installFolder());
}

void frmList::HelpContents()
{
    m_service.pauseTick();
    showHelpTopic(this, 1000);
}

void frmList::ReleaseNotes()
{
    m_service.pauseTick();
    openReleaseNotes(this);
}

void frmList::About()
{
    m_service.pauseTick();
    frmAbout dialog(m_service.settings(), *m_updateDialog, installFolder(), this);
    m_about = &dialog;
    runDialog(dialog);
    if (!m_endingWithoutSaving)
        m_service.restartTick();
}

void frmList::setSentMessagesLog(SentMessagesLog* log)
{
    m_sentMessagesLog = log;
    menuItem(QStringLiteral("ddmSentMessages"))->setEnabled(log != nullptr);
}

void frmList::SentMessages()
{
    if (!m_sentMessagesLog)
        return;
    if (!m_sentMessagesWindow) {
        m_sentMessagesWindow = new frmSentMessages(*m_sentMessagesLog, this);
        // It ends with the program, never holds it open.
        connect(this, &frmList::exitConfirmed, m_sentMessagesWindow, &QWidget::close);
        connect(this, &frmList::endedWithoutSaving, m_sentMessagesWindow, &QWidget::close);
    }
    m_sentMessagesWindow->show();
    m_sentMessagesWindow->raise();
    m_sentMessagesWindow->activateWindow();
}

frmSentMessages* frmList::sentMessagesWindow() const
{
    return m_sentMessagesWindow;
}

void frmList::SetupWizard()
{
    m_service.pauseTick();
    openWizard(WizardStartStep::First);
    if (!m_endingWithoutSaving)
        m_service.restartTick();
}

void frmList::openWizard(WizardStartStep start)
{
    frmWizard wizard(m_service, *m_updateDialog, start, this);
    connect(&wizard, &frmWizard::saveFailed, this, &frmList::tellSaveFailed);
    wizard.exec();
    if (wizard.ending() == frmWizard::Ending::Cancelled) {
        EndWithoutSaving();
        return;
    }
    // The provider in use may have changed, and the scripts with it.
    m_providers->LoadProviders();
    if (wizard.ending() == frmWizard::Ending::Finished) {
        // Opened after a template update that the About dialog started: back to the main window itself.
        if (m_about)
            m_about->reject();
        show();
        raise();
        activateWindow();
    }
    // An About dialog still open activates the window when it closes.
    if (!m_about || !m_about->isVisible())
        Form_Activate();
}

void frmList::EndWithoutSaving()
{
    m_endingWithoutSaving = true;
    m_service.serviceTick().stop();
    m_clockTick.stop();
    if (m_about)
        m_about->reject();
    // A message on its way is finished and its outcome kept (the service saves after every slot); the rest
    // of the run is left, and the window closes when the work returns.
    if (m_service.isWorking()) {
        m_exitPending = true;
        m_service.finishAfterCurrentSlot();
        return;
    }
    close();
}
