/*
 * Runs the first-use setup wizard: seven panels in a stacked widget, stepped through by the Back
 * and Next buttons, with m_stepCount as the number of the panel being shown. Moving forward does
 * the work of the panel just left. Reaching the logon panel stores the provider, reaching the next
 * one stores the logon details, and reaching the last one adds the ticked site templates as
 * entries. All of it goes into the shared TextingService settings and entries. The panels are
 * built once in the constructor, and Form_Load then fills them from the settings. Start runs on
 * the first show, and can open straight at the templates when a template update asks for it.
 */
#include "ui/frm_wizard.h"

#include "common/install_paths.h"
#include "common/numeric_value.h"
#include "common/settings.h"
#include "core/texting_service.h"
#include "forwarding/provider_scripts.h"
#include "ui/frm_provider.h"
#include "ui/message_box.h"
#include "ui/settings_now.h"
#include "ui/window_utils.h"
#include "updates/provider_bundle.h"
#include "updates/update_state.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString kWebSite = QStringLiteral(QUILLMOTE_WEB_SITE);
const QString kSupportAddress = QStringLiteral(QUILLMOTE_SUPPORT_EMAIL);
const QString kWarningTitle = QStringLiteral("Warning");

// Width of the side picture, in logical pixels; the label is fixed to it so every panel's content
// starts at the same place.
constexpr int kPictureWidth = 110;
// Floor for the fixed dialog size worked out in showEvent.
constexpr QSize kMinimumSize(680, 460);

// The picture down the left side of every step: the program's icon over a band of colour.
QLabel* sidePicture(QWidget* parent)
{
    // The pixmap is made ratio times larger in device pixels and tagged with that ratio, so it
    // still lays out as 110 by 360 but stays sharp on scaled screens; at a ratio of 2 it is 220 by
    // 720 device pixels.
    const qreal ratio = parent->devicePixelRatioF();
    const QSize size(kPictureWidth, 360);
    QPixmap picture(size * ratio);
    picture.setDevicePixelRatio(ratio);
    QPainter painter(&picture);
    QLinearGradient band(0, 0, 0, size.height());
    band.setColorAt(0, QColor(0x1d, 0x4e, 0x89));
    band.setColorAt(1, QColor(0x6f, 0xa8, 0xdc));
    painter.fillRect(QRect(QPoint(0, 0), size), band);
    const int icon = 64;
    // The 64-pixel icon is centred across the band: (110 - 64) / 2 = 23 pixels from the left, 24
    // from the top.
    painter.drawPixmap((size.width() - icon) / 2, 24,
                       QIcon(QStringLiteral(":/icons/quillmote.svg")).pixmap(QSize(icon, icon), ratio));
    painter.end();
    auto* label = new QLabel(parent);
    label->setPixmap(picture);
    label->setAlignment(Qt::AlignTop);
    label->setFixedWidth(kPictureWidth);
    return label;
}

// Plain text, so a string is never taken as markup; it wraps to the panel's width.
QLabel* text(const QString& shown, QWidget* parent, bool bold = false)
{
    auto* label = new QLabel(shown, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (bold) {
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
    }
    return label;
}

// A bold lead-in ("Note", "Tip", "Important:") followed by its sentence, on one line that wraps.
QLabel* leadIn(const QString& lead, const QString& rest, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::RichText);
    label->setWordWrap(true);
    // Both parts are HTML-escaped because the label is rich text; only the lead-in gets the bold
    // tags.
    label->setText(QStringLiteral("<b>") + lead.toHtmlEscaped() + QStringLiteral("</b> ") +
                   rest.toHtmlEscaped());
    return label;
}

ProviderLink* link(const QString& caption, const char* name, ProviderLink::Look look, QWidget* parent)
{
    auto* made = new ProviderLink(parent, look);
    // The object name lets tests and style sheets find the link.
    made->setObjectName(QString::fromLatin1(name));
    made->setText(caption);
    return made;
}

// One step's panel: the picture on the left, the heading and the step's content on the right. Returns the
// layout that takes the content.
QVBoxLayout* stepPanel(QWidget* panel, const QString& heading)
{
    auto* title = new QLabel(heading, panel);
    title->setObjectName(QStringLiteral("Heading"));
    title->setTextFormat(Qt::PlainText);
    QFont font = title->font();
    font.setBold(true);
    // The heading is 1.5 times the panel font's point size, so a 9-point font gives a 13.5-point
    // heading.
    font.setPointSizeF(font.pointSizeF() * 1.5);
    title->setFont(font);

    auto* content = new QVBoxLayout;
    content->addWidget(title);
    content->addSpacing(8);
    // The row is installed as the panel's own layout. The content column gets stretch 1, so it
    // takes all the width the fixed-width picture leaves.
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(sidePicture(panel));
    row->addSpacing(12);
    row->addLayout(content, 1);
    return content;
}

// Provider names as the box lists them: without regard to letter case.
void sortProviderNames(QStringList& names)
{
    // Names that differ only in case sort case-sensitively, which keeps their order fixed. For
    // example "beta", "alpha", "Alpha" come out as "Alpha", "alpha", "beta", because 'A' sorts
    // before 'a'.
    std::stable_sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int folded = QString::compare(a, b, Qt::CaseInsensitive);
        return folded != 0 ? folded < 0 : a < b;
    });
}

} // namespace

frmWizard::frmWizard(TextingService& service, UpdateDialogRunner& updates, WizardStartStep start,
                     QWidget* parent)
    : QDialog(parent), m_service(service), m_updates(updates), m_start(start)
{
    setObjectName(QStringLiteral("frmWizard"));
    // The title starts at step 1; showStep keeps it in line with the panel shown.
    setWindowTitle(stepCaption(1));
    // A fixed dialog of the main window: no minimise or maximise box, no task bar entry of its own.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    setFont(programFont());
    setWindowIcon(QIcon(QStringLiteral(":/icons/quillmote.svg")));

    m_panels = new QStackedWidget(this);
    m_panels->setObjectName(QStringLiteral("Panels"));
    // The panels are added in step order, so a panel's index is its step number minus one. The
    // Next and Back switches and showStep rely on this order.
    m_panels->addWidget(buildWelcomeStep());
    m_panels->addWidget(buildProviderStep());
    m_panels->addWidget(buildLogonStep());
    m_panels->addWidget(buildCaptureStep());
    m_panels->addWidget(buildRunningStep());
    m_panels->addWidget(buildTemplatesStep());
    m_panels->addWidget(buildWhereNowStep());

    m_dontShowAgain = new QCheckBox(QStringLiteral("Don't show this wizard again."), this);
    m_dontShowAgain->setObjectName(QStringLiteral("Check1"));
    m_back = new QPushButton(QStringLiteral("< Back"), this);
    m_back->setObjectName(QStringLiteral("Command3"));
    m_back->setToolTip(QStringLiteral("Previous Step"));
    m_back->setEnabled(false);
    m_next = new QPushButton(QStringLiteral("Next >"), this);
    m_next->setObjectName(QStringLiteral("Command2"));
    m_next->setToolTip(QStringLiteral("Next Step"));
    m_cancel = new QPushButton(QString::fromUtf16(kWizardCancel), this);
    m_cancel->setObjectName(QStringLiteral("Command1"));
    m_cancel->setToolTip(QStringLiteral("Close Program"));
    // Return presses the button that has the focus, never one chosen behind the user's back.
    for (QPushButton* button : {m_back, m_next, m_cancel})
        button->setAutoDefault(false);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_dontShowAgain);
    bottom->addStretch(1);
    bottom->addWidget(m_back);
    bottom->addWidget(m_next);
    bottom->addSpacing(12);
    bottom->addWidget(m_cancel);
    auto* separator = new QFrame(this);
    separator->setFrameShape(QFrame::HLine);
    separator->setFrameShadow(QFrame::Sunken);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_panels, 1);
    layout->addWidget(separator);
    layout->addLayout(bottom);

    connect(m_back, &QPushButton::clicked, this, &frmWizard::Command3_Click);
    connect(m_next, &QPushButton::clicked, this, &frmWizard::Command2_Click);
    connect(m_cancel, &QPushButton::clicked, this, &frmWizard::Command1_Click);
    // Only the in-memory setting changes here; Command1_Click writes it out when the wizard is
    // cancelled.
    connect(m_dontShowAgain, &QCheckBox::clicked, this, [this](bool ticked) {
        // Kept in the settings; the exit writes it, or Cancel at once.
        m_service.settings().ShowWizard = ticked ? QStringLiteral("1") : QStringLiteral("0");
    });

    // Runs last, because it fills widgets that the build steps above create.
    Form_Load();
}

frmWizard::~frmWizard() = default;

QString frmWizard::stepCaption(int step)
{
    // For example, step 3 gives "Setup Wizard Step 3 of " followed by kStepTotal.
    return QStringLiteral("Setup Wizard Step %1 of %2").arg(step).arg(kStepTotal);
}

QWidget* frmWizard::buildWelcomeStep()
{
    auto* panel = new QWidget;
    QVBoxLayout* content = stepPanel(panel, QStringLiteral("What does Quillmote do?"));
    content->addWidget(text(
        QStringLiteral("Quillmote watches pieces of text on web pages for you. You highlight a piece of text "
                       "on a page and choose how often it should be looked at; at those times Quillmote "
                       "fetches the page, takes the text that follows the piece you highlighted and sends it "
                       "to your mobile phone as a text message, through your mobile provider's web SMS "
                       "service."),
        panel));
    content->addSpacing(8);
    content->addWidget(text(QStringLiteral("This wizard sets up what Quillmote needs for that."), panel));
    content->addSpacing(8);
    auto* press = new QLabel(panel);
    press->setTextFormat(Qt::RichText);
    press->setText(QStringLiteral("Press <b>Next</b> to continue or <b>Cancel</b> to exit."));
    content->addWidget(press);
    content->addStretch(1);
    content->addWidget(leadIn(QStringLiteral("Important:"),
                              QStringLiteral("You must complete all steps for Quillmote to operate correctly."),
                              panel));
    return panel;
}

QWidget* frmWizard::buildProviderStep()
{
    auto* panel = new QWidget;
    QVBoxLayout* content = stepPanel(panel, QStringLiteral("Getting Started..."));
    content->addWidget(text(
        QStringLiteral("Quillmote sends its messages through a texting account with your mobile provider: the "
                       "web page on which the provider's customers send text messages, with a user name and a "
                       "password of their own. If you do not have such an account yet, sign up for one on your "
                       "provider's web site first."),
        panel));
    content->addSpacing(8);
    content->addWidget(leadIn(
        QStringLiteral("Note"),
        QStringLiteral("if you already have an account simply select your provider and move to the next step."),
        panel));
    content->addSpacing(12);

    m_provider = new QComboBox(panel);
    m_provider->setObjectName(QStringLiteral("Combo1"));
    // A text box with a list: a provider can be typed as well as picked.
    m_provider->setEditable(true);
    m_provider->setInsertPolicy(QComboBox::NoInsert);
    m_provider->setMinimumContentsLength(28);
    // activated fires only when the user picks an item, not on setCurrentIndex, so
    // FillProviderList shows the web site itself.
    connect(m_provider, &QComboBox::activated, this, &frmWizard::Combo1_Click);
    m_providerNotListed =
        link(QStringLiteral("> Provider Not Listed"), "Label34", ProviderLink::Look::AlwaysHighlighted, panel);
    connect(m_providerNotListed, &ProviderLink::clicked, this, &frmWizard::Label34_Click);
    // Starts at the default web site; it changes only when a provider's script header gives a
    // start address.
    m_webSite = link(frmProvider::defaultWebSite(), "Label40", ProviderLink::Look::HoverHighlight, panel);
    // Opens whatever the link currently shows, that is, the address of the last provider chosen.
    connect(m_webSite, &ProviderLink::clicked, this, [this] { OpenDocument(m_webSite->text()); });
    // The pointer over the panel puts the web site link back to plain text.
    panel->setMouseTracking(true);
    panel->installEventFilter(this);

    auto* fields = new QFormLayout;
    fields->addRow(QStringLiteral("Provider:"), m_provider);
    fields->addRow(QString(), m_providerNotListed);
    fields->addRow(QStringLiteral("Your Providers Website:"), m_webSite);
    content->addLayout(fields);
    content->addStretch(1);
    return panel;
}

QWidget* frmWizard::buildLogonStep()
{
    auto* panel = new QWidget;
    QVBoxLayout* content = stepPanel(panel, QStringLiteral("Provider Logon"));
    content->addWidget(text(QStringLiteral("Enter the Username and Password that your mobile phone company has "
                                           "supplied for your texting account."),
                            panel));
    content->addSpacing(12);
    m_userName = new QLineEdit(panel);
    m_userName->setObjectName(QStringLiteral("Text1"));
    m_password = new QLineEdit(panel);
    m_password->setObjectName(QStringLiteral("Text2"));
    m_password->setEchoMode(QLineEdit::Password);
    // One "*" per character, whatever the style would draw.
    m_password->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
    m_destination = new QLineEdit(panel);
    m_destination->setObjectName(QStringLiteral("Text3"));
    auto* fields = new QFormLayout;
    fields->addRow(QStringLiteral("Your SMS User Name:"), m_userName);
    fields->addRow(QStringLiteral("Your SMS Service Password:"), m_password);
    fields->addRow(QStringLiteral("Mobile Number to send txt's to:"), m_destination);
    content->addLayout(fields);
    content->addStretch(1);
    return panel;
}

QWidget* frmWizard::buildCaptureStep()
{
    auto* panel = new QWidget;
    QVBoxLayout* content = stepPanel(panel, QStringLiteral("Grabbing txt from the web..."));
    // What the user presses in the browser: the program's own icon, as the desktop shows it.
    auto* button = new QLabel(panel);
    button->setObjectName(QStringLiteral("BrowserButton"));
    button->setPixmap(QIcon(QStringLiteral(":/icons/quillmote.svg")).pixmap(48, 48));
    auto* steps = new QVBoxLayout;
    steps->addWidget(text(QStringLiteral("1. Use your web browser (Chromium, Firefox or another) to go to a "
                                         "favourite web site."),
                          panel));
    steps->addSpacing(8);
    steps->addWidget(text(QStringLiteral("2. Highlight the text you want to receive, then start Quillmote with "
                                         "the keyboard shortcut your desktop gives it. Quillmote takes the "
                                         "highlighted text and the page's address and asks when to retrieve "
                                         "it."),
                          panel));
    auto* row = new QHBoxLayout;
    row->addWidget(button, 0, Qt::AlignTop);
    row->addSpacing(8);
    row->addLayout(steps, 1);
    content->addLayout(row);
    content->addStretch(1);
    return panel;
}

QWidget* frmWizard::buildRunningStep()
{
    auto* panel = new QWidget;
    QVBoxLayout* content = stepPanel(panel, QStringLiteral("You have grabbed txt, now what?"));
    content->addWidget(
        text(QStringLiteral("Quillmote collects the text and forwards it to your phone at the times "
                            "you chose, so it has to be left running."),
             panel));
    content->addSpacing(8);
    content->addWidget(text(QStringLiteral("For this to work correctly three things must happen."), panel));
    content->addSpacing(4);
    content->addWidget(text(QStringLiteral("1. You must leave your computer running."), panel));
    content->addWidget(text(
        QStringLiteral("2. You must have a connection to the internet         and it must be active."), panel));
    auto* running =
        link(QStringLiteral("3. Quillmote must be running."), "Label32", ProviderLink::Look::Plain, panel);
    // The third point doubles as a link that opens a mail to the support address.
    connect(running, &ProviderLink::clicked, this,
            [] { OpenDocument(QStringLiteral("mailto:") + kSupportAddress); });
    content->addWidget(running);
    content->addSpacing(12);
    auto* note = link(QStringLiteral("Note"), "Label26", ProviderLink::Look::Plain, panel);
    QFont bold = note->font();
    bold.setBold(true);
    note->setFont(bold);
    connect(note, &ProviderLink::clicked, this, [] { OpenDocument(kWebSite); });
    auto* noteRow = new QHBoxLayout;
    noteRow->addWidget(note, 0, Qt::AlignTop);
    noteRow->addWidget(
        text(QStringLiteral("Quillmote requires a constant connection to the internet to operate correctly."),
             panel),
        1);
    content->addLayout(noteRow);
    content->addStretch(1);
    return panel;
}

QWidget* frmWizard::buildTemplatesStep()
{
    auto* panel = new QWidget;
    QVBoxLayout* content = stepPanel(panel, QStringLiteral("Popular sites to include in Quillmote."));
    content->addWidget(text(
        QStringLiteral("Tick the sites you would like Quillmote to watch for you, then press Next. The sites "
                       "come without times of day: set them later by double-clicking the entry in the main "
                       "window."),
        panel));
    content->addSpacing(4);
    content->addWidget(leadIn(QStringLiteral("Tip"),
                              QStringLiteral("to download more choices goto Help About then click on Update "
                                             "Templates... this will download more sites."),
                              panel));
    m_templatesNote = text(QString(), panel);
    m_templatesNote->setObjectName(QStringLiteral("TemplatesProblem"));
    // Hidden until LoadWebsiteTemplates finds the templates file unreadable; the red text marks it
    // as a problem.
    m_templatesNote->setStyleSheet(QStringLiteral("QLabel { color: #c00000; }"));
    m_templatesNote->hide();
    content->addWidget(m_templatesNote);

    m_templateList = new QTreeWidget(panel);
    m_templateList->setObjectName(QStringLiteral("ListView1"));
    // One column for each template's main text, plus one for each of its sub-items.
    m_templateList->setColumnCount(kTemplateSubItemCount + 1);
    QStringList titles;
    for (int column = 0; column <= kTemplateSubItemCount; ++column)
        titles.append(templateColumnTitle(column));
    m_templateList->setHeaderLabels(titles);
    m_templateList->setRootIsDecorated(false);
    m_templateList->setUniformRowHeights(true);
    m_templateList->setAllColumnsShowFocus(true);
    // Without a stretching last column, the widths that LoadWebsiteTemplates sets to fit the
    // contents are kept.
    m_templateList->header()->setStretchLastSection(false);
    content->addWidget(m_templateList, 1);
    return panel;
}

QWidget* frmWizard::buildWhereNowStep()
{
    auto* panel = new QWidget;
    QVBoxLayout* content = stepPanel(panel, QStringLiteral("Where to now?"));
    content->addWidget(
        text(QStringLiteral(
                 "To change an entry's settings later, start Quillmote without highlighting any text (from "
                 "the desktop's menu, a terminal or its keyboard shortcut): the list of entries opens, and "
                 "a double-click on an entry opens its settings."),
             panel));
    content->addSpacing(8);
    content->addWidget(
        leadIn(QStringLiteral("Tip"),
               QStringLiteral("choose text that stays the same when the site is updated, such as a "
                              "heading or a label just before the text you want, so that "
                              "Quillmote can always find it."),
               panel));
    content->addSpacing(12);
    content->addWidget(
        text(QStringLiteral("Thanks for purchasing -or- using Quillmote, any suggested improvements "
                            "are welcome. Please email them to:"),
             panel));
    auto* support = link(kSupportAddress, "Label38", ProviderLink::Look::AlwaysHighlighted, panel);
    // The mail goes to the link's own text, so it always matches the address shown.
    connect(support, &ProviderLink::clicked, this,
            [support] { OpenDocument(QStringLiteral("mailto:") + support->text()); });
    content->addWidget(support);
    content->addSpacing(8);
    content->addWidget(text(QStringLiteral("To upgrade this software visit our website:"), panel));
    auto* site = link(kWebSite, "Label42", ProviderLink::Look::AlwaysHighlighted, panel);
    connect(site, &ProviderLink::clicked, this, [] { OpenDocument(kWebSite); });
    content->addWidget(site);
    content->addStretch(1);
    return panel;
}

void frmWizard::Form_Load()
{
    // The provider list has to be filled before it can be matched against the provider in the
    // settings.
    FillProviderList();
    const Settings& settings = m_service.settings();
    m_userName->setText(settings.UserName);
    m_password->setText(settings.Password);
    m_destination->setText(settings.Destination);
    LoadWebsiteTemplates();
    // Must follow LoadWebsiteTemplates, because it ticks rows by their position in m_templates.
    CheckKnownTemplates();
    // A ShowWizard of 1 ticks the box and 0 clears it. Any other value, including one that is not
    // a number, leaves the box as it is.
    const double showWizard = numericValue(settings.ShowWizard);
    if (showWizard == 1)
        m_dontShowAgain->setChecked(true);
    else if (showWizard == 0)
        m_dontShowAgain->setChecked(false);
    showStep(0);
}

void frmWizard::showEvent(QShowEvent* event)
{
    // The size is fixed once, before the first show, and is large enough for the biggest panel.
    if (!m_started) {
        // A fixed size that holds every step, within the screen.
        QSize size = sizeHint().expandedTo(kMinimumSize);
        if (const QScreen* shown = screen())
            size = size.boundedTo(shown->availableSize() * 9 / 10);
        setFixedSize(size);
    }
    QDialog::showEvent(event);
    // Start runs after the base class has shown the window, and only on the first show, so a
    // second show does not reset the step.
    if (!m_started) {
        m_started = true;
        Start();
    }
}

void frmWizard::Start()
{
    if (m_start == WizardStartStep::Templates) {
        // Opened by a template update: straight to the new templates, with the step before it one Back away.
        m_stepCount = kTemplatesStep - 1;
        m_back->setEnabled(true);
        Command2_Click();
    } else {
        m_stepCount = 0;
        showStep(0);
    }
    // Afterwards m_start reads First, whatever the wizard was opened with.
    m_start = WizardStartStep::First;
}

void frmWizard::showStep(int index)
{
    // The index counts from 0 and the caption from 1.
    setWindowTitle(stepCaption(index + 1));
    m_panels->setCurrentIndex(index);
}

void frmWizard::FillProviderList()
{
    m_provider->clear();
    QStringList names = providerEntryNames(installFolder());
    sortProviderNames(names);
    m_provider->addItems(names);
    // Nothing chosen until the provider in use is found among them.
    m_provider->setCurrentIndex(-1);
    m_provider->setEditText(QString());
    const QString& inUse = m_service.settings().Provider;
    for (int i = 0; i < names.size(); ++i) {
        // Names are compared through their script paths, because the settings keep the path and
        // not the name.
        if (ProviderScriptPath(names[i]) == inUse) {
            m_provider->setCurrentIndex(i);
            showProviderWebSite(names[i]);
            break;
        }
    }
}

void frmWizard::Combo1_Click(int index)
{
    // A negative index means no item and is skipped.
    if (index >= 0)
        showProviderWebSite(m_provider->itemText(index));
}

void frmWizard::showProviderWebSite(const QString& entryName)
{
    // A script that is gone has no header either.
    const std::optional<ScriptHeader> header = ReadScriptHeader(ProviderScriptPath(entryName));
    if (header && header->present) {
        m_webSite->setText(header->startAddress);
        m_webSite->setToolTip(header->startAddress);
        return;
    }
    // With no header, the link keeps the address it showed before and only the warning appears.
    MessageBox::show(this, QString::fromUtf16(kHeaderMissingMessage), kWarningTitle, MsgIcon::Exclamation);
}

void frmWizard::LoadWebsiteTemplates()
{
    // On failure the error text is put in m_templatesError and the list comes back as read,
    // possibly empty.
    m_templates = ::LoadWebsiteTemplates(templatesFilePath(), &m_templatesError);
    m_templateList->clear();
    for (const TemplateItem& item : std::as_const(m_templates)) {
        QStringList columns{item.mainText};
        for (const QString& subItem : item.subItems)
            columns.append(subItem);
        // Rows are added in the order of m_templates, so row i is template i. CheckKnownTemplates
        // and addTickedTemplates both index by that position.
        auto* row = new QTreeWidgetItem(m_templateList, columns);
        row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
        row->setCheckState(0, Qt::Unchecked);
    }
    // Without the file there is nothing to choose; the wizard goes on all the same.
    m_templatesNote->setText(
        m_templatesError.isEmpty()
            ? QString()
            : QStringLiteral("No sites to choose from: the templates file could not be read (") +
                  m_templatesError + QStringLiteral(")."));
    m_templatesNote->setVisible(!m_templatesError.isEmpty());
    // Done after all rows are in, so each column fits its widest text.
    for (int column = 0; column < m_templateList->columnCount(); ++column)
        m_templateList->resizeColumnToContents(column);
}

void frmWizard::CheckKnownTemplates()
{
    // known holds one flag per template, in the same order as the rows. Each flag that is set
    // ticks its row, and rows without a flag are left unticked.
    const QList<bool> known = ::CheckKnownTemplates(m_templates, m_service.entries());
    for (int i = 0; i < known.size(); ++i) {
        if (known[i])
            m_templateList->topLevelItem(i)->setCheckState(0, Qt::Checked);
    }
}

void frmWizard::Command2_Click()
{
    // The counter never goes past kLastStep; Next is disabled there anyway.
    if (m_stepCount < kLastStep)
        ++m_stepCount;
    switch (m_stepCount) {
    case 1:
        showStep(1);
        m_back->setEnabled(true);
        m_provider->setFocus();
        break;
    case 2:
        // The panel changes before the provider is stored, so any warning appears over the logon
        // panel.
        showStep(2);
        storeProvider();
        m_userName->setFocus();
        break;
    case 3:
        showStep(3);
        // The logon details are checked and kept on the way out of the logon panel.
        storeLogonDetails();
        break;
    case 4:
        showStep(4);
        break;
    case 5:
        showStep(5);
        // Repaints the list, so ticks set while the panel was hidden show up.
        m_templateList->update();
        m_templateList->setFocus();
        break;
    case kLastStep:
        // Entries are added before the last panel shows. If the save fails, only saveFailed is
        // emitted and the wizard still moves on.
        addTickedTemplates();
        showStep(kLastStep);
        // The Cancel button becomes the finish button. Command1_Click tells the two apart by this
        // caption.
        m_cancel->setText(QString::fromUtf16(kWizardFinished));
        m_next->setEnabled(false);
        m_cancel->setFocus();
        break;
    default:
        break;
    }
}

void frmWizard::Command3_Click()
{
    // The counter never goes below 0.
    if (m_stepCount > 0)
        --m_stepCount;
    switch (m_stepCount) {
    case 0:
        showStep(0);
        // There is nothing before the first panel, so Back turns off.
        m_back->setEnabled(false);
        m_next->setFocus();
        break;
    case kTemplatesStep:
        showStep(kTemplatesStep);
        // Coming back from the last panel undoes what reaching it changed: the Cancel caption and
        // the disabled Next.
        m_cancel->setText(QString::fromUtf16(kWizardCancel));
        m_next->setEnabled(true);
        m_back->setFocus();
        break;
    default:
        showStep(m_stepCount);
        break;
    }
}

void frmWizard::storeProvider()
{
    // Takes what is in the box, whether picked from the list or typed.
    const QString typed = m_provider->currentText();
    if (typed.isEmpty()) {
        // The step has changed already: Back returns to the provider.
        MessageBox::show(this, QString::fromUtf16(kNoProviderWarning), kWarningTitle, MsgIcon::Exclamation);
        return;
    }
    // A typed provider without a script is kept as it is; the Provider menu and the forwarding deal with it.
    Settings& settings = m_service.settings();
    // The typed or picked name is stored as its script path, whether or not that script exists.
    settings.Provider = ProviderScriptPath(typed);
    // Only the Provider key is written out at once; the label names it in any failure message.
    writeSettingsNow(this, {{QStringLiteral("Provider"), settings.Provider}}, QStringLiteral("provider"));
}

void frmWizard::storeLogonDetails()
{
    // All three fields must be filled. Otherwise the warning appears and nothing is kept, although
    // the panel has already moved on.
    if (m_userName->text().isEmpty() || m_password->text().isEmpty() || m_destination->text().isEmpty()) {
        MessageBox::show(this, QString::fromUtf16(kNoLogonWarning), kWarningTitle, MsgIcon::Exclamation);
        return;
    }
    keepLogonDetails(this, m_service.settings(),
                     LogonDetails{m_userName->text(), m_password->text(), m_destination->text()});
}

void frmWizard::addTickedTemplates()
{
    QList<bool> ticked;
    // One flag per row, in row order, which is the order of m_templates.
    ticked.reserve(m_templateList->topLevelItemCount());
    for (int i = 0; i < m_templateList->topLevelItemCount(); ++i)
        ticked.append(m_templateList->topLevelItem(i)->checkState(0) == Qt::Checked);
    // Those already in the list, taken before or added by hand, are not added twice.
    const QList<Entry> added = newTemplateEntries(m_templates, ticked, m_service.entries());
    // addEntries returning false means the entries could not be saved; the signal leaves it to the
    // listener to report.
    if (!m_service.addEntries(added))
        emit saveFailed();
}

void frmWizard::Command1_Click()
{
    // The caption decides: after the last step it reads as finished and the dialog is accepted. In
    // that case ShowWizard is not written here.
    if (m_cancel->text() == QString::fromUtf16(kWizardFinished)) {
        m_ending = Ending::Finished;
        QDialog::accept();
        return;
    }
    // The choice of the check box survives the end of the program; nothing else is written.
    writeSettingsNow(this, {{QStringLiteral("ShowWizard"), m_service.settings().ShowWizard}},
                     QStringLiteral("choice to show the setup wizard"));
    m_ending = Ending::Cancelled;
    // Calls the base reject directly, so the override below does not replace Cancelled with
    // Closed.
    QDialog::reject();
}

void frmWizard::reject()
{
    // Reached by the close box and the Escape key, which end the wizard as Closed without writing
    // any settings.
    m_ending = Ending::Closed;
    QDialog::reject();
}

void frmWizard::Label34_Click()
{
    // The user asks for the update: the scripts are set aside without asking whether another program has one
    // open.
    BackupProviderScripts(installFolder());
    UpdateState state;
    state.mode = UpdateMode::WizardProviders;
    state.caller = UpdateCaller::Interactive;
    // Runs in the wizard's provider mode, as a request made by the user.
    m_updates.runUpdateDialog(state);
    // Refills the box so new scripts appear, and looks for the saved provider again.
    FillProviderList();
}

bool frmWizard::eventFilter(QObject* watched, QEvent* event)
{
    // A move over the panel, which tracks the mouse, clears the link's hover look. Moves over the
    // link itself leave it alone.
    if (event->type() == QEvent::MouseMove && watched != m_webSite)
        m_webSite->setHovered(false);
    // The event is passed on, never consumed.
    return QDialog::eventFilter(watched, event);
}
