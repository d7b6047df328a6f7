#pragma once

#include "capture/capture_state.h"
#include "entries/frm_list.h"

#include <memory>

// The main window as the capture reaches it: made when first asked for.
class MainWindowMadeOnDemand final : public MainWindowAccess
{
public:
    frmList* loadedMainWindow() override { return m_window.get(); }
    frmList& mainWindow() override
    {
        if (!m_window)
            m_window = std::make_unique<frmList>();
        return *m_window;
    }

private:
    std::unique_ptr<frmList> m_window;
};

// A main window that is already there.
class ExistingMainWindow final : public MainWindowAccess
{
public:
    explicit ExistingMainWindow(frmList& window) : m_window(window) {}
    frmList* loadedMainWindow() override { return &m_window; }
    frmList& mainWindow() override { return m_window; }

private:
    frmList& m_window;
};
