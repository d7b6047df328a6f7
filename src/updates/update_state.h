#pragma once

// What an update is about, shared by the one who starts it (the About dialog, the wizard, the automatic
// update) and the update download dialog, for as long as that update runs.

enum class UpdateMode : int {
    None = 0,
    Providers = 1, // the About dialog or the automatic update
    Templates = 2,
    WizardProviders = 3, // the wizard's "Provider Not Listed"; behaves like Providers in the dialog
};

enum class UpdateCaller : int {
    Interactive = 1, // the user finishes the update with Ok or Cancel
    Automatic = 2,   // the dialog closes itself and the automatic update finishes it
};

struct UpdateState
{
    UpdateMode mode = UpdateMode::None;
    UpdateCaller caller = UpdateCaller::Interactive;
    // False when an attempt starts; true as soon as the downloaded file has been written.
    bool fileSaved = false;
};

inline bool isProviderUpdate(UpdateMode mode)
{
    return mode == UpdateMode::Providers || mode == UpdateMode::WizardProviders;
}

// Opens the update download dialog modally for `state` and returns when it has closed. The windows
// implement it; the automatic update and the tests call it.
class UpdateDialogRunner
{
public:
    virtual ~UpdateDialogRunner() = default;
    virtual void runUpdateDialog(UpdateState& state) = 0;
    // An update dialog is open (its event loop lets the clock tick on): no second update may start.
    virtual bool updateOpen() const = 0;
};
