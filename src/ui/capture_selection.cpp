#include "ui/capture_selection.h"

#include "ui/window_utils.h"
#include "ui/browser_capture.h"
#include "ui/frm_grab.h"
#include "ui/frm_list.h"

MainWindowMadeOnDemand::MainWindowMadeOnDemand(TextingService& service) : m_service(service) {}
MainWindowMadeOnDemand::~MainWindowMadeOnDemand() = default;

frmList& MainWindowMadeOnDemand::mainWindow()
{
    if (!m_window)
        m_window = std::make_unique<frmList>(m_service);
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
