// The main window's commands: the service's tick, refresh, delete, priority moves, the add-on, help, release
// notes and the paging commands.

#include "common/clock.h"
#include "common/install_paths.h"
#include "common/run_state.h"
#include "common/settings.h"
#include "ui/window_utils.h"
#include "ui/frm_grab.h"
#include "ui/frm_list.h"
#include "ui/help_commands.h"
#include "ui/main_window_retrieval.h"
#include "ui/main_window_schedule.h"

#include <QAction>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QTreeWidget>

namespace {

const QString kAddOnTitle = QStringLiteral("Quillmote Remote Ctrl Add-on");

} // namespace

const Clock& frmList::clock() const
{
    return m_clock ? *m_clock : systemClock();
}

void frmList::connectCommands()
{
    connect(&Timer1, &QTimer::timeout, this, &frmList::Timer1_Timer);
    connect(menuItem(QStringLiteral("ddmDelete")), &QAction::triggered, this, [this] { DeleteEntry(false); });
    connect(menuItem(QStringLiteral("ddmRefreshList")), &QAction::triggered, this, &frmList::RefreshList);
    connect(menuItem(QStringLiteral("ddmContents")), &QAction::triggered, this, &frmList::HelpContents);
    connect(menuItem(QStringLiteral("ddmReleaseNotes")), &QAction::triggered, this, &frmList::ReleaseNotes);
    connect(toolbarButton(4), &QAction::triggered, this, &frmList::RefreshList);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, &frmList::EditEntry);
    connect(toolbarButton(5), &QAction::triggered, this, [this] { DeleteEntry(true); });
    connect(toolbarButton(7), &QAction::triggered, this, &frmList::MoveEntryUp);
    connect(toolbarButton(8), &QAction::triggered, this, &frmList::MoveEntryDown);
    connect(toolbarButton(10), &QAction::triggered, this, &frmList::OpenAddOn);
    connect(findChild<QPushButton*>(QStringLiteral("Page_All")), &QPushButton::clicked, this,
            &frmList::Page_All);
    connect(findChild<QPushButton*>(QStringLiteral("Page_Next")), &QPushButton::clicked, this,
            &frmList::Page_Next);
    connect(findChild<QPushButton*>(QStringLiteral("Page_Previous")), &QPushButton::clicked, this,
            &frmList::Page_Previous);
    // The menu item names F5; a user expects the key to work.
    auto* refreshKey = new QShortcut(QKeySequence(Qt::Key_F5), this);
    connect(refreshKey, &QShortcut::activated, this, &frmList::RefreshList);
}

void frmList::Timer1_Timer()
{
    const int count = qBound(0, int(SecondCount), 5);
    const QString status = monitoringStatus(count);
    setStatusText(status);
    if (count == 5) {
        SecondCount = -1;
        m_scheduler.RunSchedule(*m_schedule, appSettings().FirstStartDate);
        afterSchedulerWork();
    }
    // The caption belongs to this tick, whatever the run showed meanwhile.
    setWindowTitle(captionFor(isMinimized(), status, windowTitle()));
    ++SecondCount;
}

void frmList::stopTick()
{
    Timer1.stop();
    setStatusText(QStringLiteral("Status: Stopped"));
}

void frmList::restartTick()
{
    setStatusText(QStringLiteral("Status: Starting"));
    Timer1.start();
}

void frmList::RefreshList()
{
    // A refresh while a run or paging command works would share its due-slot list: refused.
    if (runState().UpdateInProgress || m_scheduler.isWorking())
        return;
    Timer1.stop();
    runState().Activity = ActivityRun;
    setStatusText(QStringLiteral("Status: Refresh"));
    m_scheduler.RunSchedule(*m_schedule, appSettings().FirstStartDate);
    Timer1.start();
    runState().Activity = ActivityIdle;
    afterSchedulerWork();
}

void frmList::DeleteEntry(bool fromToolbar)
{
    // While a run or paging command works its slots point at list rows; removing one would send results to
    // the wrong entries.
    if (m_scheduler.isWorking())
        return;
    stopTick();
    const int row = selectedRow();
    if (!m_entries.isEmpty() && row >= 0) {
        m_entries.removeAt(row);
        markChanged();
        delete m_list->takeTopLevelItem(row);
    }
    restartTick();
    if (fromToolbar)
        toolbarButton(5)->setEnabled(false);
}

void frmList::EditEntry()
{
    if (selectedRow() < 0)
        return;
    stopTick();
    const int row = selectedRow();
    frmGrab dialog(RetrievalDialogMode::EditEntry, entrySettings(m_entries[row]), this);
    dialog.setClock(m_clock);
    // The dialog's test retrieval shows its status here; the progress bar is hidden while it runs.
    MainWindowRetrieval retrieval(*this);
    dialog.setRetrieveHost(&retrieval);
    connect(&dialog, &frmGrab::testStarted, m_progress, &QWidget::hide);
    connect(&dialog, &frmGrab::testFinished, this, [this] {
        setProgress(0);
        m_progress->show();
    });
    // The confirmed settings are in the list and saved before the window is active again.
    if (dialog.exec() == QDialog::Accepted && row < m_entries.size()) {
        Entry edited = m_entries[row];
        applyEntrySettings(edited, dialog.chosen());
        for (int field = 0; field < kEntryFieldCount; ++field)
            setEntryField(row, field, edited[field]);
        saveTellingUser();
    }
    Form_Activate();
    restartTick();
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
    if (m_scheduler.isWorking())
        return;
    StopTextingService();
    const int row = selectedRow();
    const int target = row + offset;
    if (m_entries.isEmpty() || row < 0 || target < 0 || target >= m_entries.size())
        return;
    const Entry moved = m_entries.takeAt(row);
    delete m_list->takeTopLevelItem(row);
    m_entries.insert(target, moved);
    markChanged();
    auto* item = new QTreeWidgetItem;
    for (int field = 0; field < kEntryFieldCount; ++field)
        item->setText(field, moved[field]);
    m_list->insertTopLevelItem(target, item);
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
    stopTick();
    showHelpTopic(this, 1000);
}

void frmList::ReleaseNotes()
{
    stopTick();
    openReleaseNotes(this);
}

void frmList::Page_All()
{
    m_scheduler.Page_All(*m_schedule);
    afterSchedulerWork();
}

void frmList::Page_Next()
{
    m_scheduler.Page_Next(*m_schedule);
    afterSchedulerWork();
}

void frmList::Page_Previous()
{
    m_scheduler.Page_Previous(*m_schedule);
    afterSchedulerWork();
}
