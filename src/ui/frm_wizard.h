#pragma once

#include "wizard/templates_file.h"

#include <QDialog>
#include <QList>
#include <QString>

class ProviderLink;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTreeWidget;
class TextingService;
class UpdateDialogRunner;

// The step the wizard opens at: the first, or the templates step after a template update.
enum class WizardStartStep : int { First = 0, Templates = 5 };

// "Setup Wizard": seven steps, one at a time, through what the program needs before it can work: the mobile
// provider, the logon details of its web SMS service and the phone the messages go to, how text is taken
// from a web page, and a first set of entries chosen from the templates. The provider and the logon details
// reach the settings file as soon as the user moves past their step; the ticked templates join the
// service's list (and the list is saved) when the user moves past the templates step. The wizard ends with
// Finished, with Cancel (which asks its owner to end the program) or with its close box.
class frmWizard : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kStepTotal = 7;
    static constexpr int kTemplatesStep = 5;
    static constexpr int kLastStep = kStepTotal - 1;

    // How the wizard was left: the close box (or Escape), "Finished", or "Cancel".
    enum class Ending { Closed, Finished, Cancelled };

    // `service` gives the settings and the entries; `updates` opens the update download dialog for
    // "> Provider Not Listed".
    frmWizard(TextingService& service, UpdateDialogRunner& updates,
              WizardStartStep start = WizardStartStep::First, QWidget* parent = nullptr);
    ~frmWizard() override;

    // "Setup Wizard Step <n> of 7", for the steps 1 to 7.
    static QString stepCaption(int step);

    // The step shown, 0 to 6 ("StepCount").
    int stepCount() const { return m_stepCount; }
    Ending ending() const { return m_ending; }

    // Fills the provider box from the provider scripts present, sorted, and selects the provider in use.
    void FillProviderList();
    // Reads the templates file into the templates list, and ticks those the list of entries already holds.
    void LoadWebsiteTemplates();
    void CheckKnownTemplates();
    // Why the templates file could not be read when the list is empty because of it; empty otherwise.
    QString templatesProblem() const { return m_templatesError; }

    // "Cancel" or "Finished", "Next >", "< Back".
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    // "> Provider Not Listed": the provider update, after which the provider box is filled again.
    void Label34_Click();
    // A provider picked from the box's list: its web site in the link.
    void Combo1_Click(int index);
    // The close box and Escape leave the wizard; they do not end the program as Cancel does.
    void reject() override;

    QComboBox* Combo1() const { return m_provider; }
    QLineEdit* Text1() const { return m_userName; }
    QLineEdit* Text2() const { return m_password; }
    QLineEdit* Text3() const { return m_destination; }
    QCheckBox* Check1() const { return m_dontShowAgain; }
    QPushButton* Command1() const { return m_cancel; }
    QPushButton* Command2() const { return m_next; }
    QPushButton* Command3() const { return m_back; }
    QTreeWidget* ListView1() const { return m_templateList; }
    ProviderLink* Label40() const { return m_webSite; }
    ProviderLink* Label34() const { return m_providerNotListed; }
    QStackedWidget* panels() const { return m_panels; }

signals:
    // The templates taken were added to the list, but the list could not be saved.
    void saveFailed();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildWelcomeStep();
    QWidget* buildProviderStep();
    QWidget* buildLogonStep();
    QWidget* buildCaptureStep();
    QWidget* buildRunningStep();
    QWidget* buildTemplatesStep();
    QWidget* buildWhereNowStep();
    void Form_Load();
    void Start();
    // Brings step `index` (0 to 6) to the front with its caption.
    void showStep(int index);
    void showProviderWebSite(const QString& entryName);
    void storeProvider();
    void storeLogonDetails();
    void addTickedTemplates();

    TextingService& m_service;
    UpdateDialogRunner& m_updates;
    WizardStartStep m_start;
    bool m_started = false;
    int m_stepCount = 0;
    Ending m_ending = Ending::Closed;
    QList<TemplateItem> m_templates;
    QString m_templatesError;

    QStackedWidget* m_panels = nullptr;
    QComboBox* m_provider = nullptr;
    ProviderLink* m_webSite = nullptr;
    ProviderLink* m_providerNotListed = nullptr;
    QLineEdit* m_userName = nullptr;
    QLineEdit* m_password = nullptr;
    QLineEdit* m_destination = nullptr;
    QTreeWidget* m_templateList = nullptr;
    QLabel* m_templatesNote = nullptr;
    QCheckBox* m_dontShowAgain = nullptr;
    QPushButton* m_back = nullptr;
    QPushButton* m_next = nullptr;
    QPushButton* m_cancel = nullptr;
};

// The wizard's own texts.
inline constexpr char16_t kWizardCancel[] = u"Cancel";
inline constexpr char16_t kWizardFinished[] = u"Finished";
inline constexpr char16_t kNoProviderWarning[] =
    u"Warning: You must specify a provider for Quillmote to operate correctly.";
// Two lines, broken by a carriage return.
inline constexpr char16_t kNoLogonWarning[] =
    u"Warning: You must specify a UserName, Password and Destination\rPhone Number for Quillmote to operate "
    u"correctly.";
