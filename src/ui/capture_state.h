#pragma once

class frmList;

// What the Retrieval Settings dialog is editing: a fresh capture (1) or the main window's selected entry (2).
// The capture sets it; the dialog's OK and Cancel leave it at 2.
enum class RetrievalDialogMode : int { FreshCapture = 1, EditEntry = 2 };

RetrievalDialogMode retrievalDialogMode();
void setRetrievalDialogMode(RetrievalDialogMode mode);

// The main window as the capture and the Retrieval Settings dialog reach it. During a fresh capture the main
// window does not exist yet: it is made when the user confirms.
class MainWindowAccess
{
public:
    virtual ~MainWindowAccess() = default;
    // The main window when it has been made, else nullptr.
    virtual frmList* loadedMainWindow() = 0;
    // The main window, made (and loaded) first when it does not exist yet. It is not shown.
    virtual frmList& mainWindow() = 0;
};
