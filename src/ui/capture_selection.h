#pragma once

#include "ui/capture_state.h"

#include <memory>

class TextingService;

// The main window of a run, made when it is first asked for: a fresh capture that the user cancels never
// makes it, so no tray icon or add-on is started for nothing.
class MainWindowMadeOnDemand final : public MainWindowAccess
{
public:
    explicit MainWindowMadeOnDemand(TextingService& service);
    ~MainWindowMadeOnDemand() override;
    frmList* loadedMainWindow() override { return m_window.get(); }
    frmList& mainWindow() override;

private:
    TextingService& m_service;
    std::unique_ptr<frmList> m_window;
};

// The hand-off at the start: text highlighted in the user's browser becomes a fresh capture in the Retrieval
// Settings dialog, with the page's address when the browser gives it; with nothing highlighted the main
// window opens and comes to the front. Returns when the dialog has closed or the main window is shown.
void CaptureSelection(MainWindowAccess& mainWindow);
