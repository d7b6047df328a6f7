#pragma once

#include "ui/main_window_retrieval.h"
#include "schedule/scheduler.h"

class frmList;

// The main window as the scheduler sees it: its entries and list, progress bar, tick, and the retrieval,
// anchor search and forwarding of one due slot.
class MainWindowSchedule final : public ScheduleHost
{
public:
    explicit MainWindowSchedule(frmList& window) : m_window(window), m_retrieval(window) {}

    const QList<Entry>& entries() const override;
    void setEntryField(int row, int field, const QString& text) override;
    void selectRow(int row) override;
    void setProgress(int value) override;
    void stopTick() override;
    void startTick() override;
    bool retrieve(const QString& pageAddress) override;
    QString findText(const QString& anchor) override;
    QString forward(const QString& text) override;
    QDateTime now() const override;
    QLocale locale() const override;
    void slotFinished() override;

private:
    frmList& m_window;
    MainWindowRetrieval m_retrieval;
};
