/*
 * Takes the browser's selection. A non-empty text opens the retrieval dialog on it in
 * fresh-capture mode, with its page address. Otherwise the main list window is shown and brought
 * to the front in edit mode. That window is made only when first asked for.
 */
#include "capture/capture_selection.h"

#include "app/window_utils.h"
#include "capture/browser_capture.h"
#include "capture/frm_grab.h"
#include "entries/frm_list.h"

MainWindowMadeOnDemand::MainWindowMadeOnDemand() = default;
MainWindowMadeOnDemand::~MainWindowMadeOnDemand() = default;

frmList& MainWindowMadeOnDemand::mainWindow()
{
    // Made on the first call and kept for the object's life, so every later call returns the same
    // window.
    if (!m_window)
        m_window = std::make_unique<frmList>();
    return *m_window;
}

void CaptureSelection(MainWindowAccess& mainWindow)
{
    const CapturedSelection captured = takeBrowserSelection();
    if (!captured.text.isEmpty()) {
        setRetrievalDialogMode(RetrievalDialogMode::FreshCapture);
        frmGrab dialog(mainWindow);
        dialog.setWebText(captured.text);
        dialog.setPageAddress(captured.pageAddress);
        dialog.exec();
        return;
    }
    setRetrievalDialogMode(RetrievalDialogMode::EditEntry);
    mainWindow.mainWindow().show();
    ActivateWindowByTitle(frmList::normalCaption());
}
