/*
 * Adapts frmList to ScheduleHost, so the scheduler reaches the window's entries, selection,
 * progress bar and Timer1 only through these forwards. Retrieval goes through the owned
 * MainWindowRetrieval, always in real mode. Forwarding always uses the provider held in the
 * application settings.
 */
#include "ui/main_window_schedule.h"

#include "common/clock.h"
#include "common/settings.h"
#include "ui/frm_list.h"
#include "retrieval/find_text.h"

const QList<Entry>& MainWindowSchedule::entries() const
{
    return m_window.entries();
}

void MainWindowSchedule::setEntryField(int row, int field, const QString& text)
{
    m_window.setEntryField(row, field, text);
}

void MainWindowSchedule::selectRow(int row)
{
    m_window.selectRow(row);
}

void MainWindowSchedule::setProgress(int value)
{
    m_window.setProgress(value);
}

void MainWindowSchedule::stopTick()
{
    // Stopping and starting Timer1 directly is what pauses and resumes the window's tick for the
    // scheduler.
    m_window.Timer1.stop();
}

void MainWindowSchedule::startTick()
{
    m_window.Timer1.start();
}

bool MainWindowSchedule::retrieve(const QString& pageAddress)
{
    return m_retrieval.Retrieve(pageAddress, RetrieveMode::Real);
}

QString MainWindowSchedule::findText(const QString& anchor)
{
    // The anchor is looked up in the stripped file named by the default retrieve options, the same
    // defaults Retrieve starts from.
    return FindTextInFile(defaultRetrieveOptions().strippedFile, anchor, &m_window);
}

QString MainWindowSchedule::forward(const QString& text)
{
    return m_window.ForwardMessage(appSettings().Provider, text);
}

QDateTime MainWindowSchedule::now() const
{
    return m_window.clock().now();
}

QLocale MainWindowSchedule::locale() const
{
    return QLocale::system();
}

void MainWindowSchedule::slotFinished()
{
    // Each finished slot triggers the window's save after unattended work.
    m_window.saveAfterUnattendedWork();
}
