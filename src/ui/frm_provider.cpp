/*
 * Builds the logon dialog for a web SMS account: a tab page with the user name, password and
 * destination fields, two clickable link labels for the provider's web site and script, and a red
 * note shown when the start address is refused. ProviderLink is a QLabel that redraws itself blue
 * and underlined while hovered and emits clicked on a left release inside it. The dialog opens the
 * web site with OpenDocument and the script with the editor commands in m_editors. Mouse moves
 * over the dialog, tab control or page reset both links through the event filter, and the size is
 * fixed again at each show. OK copies the three fields into m_chosen only when the user name and
 * password are both non-empty.
 */
#include "ui/frm_provider.h"

#include "common/install_paths.h"
#include "common/login_address.h"
#include "ui/message_box.h"
#include "ui/window_utils.h"

#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QEnterEvent>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

const QString kIntroText = QStringLiteral(
    "To use your providers web SMS service you must provide your user name and password to access it. To alter "
    "or repair your providers script file goto Help for a list of instructions and commands.");

} // namespace

// The look is fixed for the link's life; setHovered(false) draws the starting look at once, so a
// HoverHighlight link starts black and an AlwaysHighlighted one starts blue and underlined.
ProviderLink::ProviderLink(QWidget* parent, Look look) : QLabel(parent), m_look(look)
{
    setCursor(Qt::PointingHandCursor);
    // Plain text keeps an address or path shown exactly as given, never read as rich text.
    setTextFormat(Qt::PlainText);
    setHovered(false);
}

void ProviderLink::setHovered(bool hovered)
{
    m_hovered = hovered;
    // A Plain link keeps the inherited colours and font; only the hovered flag is recorded.
    if (m_look == Look::Plain)
        return;
    // An AlwaysHighlighted link stays blue and underlined whatever the pointer does; a
    // HoverHighlight one follows hovered.
    const bool highlighted = hovered || m_look == Look::AlwaysHighlighted;
    // The palette and font are copied, changed and set back, so only the text colour and the
    // underline differ from what the label inherits.
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, highlighted ? Qt::blue : Qt::black);
    setPalette(colours);
    QFont underlined = font();
    underlined.setUnderline(highlighted);
    setFont(underlined);
}

void ProviderLink::enterEvent(QEnterEvent* event)
{
    setHovered(true);
    QLabel::enterEvent(event);
}

void ProviderLink::leaveEvent(QEvent* event)
{
    setHovered(false);
    QLabel::leaveEvent(event);
}

void ProviderLink::mouseReleaseEvent(QMouseEvent* event)
{
    // A click counts only when the left button is released over the label, so pressing on it and
    // dragging off emits nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    QLabel::mouseReleaseEvent(event);
}

frmProvider::frmProvider(const LogonDetails& current, QWidget* parent)
    : QDialog(parent), m_editors(textEditorCommands()), m_chosen(current)
{
    setObjectName(QStringLiteral("frmProvider"));
    setWindowTitle(QStringLiteral("SMS Provider Logon Details"));
    // A fixed dialog: no minimise or maximise box, and no task bar entry of its own (a dialog of the main
    // window).
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    setFont(programFont());
    setWindowIcon(QIcon(QStringLiteral(":/icons/quillmote.svg")));

    auto* tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("SSTab1"));
    auto* page = new QWidget(tabs);
    tabs->addTab(page, QStringLiteral("SMS Logon Details"));

    auto* picture = new QLabel(page);
    picture->setPixmap(windowIcon().pixmap(32, 32));
    auto* intro = new QLabel(kIntroText, page);
    intro->setObjectName(QStringLiteral("Label4"));
    intro->setWordWrap(true);
    auto* top = new QHBoxLayout;
    top->addWidget(intro, 1);
    top->addWidget(picture, 0, Qt::AlignTop | Qt::AlignRight);

    // Two lines, grey over white: a sunken line.
    auto* separator = new QFrame(page);
    separator->setFrameShape(QFrame::HLine);
    separator->setFrameShadow(QFrame::Sunken);

    m_userName = new QLineEdit(page);
    m_userName->setObjectName(QStringLiteral("Text1"));
    m_password = new QLineEdit(page);
    m_password->setObjectName(QStringLiteral("Text2"));
    m_password->setEchoMode(QLineEdit::Password);
    // One "*" per character, whatever the style would draw.
    m_password->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
    m_destination = new QLineEdit(page);
    m_destination->setObjectName(QStringLiteral("Text3"));
    m_webSite = new ProviderLink(page);
    m_webSite->setObjectName(QStringLiteral("Label40"));
    m_script = new ProviderLink(page);
    m_script->setObjectName(QStringLiteral("Label7"));
    m_refusal = new QLabel(page);
    m_refusal->setObjectName(QStringLiteral("AddressRefusal"));
    m_refusal->setWordWrap(true);
    m_refusal->setStyleSheet(QStringLiteral("QLabel { color: #c00000; }"));
    // The links start at the defaults; a later setLinks call replaces both texts and redoes the
    // refusal note.
    setLinks(defaultWebSite(), defaultScriptFolder());

    auto* fields = new QFormLayout;
    fields->addRow(QStringLiteral("Your SMS User Name:"), m_userName);
    fields->addRow(QStringLiteral("Your SMS Service Password:"), m_password);
    fields->addRow(QStringLiteral("Mobile Number to send txt's to:"), m_destination);
    fields->addRow(QStringLiteral("Your Providers Website:"), m_webSite);
    // The empty label puts the refusal note in the field column, directly under the web site link.
    fields->addRow(QString(), m_refusal);
    fields->addRow(QStringLiteral("Edit Providers Script File:"), m_script);

    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->addLayout(top);
    pageLayout->addWidget(separator);
    pageLayout->addLayout(fields);
    pageLayout->addStretch(1);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("OK"));
    ok->setToolTip(QStringLiteral("Close saving changes"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("Cancel"));
    cancel->setToolTip(QStringLiteral("Cancel without saving"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs);
    layout->addLayout(buttons);

    connect(ok, &QPushButton::clicked, this, &frmProvider::OK_Click);
    connect(cancel, &QPushButton::clicked, this, &frmProvider::Cancel_Click);
    // The lambdas read the link texts at click time, so whatever setLinks last set is what opens.
    connect(m_webSite, &ProviderLink::clicked, this, [this] { OpenDocument(m_webSite->text()); });
    connect(m_script, &ProviderLink::clicked, this,
            [this] { OpenInTextEditor(this, m_script->text(), m_editors); });

    // The pointer over the background or the tab control puts both links back to plain text.
    setMouseTracking(true);
    tabs->setMouseTracking(true);
    page->setMouseTracking(true);
    // The dialog, the tab control and the page all report their mouse moves to eventFilter; over
    // the links themselves leaveEvent does the resetting.
    installEventFilter(this);
    tabs->installEventFilter(this);
    page->installEventFilter(this);

    // The fields show the given details; nothing is read back from them until OK.
    m_userName->setText(current.userName);
    m_password->setText(current.password);
    m_destination->setText(current.destination);
}

void frmProvider::showEvent(QShowEvent* event)
{
    // A fixed size, fitted to the links the dialog shows now (a script's path can be long), within the screen.
    QSize size = sizeHint().expandedTo(QSize(420, 0));
    // Example: a hint 380 wide becomes 420 wide; on an available area of 1920 by 1080 the size is
    // capped at 1728 by 972.
    if (const QScreen* shown = screen())
        size = size.boundedTo(shown->availableSize() * 9 / 10);
    setFixedSize(size);
    QDialog::showEvent(event);
}

QString frmProvider::defaultWebSite()
{
    return QStringLiteral(QUILLMOTE_WEB_SITE);
}

QString frmProvider::defaultScriptFolder()
{
    // The install folder with a trailing slash, so the default names a folder rather than a script
    // file.
    return installFolder() + u'/';
}

void frmProvider::setLinks(const QString& webSite, const QString& scriptPath)
{
    m_webSite->setText(webSite);
    m_webSite->setToolTip(webSite);
    m_script->setText(scriptPath);
    m_script->setToolTip(scriptPath);
    // Told here, where the user picks the provider, rather than only as the result of every send.
    const QString refusal = startAddressRefusal(webSite);
    // Example: a refusal text X becomes "Messages cannot be sent with this script: X."; an empty
    // refusal clears the label and hides it.
    m_refusal->setText(refusal.isEmpty()
                           ? QString()
                           : QStringLiteral("Messages cannot be sent with this script: ") + refusal + u'.');
    m_refusal->setVisible(!refusal.isEmpty());
}

bool frmProvider::eventFilter(QObject* watched, QEvent* event)
{
    // Only mouse moves matter here; every event then goes on unchanged to QDialog's own filter.
    if (event->type() == QEvent::MouseMove) {
        m_webSite->setHovered(false);
        m_script->setHovered(false);
    }
    return QDialog::eventFilter(watched, event);
}

void frmProvider::OK_Click()
{
    // Either empty field stops OK with an error and leaves the dialog open; the destination may be
    // empty.
    if (m_password->text().isEmpty() || m_userName->text().isEmpty()) {
        MessageBox::show(this, QString::fromUtf16(kNothingEnteredMessage),
                         QString::fromUtf16(kNothingEnteredTitle), MsgIcon::Critical);
        return;
    }
    // m_chosen changes only here, before accept, so a caller that sees exec return Accepted reads
    // the fields as typed.
    m_chosen = LogonDetails{m_userName->text(), m_password->text(), m_destination->text()};
    accept();
}

void frmProvider::Cancel_Click()
{
    // m_chosen keeps the details the dialog was given.
    reject();
}
