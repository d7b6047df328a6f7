#pragma once

// The main window of a test program, made as the program's start-up makes it.

#include "common/clock.h"
#include "core/texting_service.h"
#include "support/test_settings.h"
#include "ui/frm_list.h"

#include <QAbstractItemModel>
#include <QTreeView>

class SwitchableClock final : public Clock
{
public:
    QDateTime now() const override { return m_clock ? m_clock->now() : QDateTime::currentDateTime(); }
    void setClock(const Clock* clock) { m_clock = clock; }

private:
    const Clock* m_clock = nullptr;
};

// The main window with its own texting service on the test program's settings.
class ServiceForTest
{
protected:
    SwitchableClock m_testClock;
    TextingService m_testService{appSettings(), m_testClock};
};

class TestMainWindow : private ServiceForTest, public frmList
{
public:
    TestMainWindow() : frmList(m_testService) {}
    // Where the service reads the time from now on; the system clock when null.
    void setClock(const Clock* clock) { m_testClock.setClock(clock); }
};

// The text in a cell of the main window's list.
inline QString listCell(const QTreeView* list, int row, int column)
{
    return list->model()->index(row, column).data().toString();
}
