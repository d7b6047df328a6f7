#pragma once

#include "retrieval/retrieve.h"

class frmList;

// The main window as the retrieval sees it: its status line, caption and progress bar, and the entry of the
// current due slot, whose "Retrieved" column a real retrieval stamps.
class MainWindowRetrieval final : public RetrieveHost
{
public:
    explicit MainWindowRetrieval(frmList& window) : m_window(window) {}

    StatusLine& statusLine() override;
    ProgressIndicator& progressIndicator() override;
    void applyCaption() override;
    void stampRetrieved(const QString& text) override;

    // The main window's Retrieve: unattended in real mode (no message box may stall the service), with
    // boxes for the settings dialog's test.
    bool Retrieve(const QString& pageUrl, RetrieveMode mode);

private:
    frmList& m_window;
};
