/*
 * The program's main window: menus, a tool bar band with a logo, the entry list over a browser
 * area with a blinking banner, and a status bar with three panels. It connects the TextingService
 * to these widgets and builds the update dialog and the automatic update. Form_Load runs at
 * construction. The first show queues Form_Activate, which opens the wizard once or starts the
 * service. Layout is recomputed by hand whenever the central widget resizes. Closing asks for
 * confirmation, waits for any running scheduler work through afterSchedulerWork, then saves the
 * list and settings in finishExit before the window may close.
 */
#include "ui/frm_list.h"

#include "core/automatic_update.h"
#include "core/texting_service.h"

#include "common/clock.h"
#include "common/install_paths.h"
#include "common/numeric_value.h"
#include "common/settings.h"
#include "common/shell_utils.h"
#include "forwarding/provider_scripts.h"
#include "forwarding/send_keys.h"
#include "model/date_text.h"
#include "model/entry_settings.h"
#include "ui/browser/browser_host.h"
#include "ui/browser/browser_supervision.h"
#include "ui/browser/key_sender.h"
#include "ui/browser/window_forwarding.h"
#include "ui/desktop_failure_notices.h"
#include "ui/frm_http_upload_download.h"
#include "ui/frm_wizard.h"
#include "ui/message_box.h"
#include "ui/provider_menu.h"
#include "ui/tray_icon.h"
#include "ui/window_utils.h"

#include <QAction>

#include <algorithm>

#include <QCloseEvent>
#include <QDialog>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QMenuBar>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QToolBar>
#include <QTreeView>

namespace {

const QString kStatusStarting = QStringLiteral("Status: Starting");
const QString kStatusStopped = QStringLiteral("Status: Stopped");
const QString kBannerText = QStringLiteral(" Sending txt to your mobile please wait... ");
const QString kExitQuestion = QStringLiteral("Are you sure you want to exit?");
const QString kExitTitle = QStringLiteral("Exiting Application");
const QString kAddOnFile = QStringLiteral("Farcaller");
const QString kWarningTitle = QStringLiteral("Warning");
const QString kUnreadableMessage =
    QStringLiteral("The list of entries could not be read:\n%1\n\nQuillmote leaves the file as it is and does "
                   "not write over it. Entries you add or change now are kept only until you exit.");
const QString kSaveFailedMessage =
    QStringLiteral("The list of entries could not be saved:\n%1\n\nYour entries are kept while Quillmote "
                   "runs, and the next change saves them again.");
const QString kExitUnsavedMessage =
    QStringLiteral("The list of entries could not be saved:\n%1\n\nExit anyway? The changes made since the "
                   "last save will be lost.");
const QString kNotSavedMark = QStringLiteral("List not saved");

constexpr int kDefaultWidth = 1000;
// The tool bar band is never lower than 40 pixels, even when the bar's own hint is smaller.
constexpr int kMinimumBand = 40;
// The logo keeps a 180:48 ratio: its width is band × 180 / 48, so a 40-pixel band gives a
// 150-pixel logo.
constexpr int kLogoWidth = 180;
constexpr int kLogoHeight = 48;
// Room the tool bar's layout takes beyond its buttons' own hint (margins, handle, rounding).
constexpr int kToolBarSlack = 16;
constexpr int kProgressMargin = 2;
// The progress bar's height inside the third status panel, with kProgressMargin on each side.
constexpr int kProgressHeight = 14;

// True for the status texts that a minimised window shows as its caption.
bool isCaptionStatus(const QString& status)
{
    if (status == u"Status: Stopped" || status == u"Status: Starting" || status == u"Status: Retrieving" ||
        status == u"Status: Forwarding")
        return true;
    // Also true for the monitoring text with up to five dots: "Status: Monitoring..." qualifies,
    // six dots or any other suffix does not.
    static const QString monitoring = QStringLiteral("Status: Monitoring");
    if (!status.startsWith(monitoring))
        return false;
    const QStringView dots = QStringView(status).mid(monitoring.size());
    return dots.size() <= 5 && std::all_of(dots.begin(), dots.end(), [](QChar c) { return c == u'.'; });
}

} // namespace

// The order matters: m_failureNotices must exist before buildMenus adds its item, and the
// forwarding browser needs the browser and key sender from buildCentralArea. connectService needs
// the status panels, and resize needs the tool bar for defaultWidth.
frmList::frmList(TextingService& service, QWidget* parent) : QMainWindow(parent), m_service(service)
{
    setObjectName(QStringLiteral("frmList"));
    setWindowTitle(normalCaption());
    setWindowIcon(QIcon(QStringLiteral(":/icons/quillmote.svg")));
    setFont(programFont());

    m_pageTimer.setObjectName(QStringLiteral("Timer2"));
    m_pageTimer.setInterval(1000);
    m_bannerBlink.setObjectName(QStringLiteral("Timer3"));
    m_bannerBlink.setInterval(600);
    m_securityWatch.setObjectName(QStringLiteral("Timer4"));
    m_securityWatch.setInterval(1000);
    m_clockTick.setObjectName(QStringLiteral("Timer6"));
    m_clockTick.setInterval(1000);
    connect(&m_bannerBlink, &QTimer::timeout, this, &frmList::blinkBanner);
    connect(&m_clockTick, &QTimer::timeout, this, &frmList::showClockAndSaveState);
    m_failureNotices = new DesktopFailureNotices(*this);

    buildMenus();
    buildToolBar();
    buildCentralArea();
    buildStatusBar();
    buildHiddenButtons();
    resize(defaultWidth(), 600);
    m_tray = new TrayIcon(this);
    m_forwardingBrowser = std::make_unique<BrowserForwarding>(*m_browser, *m_keys);
    m_updateDialog = std::make_unique<UpdateDialog>(m_service.settings(), m_service.clock(),
                                                    m_service.runState(), installFolder(), nullptr, this);
    // The automatic update runs through the same update dialog runner as the windows do.
    m_automaticUpdate = std::make_unique<AutomaticUpdate>(m_service, *m_updateDialog, installFolder());
    // New scripts show in the Provider menu at once, whoever finished the update.
    connect(m_updateDialog.get(), &UpdateDialog::providersReplaced, this,
            [this] { m_providers->LoadProviders(); });
    // The automatic update's own path reloads the Provider menu the same way as the dialog's
    // signal does.
    m_automaticUpdate->setProvidersReplaced([this] { m_providers->LoadProviders(); });
    // New templates are offered at once, in the wizard's templates step.
    connect(m_updateDialog.get(), &UpdateDialog::templatesReplaced, this,
            [this] { openWizard(WizardStartStep::Templates); });
    // Every clock tick drives both the clock panel and the automatic update's check.
    connect(&m_clockTick, &QTimer::timeout, this, [this] { m_automaticUpdate->onTick(); });
    connectService();
    connectCommands();
    Form_Load();
}

frmList::~frmList()
{
    // The service drops its pointers to this window's forwarding objects before they are
    // destroyed, and sends no more signals here.
    m_service.setForwarding(nullptr, nullptr);
    disconnect(&m_service, nullptr, this, nullptr);
}

void frmList::connectService()
{
    m_service.setForwarding(&m_forwardingWindow, m_forwardingBrowser.get());
    m_browser->setRunState(&m_service.runState());
    connect(&m_service, &TextingService::statusChanged, m_panels[0], &QLabel::setText);
    // statusChanged reports only later changes, so the current text is copied in once.
    m_panels[0]->setText(m_service.statusText());
    connect(&m_service, &TextingService::progressChanged, m_progress, &QProgressBar::setValue);
    // The caption follows the status only while the window is minimised; otherwise captionFor
    // returns the normal caption.
    connect(&m_service, &TextingService::captionStatus, this, [this](const QString& status) {
        setWindowTitle(captionFor(isMinimized(), status, windowTitle()));
    });
    connect(&m_service, &TextingService::rowSelected, this, &frmList::selectRow);
    connect(&m_service, &TextingService::saveStateChanged, this, &frmList::showClockAndSaveState);
    connect(&m_service, &TextingService::workFinished, this, &frmList::afterSchedulerWork);
    connect(&m_service, &TextingService::serviceStarted, this, [this] { m_browser->sendAreaBack(); });
    connect(&m_service, &TextingService::serviceStopped, this, [this] {
        m_browser->stop();
        m_browser->sendAreaBack();
    });
}

QString frmList::normalCaption()
{
    return QStringLiteral("Quillmote (Double click entry to change settings)");
}

QString frmList::captionFor(bool minimized, const QString& status, const QString& currentCaption)
{
    // If not minimised, the fixed caption. If minimised, a caption status such as "Status:
    // Retrieving" becomes the title, and any other status leaves the current title unchanged.
    if (!minimized)
        return normalCaption();
    return isCaptionStatus(status) ? status : currentCaption;
}

void frmList::buildMenus()
{
    // A shortcut is set only when one is given.
    const auto item = [](QMenu* menu, const QString& text, const QString& name, const QKeySequence& key = {}) {
        QAction* action = menu->addAction(text);
        action->setObjectName(name);
        if (!key.isEmpty())
            action->setShortcut(key);
        return action;
    };
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    item(file, QStringLiteral("Add Entry..."), QStringLiteral("ddmAddEntry"),
         QKeySequence(QStringLiteral("Ctrl+N")));
    item(file, QStringLiteral("Delete From List"), QStringLiteral("ddmDelete"));
    file->addSeparator();
    QAction* start = item(file, QStringLiteral("Start Texting Service..."),
                          QStringLiteral("ddmStartTextingService"), QKeySequence(QStringLiteral("Ctrl+S")));
    QAction* stop = item(file, QStringLiteral("Stop Texting Service"), QStringLiteral("ddmStopTextingService"),
                         QKeySequence(QStringLiteral("Ctrl+R")));
    file->addSeparator();
    QAction* exit = item(file, QStringLiteral("Exit"), QStringLiteral("ddmExit"));

    QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
    item(view, QStringLiteral("Setup Wizard"), QStringLiteral("ddmWizard"));
    QAction* sentMessages = item(view, QStringLiteral("Sent Messages"), QStringLiteral("ddmSentMessages"));
    // Sent Messages starts disabled.
    sentMessages->setEnabled(false);
    connect(sentMessages, &QAction::triggered, this, &frmList::SentMessages);
    m_failureNotices->addMenuItem(*view);
    view->addSeparator();
    item(view, QStringLiteral("Refresh List (F5)"), QStringLiteral("ddmRefreshList"));

    QMenu* providers = menuBar()->addMenu(QStringLiteral("&Provider"));
    providers->setObjectName(QStringLiteral("ddmProvider"));
    // ProviderMenu fills the Provider menu; when its dialog closes, the window runs Form_Activate
    // again.
    m_providers = new ProviderMenu(*providers, m_service, this);
    connect(m_providers, &ProviderMenu::dialogClosed, this, &frmList::Form_Activate);

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    item(help, QStringLiteral("Contents"), QStringLiteral("ddmContents"), QKeySequence(Qt::Key_F1));
    item(help, QStringLiteral("Release Notes"), QStringLiteral("ddmReleaseNotes"));
    help->addSeparator();
    item(help, QStringLiteral("About Quillmote"), QStringLiteral("ddmAboutQuillmote"));

    connect(start, &QAction::triggered, &m_service, &TextingService::StartTextingService);
    connect(stop, &QAction::triggered, &m_service, &TextingService::StopTextingService);
    // Exit stops the service tick and shows Stopped, then goes through closeEvent, question
    // included, like the close button.
    connect(exit, &QAction::triggered, this, [this] {
        m_service.serviceTick().stop();
        m_service.setStatusText(kStatusStopped);
        close();
    });
}

void frmList::buildToolBar()
{
    // Made without a parent; buildCentralArea moves it and the logo into the central widget.
    m_coolBar = new QWidget;
    m_toolbar = new QToolBar(QStringLiteral("Toolbar1"), m_coolBar);
    m_toolbar->setObjectName(QStringLiteral("Toolbar1"));
    m_toolbar->setMovable(false);
    m_toolbar->setFloatable(false);
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_toolbar->setIconSize(QSize(24, 24));
    // Entries with no text become separators; the position in this table, counting from 1 and
    // separators included, is what toolbarButton looks up.
    const struct
    {
        const char* text;
        const char* icon;
    } buttons[] = {
        {"Start Texting Service", "start"},  {"Stop Texting Service", "stop"},    {nullptr, nullptr},
        {"Refresh List", "refresh"},         {"Delete Entry", "delete"},          {nullptr, nullptr},
        {"Increase Entry Priority", "up"},   {"Decrease Entry Priority", "down"}, {nullptr, nullptr},
        {"Outlook Remote Control", nullptr},
    };
    for (const auto& b : buttons) {
        if (!b.text) {
            m_buttons.append(m_toolbar->addSeparator());
            continue;
        }
        QAction* action = m_toolbar->addAction(QString::fromLatin1(b.text));
        if (b.icon)
            action->setIcon(QIcon(QStringLiteral(":/icons/") + QLatin1String(b.icon) + QStringLiteral(".svg")));
        m_buttons.append(action);
    }
    // The last separator and the remote-control button stay hidden until equipAddOn shows them.
    toolbarButton(ToolbarButton::AddOnSeparator)->setVisible(false);
    toolbarButton(ToolbarButton::RemoteControl)->setVisible(false);
    // Nothing is selected yet, so there is nothing to delete.
    toolbarButton(ToolbarButton::DeleteEntry)->setEnabled(false);
    connect(toolbarButton(ToolbarButton::StartService), &QAction::triggered, &m_service,
            &TextingService::StartTextingService);
    connect(toolbarButton(ToolbarButton::StopService), &QAction::triggered, &m_service,
            &TextingService::StopTextingService);

    m_logo = new QLabel;
    m_logo->setObjectName(QStringLiteral("Logo"));
    m_logo->setScaledContents(true);
    // Rendered at 180×48; scaled contents stretch it to whatever band-high geometry
    // layoutCentralArea gives it.
    m_logo->setPixmap(QIcon(QStringLiteral(":/icons/logo.svg")).pixmap(QSize(kLogoWidth, kLogoHeight)));
}

int frmList::defaultWidth() const
{
    // Wide enough for the tool bar with every button it can show (the add-on's two come later) beside the
    // logo, so that none of them starts out in the bar's overflow menu.
    QAction* separator = toolbarButton(ToolbarButton::AddOnSeparator);
    QAction* remote = toolbarButton(ToolbarButton::RemoteControl);
    // The add-on's two items are shown only while measuring, then put back as they were.
    const bool addOnShown = remote->isVisible();
    separator->setVisible(true);
    remote->setVisible(true);
    const QSize bar = m_toolbar->sizeHint();
    separator->setVisible(addOnShown);
    remote->setVisible(addOnShown);
    const int band = qMax(bar.height(), kMinimumBand);
    // For example, a bar hint of 700×40 needs 700 + 150 + 16 = 866, so the width stays 1000; a
    // 900-wide bar needs 1066.
    const int needed = bar.width() + band * kLogoWidth / kLogoHeight + kToolBarSlack;
    return qMax(kDefaultWidth, needed);
}

void frmList::buildCentralArea()
{
    m_central = new QWidget;
    // This filter is what calls Form_Resize on every resize of the central widget.
    m_central->installEventFilter(this);
    setCentralWidget(m_central);
    m_coolBar->setParent(m_central);
    m_logo->setParent(m_central);

    m_browserArea = new QWidget(m_central);
    m_browserArea->setObjectName(QStringLiteral("Picture1"));
    m_browser = new BrowserHost(m_browserArea, this);
    m_supervision = new BrowserSupervision(*m_browser, m_pageTimer, m_pageWatch, this);
    m_keys = new KeySender(*m_browser, this);

    // The banner belongs to the browser area; its position is set in layoutCentralArea.
    m_banner = new QLabel(kBannerText, m_browserArea);
    m_banner->setObjectName(QStringLiteral("Banner"));
    QFont bannerFont = font();
    bannerFont.setBold(true);
    bannerFont.setPointSize(12);
    m_banner->setFont(bannerFont);
    m_banner->setStyleSheet(QStringLiteral("QLabel { background: #c00000; color: white; padding: 6px; }"));
    m_banner->adjustSize();

    m_list = new QTreeView(m_central);
    m_list->setObjectName(QStringLiteral("ListView1"));
    m_list->setModel(&m_service.model());
    // The list is read-only here and selects one whole row at a time.
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setAllColumnsShowFocus(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_list->header()->setStretchLastSection(false);
    // Any click on a row enables Delete Entry.
    connect(m_list, &QTreeView::clicked, this,
            [this] { toolbarButton(ToolbarButton::DeleteEntry)->setEnabled(true); });
}

void frmList::buildStatusBar()
{
    auto* bar = new QStatusBar;
    bar->setObjectName(QStringLiteral("StatusBar1"));
    bar->setSizeGripEnabled(false);
    setStatusBar(bar);
    auto* panels = new QWidget;
    // The panels sit in a plain widget without a layout; layoutCentralArea places them by hand.
    for (int i = 0; i < 3; ++i) {
        m_panels[i] = new QLabel(panels);
        m_panels[i]->setFrameShape(QFrame::Panel);
        m_panels[i]->setFrameShadow(QFrame::Sunken);
        m_panels[i]->setIndent(3);
    }
    // The progress bar is a child of the third panel, so its geometry is relative to that panel.
    m_progress = new QProgressBar(m_panels[2]);
    m_progress->setObjectName(QStringLiteral("ProgressBar1"));
    m_progress->setRange(0, 100);
    m_progress->setValue(m_service.progress());
    m_progress->setTextVisible(false);
    bar->addWidget(panels, 1);
    // At least 14 + 2×2 + 4 = 22 pixels high, so the progress bar and its margins fit.
    panels->setMinimumHeight(kProgressHeight + 2 * kProgressMargin + 4);
}

void frmList::buildHiddenButtons()
{
    // Invisible buttons that only code can press; the first, Command1, equips the add-on.
    for (const char* caption : {"Command1", "Page_All", "Page_Next", "Page_Previous"}) {
        auto* button = new QPushButton(QString::fromLatin1(caption), this);
        button->setObjectName(QString::fromLatin1(caption));
        button->hide();
        m_hiddenButtons.append(button);
    }
    connect(m_hiddenButtons[0], &QPushButton::clicked, this, &frmList::equipAddOn);
}

void frmList::Form_Load()
{
    // The tray icon and Provider menu come first, then the list; Form_Resize lays the window out
    // before any warning box.
    m_tray->AddTrayIcon();
    m_providers->LoadProviders();
    const QString unreadable = m_service.LoadWebsiteLinks();
    Form_Resize();
    // A file that is there but could not be read still holds the user's list: it is never replaced.
    if (!unreadable.isEmpty())
        MessageBox::show(this, kUnreadableMessage.arg(unreadable), kWarningTitle, MsgIcon::Exclamation);

    m_clockTick.start();
    showClockAndSaveState();

    // Steps from here on report a failure in one box and the load goes on.
    const QString addOn = installPath(kAddOnFile);
    // The add-on starts only when its file exists and EnableFarcallerOnStart reads as 1; it gets
    // "/m" and runs from the install folder.
    if (FileExists(addOn) && numericValue(m_service.settings().EnableFarcallerOnStart) == 1) {
        if (!QProcess::startDetached(addOn, {QStringLiteral("/m")}, installFolder())) {
            MessageBox::show(this, QStringLiteral("The remote-control add-on could not be started: ") + addOn,
                             QStringLiteral("Quillmote"), MsgIcon::None);
        }
    }
}

void frmList::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Only the first show schedules it; the zero-delay timer runs it after the show has been
    // handled.
    if (!m_activatedOnce) {
        m_activatedOnce = true;
        // First shown: the window becomes active.
        QTimer::singleShot(0, this, &frmList::Form_Activate);
    }
}

// After any modal dialog the window runs Form_Activate again, so the wizard check or the service
// start follows.
int frmList::runDialog(QDialog& dialog)
{
    const int result = dialog.exec();
    Form_Activate();
    return result;
}

void frmList::Form_Activate()
{
    // A program that is ending starts nothing any more.
    if (m_endingWithoutSaving)
        return;
    emit activated();
    // The wizard opens only when ShowWizard reads as 0, and only once per run.
    if (numericValue(m_service.settings().ShowWizard) == 0 && !m_wizardShown) {
        // Once per run. Closing the wizard activates the window again, and the service starts then.
        m_wizardShown = true;
        openWizard(WizardStartStep::First);
        return;
    }
    // Reached on every activation after the wizard check, including after each dialog that
    // runDialog ran.
    m_service.StartTextingService();
    m_service.setProgress(0);
}

void frmList::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // Minimising or restoring changes which caption applies.
    if (event->type() == QEvent::WindowStateChange)
        applyCaption();
}

bool frmList::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_central && event->type() == QEvent::Resize)
        Form_Resize();
    return QMainWindow::eventFilter(watched, event);
}

void frmList::Form_Resize()
{
    applyCaption();
    layoutCentralArea();
}

void frmList::applyCaption()
{
    setWindowTitle(captionFor(isMinimized(), statusText(), windowTitle()));
}

void frmList::layoutCentralArea()
{
    // For example, a 1000×500 central area with a 40-pixel band gives a 150-wide logo at x = 850,
    // an 850-wide cool bar and a list of 1000×460.
    const int width = m_central->width();
    const int height = m_central->height();

    // The logo at the top right, slightly above the top edge, as high as the tool bar band.
    const int band = qMax(m_toolbar->sizeHint().height(), kMinimumBand);
    const int logoWidth = band * kLogoWidth / kLogoHeight;
    m_logo->setGeometry(width - logoWidth, -2, logoWidth, band);
    // The cool bar from the top left to the logo.
    m_coolBar->setGeometry(0, 0, qMax(0, width - logoWidth), band);
    m_toolbar->setGeometry(0, 0, m_coolBar->width(), band);

    // The list from below the band to the status bar; its height only when positive.
    const int listHeight = height - band;
    if (listHeight > 0)
        m_list->setGeometry(0, band, width, listHeight);
    else
        m_list->setGeometry(0, band, width, m_list->height());

    // Until the viewport has a width, the central width stands in for the list's own.
    const int listWidth = m_list->viewport()->width() > 0 ? m_list->width() : width;
    // At 1000 pixels: address 300, retrieved 150, forwarded 150, status 100, and the text column
    // gets the remaining 300, so rounding losses always land in it.
    const int address = listWidth * 30 / 100;
    const int retrieved = listWidth * 15 / 100;
    const int forwarded = listWidth * 15 / 100;
    const int status = listWidth * 10 / 100;
    m_list->setColumnWidth(WebText, listWidth - address - retrieved - forwarded - status);
    m_list->setColumnWidth(PageAddress, address);
    m_list->setColumnWidth(Retrieved, retrieved);
    m_list->setColumnWidth(Forwarded, forwarded);
    m_list->setColumnWidth(Status, status);

    // Three status panels, a third of the inner width each; the progress bar inside the third.
    const int panelWidth = statusBar()->contentsRect().width() / 3;
    const int panelHeight = m_panels[0]->parentWidget()->height();
    for (int i = 0; i < 3; ++i)
        m_panels[i]->setGeometry(i * panelWidth, 0, panelWidth, panelHeight);
    m_progress->setGeometry(kProgressMargin, qMax(0, (panelHeight - kProgressHeight) / 2),
                            qMax(0, panelWidth - 2 * kProgressMargin), kProgressHeight);

    // The browser area takes the list's rectangle; the banner is centred in it and blinks while it can be
    // seen at all.
    m_browserArea->setGeometry(m_list->geometry());
    // Every layout pass that finds room shows the banner again and restarts its 600 ms blink; with
    // no height it is hidden and stops blinking.
    if (m_browserArea->contentsRect().height() > 0) {
        m_banner->adjustSize();
        m_banner->move((m_browserArea->width() - m_banner->width()) / 2,
                       (m_browserArea->height() - m_banner->height()) / 2);
        m_banner->setVisible(true);
        m_bannerBlink.start();
    } else {
        m_banner->setVisible(false);
        m_bannerBlink.stop();
    }
}

void frmList::blinkBanner()
{
    m_banner->setVisible(!m_banner->isVisible());
}

void frmList::showClockAndSaveState()
{
    // The clock uses the system locale's short time format; a failed save adds the mark, and the
    // tooltip carries the full message.
    const QString& saveError = m_service.lastSaveError();
    QString text = QLocale::system().toString(m_service.clock().now().time(), QLocale::ShortFormat);
    // An unattended save that failed has no one to tell but the status line.
    if (!saveError.isEmpty())
        text += QStringLiteral("   ") + kNotSavedMark;
    m_panels[1]->setText(text);
    m_panels[1]->setToolTip(saveError.isEmpty() ? QString() : kSaveFailedMessage.arg(saveError));
}

void frmList::closeEvent(QCloseEvent* event)
{
    // The exit is already waiting for the work in progress.
    if (m_exitPending) {
        event->ignore();
        return;
    }
    // A program ending without saving skips the question and every save.
    if (m_endingWithoutSaving) {
        m_tray->RemoveTrayIcon();
        emit endedWithoutSaving();
        event->accept();
        return;
    }
    // The question and the work check are skipped when afterSchedulerWork closes the window with
    // the exit already confirmed.
    if (!m_exitConfirmed) {
        if (MessageBox::show(this, kExitQuestion, kExitTitle, MsgIcon::Question, MsgButtons::YesNo) !=
            MsgAnswer::Yes) {
            event->ignore();
            return;
        }
        // A run or paging command is inside one of its waits. Ending the program under it would lose the
        // outcome of a message that may already be on its way, and the next start would send it again: the
        // current slot is finished, the rest left for later, and the exit completes when the work returns.
        if (m_service.isWorking()) {
            m_exitPending = true;
            m_service.finishAfterCurrentSlot();
            m_service.serviceTick().stop();
            event->ignore();
            return;
        }
    }
    // finishExit can still refuse when the list could not be saved and the user answers No.
    if (!finishExit()) {
        event->ignore();
        return;
    }
    event->accept();
}

bool frmList::finishExit()
{
    // Nothing to lose when the unreadable file was left alone and nothing changed since.
    if (!(m_service.selectionsFileUnreadable() && !m_service.hasUnsavedChanges()) &&
        !m_service.SaveWebsiteLinks()) {
        if (MessageBox::show(this, kExitUnsavedMessage.arg(m_service.lastSaveError()), kWarningTitle,
                             MsgIcon::Exclamation, MsgButtons::YesNo) != MsgAnswer::Yes)
            return false;
    }
    SaveSettings(m_service.settings(), userSettingsStore(), QLocale::system());
    m_tray->RemoveTrayIcon();
    m_service.serviceTick().stop();
    m_clockTick.stop();
    emit exitConfirmed();
    return true;
}

void frmList::afterSchedulerWork()
{
    // Acts only when an exit waits; otherwise finished work needs nothing here.
    if (!m_exitPending)
        return;
    m_exitPending = false;
    // Set only around close(), so closeEvent goes straight to finishExit; cleared afterwards, so a
    // refused exit asks the question again next time.
    m_exitConfirmed = true;
    m_service.serviceTick().stop();
    m_service.setStatusText(kStatusStopped);
    close();
    m_exitConfirmed = false;
}

const QList<Entry>& frmList::entries() const
{
    return m_service.entries();
}

int frmList::selectedRow() const
{
    const QModelIndexList selected = m_list->selectionModel()->selectedRows();
    // -1 when no row is selected.
    return selected.isEmpty() ? -1 : selected.first().row();
}

void frmList::selectRow(int row)
{
    const QModelIndex index = m_service.model().index(row, 0);
    // Rows outside the model are ignored.
    if (!index.isValid())
        return;
    m_list->setCurrentIndex(index);
    m_list->selectionModel()->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

bool frmList::addEntry(const EntrySettings& settings)
{
    // False means the service could not save the list; the user is told, and the service keeps the
    // entry in memory.
    if (m_service.addEntry(newEntry(settings)))
        return true;
    tellSaveFailed();
    return false;
}

void frmList::tellSaveFailed()
{
    MessageBox::show(this, kSaveFailedMessage.arg(m_service.lastSaveError()), kWarningTitle,
                     MsgIcon::Exclamation);
}

QString frmList::statusText() const
{
    // Read back from the first panel, which mirrors the service's statusChanged.
    return m_panels[0]->text();
}

void frmList::equipAddOn()
{
    // The add-on brings its own pictures; where they are missing our own stand in.
    QIcon icon;
    const QPixmap red(installPath(QStringLiteral("Remote_Control_Icon_Red.bmp")));
    const QPixmap green(installPath(QStringLiteral("Remote_Control_Icon_Green.bmp")));
    // A pixmap is null when its file is missing or unreadable; the red one is the normal image,
    // the green one the active image.
    icon.addPixmap(red.isNull() ? QIcon(QStringLiteral(":/icons/remote_red.svg")).pixmap(24) : red,
                   QIcon::Normal);
    icon.addPixmap(green.isNull() ? QIcon(QStringLiteral(":/icons/remote_green.svg")).pixmap(24) : green,
                   QIcon::Active);
    toolbarButton(ToolbarButton::RemoteControl)->setIcon(icon);
    toolbarButton(ToolbarButton::AddOnSeparator)->setVisible(true);
    toolbarButton(ToolbarButton::RemoteControl)->setVisible(true);
}

QString frmList::ForwardMessage(const QString& scriptPath, const QString& message)
{
    return m_service.ForwardMessage(scriptPath, message);
}

qint16 frmList::flushCredentials()
{
    return m_browser->flushCredentials();
}

QAction* frmList::toolbarButton(ToolbarButton button) const
{
    const int place = int(button);
    // Positions count from 1 in the tool bar table, separators included; anything outside gives
    // nullptr, so 0 does too.
    return place >= 1 && place <= m_buttons.size() ? m_buttons[place - 1] : nullptr;
}

QAction* frmList::menuItem(const QString& name) const
{
    return findChild<QAction*>(name);
}

QLabel* frmList::statusPanel(int number) const
{
    // Panels are numbered 1 to 3; any other number gives nullptr.
    return number >= 1 && number <= 3 ? m_panels[number - 1] : nullptr;
}
