/*
 * Implements MainWindowAccess over a frmList that the test already owns: both lookups return that
 * same window, and nothing new is created.
 */
#pragma once

#include "ui/capture_selection.h"
#include "ui/capture_state.h"
#include "ui/frm_list.h"

// A main window that is already there.
class ExistingMainWindow final : public MainWindowAccess
{
public:
    explicit ExistingMainWindow(frmList& window) : m_window(window) {}
    frmList* loadedMainWindow() override { return &m_window; }
    frmList& mainWindow() override { return m_window; }

private:
    // Held by reference, so the frmList must outlive this object.
    frmList& m_window;
};
