#pragma once

#include <QString>

#include <memory>

class TextingService;
class frmList;

// The main window of a run, made when it is first asked for: a fresh capture that the user cancels never
// makes it, so no tray icon or add-on is started for nothing.
class MainWindowMadeOnDemand final
{
public:
    explicit MainWindowMadeOnDemand(TextingService& service);
    ~MainWindowMadeOnDemand();
    TextingService& service() { return m_service; }
    // The main window when it has been made, else nullptr.
    frmList* loadedMainWindow() { return m_window.get(); }
    // The main window, made (and loaded) first when it does not exist yet. It is not shown.
    frmList& mainWindow();

private:
    TextingService& m_service;
    std::unique_ptr<frmList> m_window;
};

// The hand-off at the start: text highlighted in the user's browser becomes a fresh capture in the Retrieval
// Settings dialog, with the page's address when the browser gives it; with nothing highlighted the main
// window opens and comes to the front. Returns when the dialog has closed or the main window is shown.
void CaptureSelection(MainWindowMadeOnDemand& mainWindow);

// A fresh capture of a text from a page: the Retrieval Settings dialog with the text and the address. On OK
// the main window is made when it does not exist yet, the entry joins its list (saved, a failure told in a
// box) and the window is shown and activated, which starts the service. On Cancel a main window that exists
// closes through its exit question; none is made.
void CaptureFreshText(MainWindowMadeOnDemand& mainWindow, const QString& text, const QString& pageAddress);

// A capture that arrives while the program runs (from the browser extension): the Retrieval Settings dialog
// with the text and the address; on OK the entry joins the main window's list as with a fresh capture, on
// Cancel nothing changes and the main window stays.
void CaptureArrivingText(MainWindowMadeOnDemand& mainWindow, const QString& text, const QString& pageAddress);
