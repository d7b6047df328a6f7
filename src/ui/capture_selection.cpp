#include "ui/capture_selection.h"

#include "core/texting_service.h"
#include "ui/browser_capture.h"
#include "ui/frm_grab.h"
#include "ui/frm_list.h"
#include "ui/window_utils.h"

#include <QTimer>

#include <optional>

MainWindowMadeOnDemand::MainWindowMadeOnDemand(TextingService& service) : m_service(service) {}
MainWindowMadeOnDemand::~MainWindowMadeOnDemand() = default;

frmList& MainWindowMadeOnDemand::mainWindow()
{
    if (!m_window)
        m_window = std::make_unique<frmList>(m_service);
    return *m_window;
}

namespace {

// The Retrieval Settings dialog in its new-entry mode; the chosen settings when the user confirms it.
std::optional<EntrySettings> askFreshCapture(MainWindowMadeOnDemand& mainWindow, const QString& text,
                                             const QString& pageAddress)
{
    EntrySettings captured;
    captured.webText = text;
    captured.pageAddress = pageAddress;
    frmGrab dialog(RetrievalDialogMode::FreshCapture, captured);
    // Before the main window exists the test has nowhere to show its status, but it uses the user's server
    // logins and the service's clock like every other retrieval.
    dialog.setClock(&mainWindow.service().clock());
    dialog.setRetrieveOptions(mainWindow.service().retrieveOptions());
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.chosen();
}

// The confirmed capture joins the list; the main window is shown and activated.
void addCapturedEntry(MainWindowMadeOnDemand& mainWindow, const EntrySettings& chosen)
{
    frmList& window = mainWindow.mainWindow();
    window.addEntry(chosen);
    const bool wasVisible = window.isVisible();
    window.show();
    if (wasVisible) {
        // Already shown: showing it again is no activation.
        window.Form_Activate();
        return;
    }
    // A first show activates the window; a window shown before and hidden since is not activated by showing
    // it again, and is activated here instead.
    auto activated = std::make_shared<bool>(false);
    const QMetaObject::Connection watch =
        QObject::connect(&window, &frmList::activated, &window, [activated] { *activated = true; });
    QTimer::singleShot(0, &window, [&window, activated, watch] {
        QObject::disconnect(watch);
        if (!*activated)
            window.Form_Activate();
    });
}

} // namespace

void CaptureFreshText(MainWindowMadeOnDemand& mainWindow, const QString& text, const QString& pageAddress)
{
    const std::optional<EntrySettings> chosen = askFreshCapture(mainWindow, text, pageAddress);
    if (!chosen) {
        // The main window is there only when something made it; it closes through its exit question.
        if (frmList* window = mainWindow.loadedMainWindow())
            window->close();
        return;
    }
    addCapturedEntry(mainWindow, *chosen);
}

void CaptureArrivingText(MainWindowMadeOnDemand& mainWindow, const QString& text, const QString& pageAddress)
{
    if (const std::optional<EntrySettings> chosen = askFreshCapture(mainWindow, text, pageAddress))
        addCapturedEntry(mainWindow, *chosen);
}

void CaptureSelection(MainWindowMadeOnDemand& mainWindow)
{
    const CapturedSelection captured = takeBrowserSelection();
    if (!captured.text.isEmpty()) {
        CaptureFreshText(mainWindow, captured.text, captured.pageAddress);
        return;
    }
    mainWindow.mainWindow().show();
    ActivateWindowByTitle(frmList::normalCaption());
}
