/*
 * Builds the About dialog: a logo, the version line, site and support links opened through
 * OpenDocument, the logged-on user, and a group that edits two update settings straight in the
 * shared Settings object as the user clicks. The radio buttons write "1" or "0" into
 * AutomaticUpdates, and the arrows step the read-only interval box and copy its text into
 * UpdatesCheckInterval on each step. The two update buttons back up the scripts or the templates
 * in the given folder, then hand an interactive UpdateState to the update runner. OK only accepts,
 * because the settings have already changed by then.
 */
#include "ui/frm_about.h"

#include "common/numeric_value.h"
#include "common/settings.h"
#include "common/shell_utils.h"
#include "ui/frm_provider.h"
#include "ui/window_utils.h"
#include "updates/provider_bundle.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Bounds of the check interval in days, tested against the numeric value in the box. A step is
// refused once the value is at or past the bound it moves towards.
constexpr int kShortestInterval = 1;
constexpr int kLongestInterval = 31;

// The label is parented to `parent`, so Qt owns and deletes it. The caller keeps the pointer only
// when it needs to change the label later.
QLabel* label(const QString& text, const QString& name, QWidget* parent)
{
    auto* made = new QLabel(text, parent);
    made->setObjectName(name);
    return made;
}

// The link is made with only its parent, so its text is set afterwards.
ProviderLink* link(const QString& text, const QString& name, QWidget* parent)
{
    auto* made = new ProviderLink(parent);
    made->setObjectName(name);
    made->setText(text);
    return made;
}

} // namespace

QString frmAbout::versionText(int major, int minor, int revision)
{
    return QStringLiteral("Quillmote\u2122 Version %1.%2.%3").arg(major).arg(minor).arg(revision);
}

frmAbout::frmAbout(Settings& settings, UpdateDialogRunner& updates, QString folder, QWidget* parent)
    : QDialog(parent), m_settings(settings), m_updates(updates), m_folder(std::move(folder))
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("About Quillmote"));
    // The title bar keeps only the close box, and the frame cannot be resized on Windows.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    setFont(programFont());
    setWindowIcon(QIcon(QStringLiteral(":/icons/quillmote.svg")));

    auto* logo = label(QString(), QStringLiteral("Image1"), this);
    logo->setPixmap(QIcon(QStringLiteral(":/icons/logo.svg")).pixmap(64, 64));
    logo->setAlignment(Qt::AlignTop);

    auto* version =
        label(versionText(QUILLMOTE_VERSION_MAJOR, QUILLMOTE_VERSION_MINOR, QUILLMOTE_VERSION_PATCH),
              QStringLiteral("Label1"), this);
    QFont bold = version->font();
    bold.setBold(true);
    version->setFont(bold);
    m_webSite = link(QStringLiteral(QUILLMOTE_WEB_SITE), QStringLiteral("Label40"), this);
    m_support = link(QStringLiteral(QUILLMOTE_SUPPORT_EMAIL), QStringLiteral("Label3"), this);
    // These lambdas capture nothing, so they stay valid for as long as the connection lasts. The
    // address and the mailto: link come from build-time macros.
    connect(m_webSite, &ProviderLink::clicked, this, [] { OpenDocument(QStringLiteral(QUILLMOTE_WEB_SITE)); });
    connect(m_support, &ProviderLink::clicked, this,
            [] { OpenDocument(QStringLiteral("mailto:") + QStringLiteral(QUILLMOTE_SUPPORT_EMAIL)); });

    auto* feedback = new QHBoxLayout;
    feedback->addWidget(label(QStringLiteral("Feedback To:"), QStringLiteral("Label4"), this));
    feedback->addWidget(m_support);
    feedback->addStretch();
    auto* user = new QHBoxLayout;
    user->addWidget(label(QStringLiteral("User:"), QStringLiteral("Label5"), this));
    user->addWidget(label(GetLogonUserName(), QStringLiteral("Label6"), this));
    user->addStretch();

    auto* frame = new QGroupBox(QStringLiteral("Automatic Provider / Template Updates"), this);
    frame->setObjectName(QStringLiteral("Frame1"));
    m_updatesOn = new QRadioButton(QStringLiteral("Updates On"), frame);
    m_updatesOn->setObjectName(QStringLiteral("Option1"));
    m_updatesOff = new QRadioButton(QStringLiteral("Updates Off"), frame);
    m_updatesOff->setObjectName(QStringLiteral("Option2"));
    // The stored setting is text, so it is compared by its numeric value rather than as a string.
    const double automatic = numericValue(m_settings.AutomaticUpdates);
    // Any other stored value selects neither, until the user picks one.
    m_updatesOn->setChecked(automatic == 1);
    m_updatesOff->setChecked(automatic == 0);
    // A click writes the setting at once; closing the dialog does not undo it.
    connect(m_updatesOn, &QRadioButton::clicked, this,
            [this] { m_settings.AutomaticUpdates = QStringLiteral("1"); });
    connect(m_updatesOff, &QRadioButton::clicked, this,
            [this] { m_settings.AutomaticUpdates = QStringLiteral("0"); });

    // The box starts with the stored text as it is, even when that text is out of range. Because
    // the box is read-only and disabled, the arrows are the only way to change it.
    m_interval = new QLineEdit(m_settings.UpdatesCheckInterval, frame);
    m_interval->setObjectName(QStringLiteral("Text1"));
    m_interval->setReadOnly(true);
    m_interval->setEnabled(false);
    m_interval->setMaximumWidth(40);
    auto* up = new QToolButton(frame);
    up->setObjectName(QStringLiteral("UpDown1Up"));
    up->setArrowType(Qt::UpArrow);
    auto* down = new QToolButton(frame);
    down->setObjectName(QStringLiteral("UpDown1Down"));
    down->setArrowType(Qt::DownArrow);
    connect(up, &QToolButton::clicked, this, [this] { stepInterval(1); });
    connect(down, &QToolButton::clicked, this, [this] { stepInterval(-1); });
    auto* arrows = new QVBoxLayout;
    arrows->setSpacing(0);
    arrows->addWidget(up);
    arrows->addWidget(down);

    auto* frameLayout = new QGridLayout(frame);
    frameLayout->addWidget(m_updatesOn, 0, 0);
    frameLayout->addWidget(m_updatesOff, 1, 0);
    auto* interval = new QHBoxLayout;
    interval->addWidget(label(QStringLiteral("Check Interval:"), QStringLiteral("Label7"), frame));
    interval->addWidget(m_interval);
    interval->addLayout(arrows);
    interval->addWidget(label(QStringLiteral("Day(s)"), QStringLiteral("Label8"), frame));
    interval->addStretch();
    frameLayout->addLayout(interval, 0, 1, 2, 1);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("Command1"));
    // Only OK is a default button. The update buttons turn autoDefault off so that Enter never
    // starts an update.
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* providers = new QPushButton(QStringLiteral("&Update Providers..."), this);
    providers->setObjectName(QStringLiteral("Command3"));
    providers->setAutoDefault(false);
    connect(providers, &QPushButton::clicked, this, &frmAbout::UpdateProviders);
    auto* templates = new QPushButton(QStringLiteral("&Update Templates..."), this);
    templates->setObjectName(QStringLiteral("Command4"));
    templates->setAutoDefault(false);
    connect(templates, &QPushButton::clicked, this, &frmAbout::UpdateTemplates);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(ok);
    buttons->addWidget(providers);
    buttons->addWidget(templates);
    buttons->addStretch();

    auto* text = new QVBoxLayout;
    text->addWidget(version);
    text->addWidget(m_webSite);
    text->addLayout(feedback);
    text->addLayout(user);
    text->addWidget(frame);
    auto* all = new QHBoxLayout(this);
    all->addWidget(logo);
    all->addLayout(text, 1);
    all->addLayout(buttons);
    // This runs after every layout is in place, which freezes the dialog at its natural size.
    setFixedSize(sizeHint());
}

// Steps the box by one day. For example, "5" with +1 becomes "6", while "31" with +1 and "1" with
// -1 return unchanged. A stored "40" refuses +1 but steps down to 39.
void frmAbout::stepInterval(int step)
{
    // The numeric value of what the box shows, so that an interval stored out of range is brought back
    // within it by the arrows.
    const double value = numericValue(m_interval->text());
    if ((step > 0 && value >= kLongestInterval) || (step < 0 && value <= kShortestInterval))
        return;
    // The 'g' format with 15 digits writes whole numbers without a decimal point, so 6 shows as
    // "6". The setting then receives exactly the text the box shows.
    m_interval->setText(QString::number(value + step, 'g', 15));
    m_settings.UpdatesCheckInterval = m_interval->text();
}

void frmAbout::UpdateProviders()
{
    // A script open in an editor would be half replaced.
    if (ProviderScriptsInUse(m_folder))
        return;
    runUpdate(UpdateMode::Providers);
}

void frmAbout::UpdateTemplates()
{
    runUpdate(UpdateMode::Templates);
}

// The backup is taken before the dialog opens, so it holds the files as they were before any
// download. Any mode that isProviderUpdate rejects backs up the templates.
void frmAbout::runUpdate(UpdateMode mode)
{
    UpdateState state;
    state.mode = mode;
    state.caller = UpdateCaller::Interactive;
    if (isProviderUpdate(mode))
        BackupProviderScripts(m_folder);
    else
        BackupTemplates(m_folder);
    m_updates.runUpdateDialog(state);
}
