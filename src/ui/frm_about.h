#pragma once

#include "updates/update_state.h"

#include <QDialog>

class QLineEdit;
class QRadioButton;
class QToolButton;
class ProviderLink;
struct Settings;

// "About Quillmote": the version, the user, the maker's links, and the automatic updates: on or off, the
// check interval (1 to 31 days), and a provider or template update started by hand. The switches change the
// program's settings at once; the settings file is written at the exit.
class frmAbout : public QDialog
{
    Q_OBJECT

public:
    // `folder` holds the provider scripts and templates; `updates` opens the update download dialog.
    frmAbout(Settings& settings, UpdateDialogRunner& updates, QString folder, QWidget* parent = nullptr);

    // "Quillmote™ Version 1.2.3".
    static QString versionText(int major, int minor, int revision);

    // The interval arrows: one day more or less, within 1 to 31.
    void stepInterval(int step);

    // "&Update Providers...": nothing when a script is open in another program; otherwise the scripts are
    // set aside and the update dialog opens.
    void UpdateProviders();
    // "&Update Templates...": the templates set aside and the update dialog opened.
    void UpdateTemplates();

private:
    void runUpdate(UpdateMode mode);

    Settings& m_settings;
    UpdateDialogRunner& m_updates;
    QString m_folder;
    QRadioButton* m_updatesOn = nullptr;
    QRadioButton* m_updatesOff = nullptr;
    QLineEdit* m_interval = nullptr;
    ProviderLink* m_webSite = nullptr;
    ProviderLink* m_support = nullptr;
};
