#include "ui/frm_list.h"

#include "common/clock.h"
#include "model/date_text.h"
#include "model/entry_settings.h"
#include "common/install_paths.h"
#include "ui/message_box.h"
#include "common/numeric_value.h"
#include "common/run_state.h"
#include "common/settings.h"
#include "common/shell_utils.h"
#include "ui/window_utils.h"
#include "ui/main_window_schedule.h"
#include "model/selections_file.h"
#include "ui/tray_icon.h"
#include "ui/browser/browser_host.h"
#include "ui/browser/browser_supervision.h"
#include "ui/frm_provider.h"
#include "ui/browser/key_sender.h"
#include "forwarding/provider_scripts.h"
#include "forwarding/send_keys.h"
#include "ui/browser/window_forwarding.h"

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
#include <QTreeWidget>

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
constexpr int kMinimumBand = 40;
constexpr int kLogoWidth = 180;
constexpr int kLogoHeight = 48;
// Room the tool bar's layout takes beyond its buttons' own hint (margins, handle, rounding).
constexpr int kToolBarSlack = 16;
constexpr int kProgressMargin = 2;
constexpr int kProgressHeight = 14;

// True for the status texts that a minimised window shows as its caption.
bool isCaptionStatus(const QString& status)
{
    if (status == u"Status: Stopped" || status == u"Status: Starting" || status == u"Status: Retrieving" ||
        status == u"Status: Forwarding")
        return true;
    static const QString monitoring = QStringLiteral("Status: Monitoring");
    if (!status.startsWith(monitoring))
        return false;
    const QStringView dots = QStringView(status).mid(monitoring.size());
    return dots.size() <= 5 && std::all_of(dots.begin(), dots.end(), [](QChar c) { return c == u'.'; });
}

} // namespace

frmList::frmList(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmList"));
    setWindowTitle(normalCaption());
    setWindowIcon(QIcon(QStringLiteral(":/icons/quillmote.svg")));
    setFont(programFont());

    Timer1.setInterval(1000);
    Timer2.setInterval(1000);
    Timer3.setInterval(600);
    Timer4.setInterval(1000);
    Timer6.setInterval(1000);
    connect(&Timer3, &QTimer::timeout, this, &frmList::Timer3_Timer);
    connect(&Timer6, &QTimer::timeout, this, &frmList::Timer6_Timer);

    buildMenus();
    buildToolBar();
    buildCentralArea();
    buildStatusBar();
    buildHiddenButtons();
    resize(defaultWidth(), 600);
    m_tray = new TrayIcon(this);
    m_schedule = new MainWindowSchedule(*this);
    connectCommands();
    Form_Load();
}

frmList::~frmList()
{
    delete m_schedule;
}

QString frmList::normalCaption()
{
    return QStringLiteral("Quillmote (Double click entry to change settings)");
}

QString frmList::captionFor(bool minimized, const QString& status, const QString& currentCaption)
{
    if (!minimized)
        return normalCaption();
    return isCaptionStatus(status) ? status : currentCaption;
}

void frmList::buildMenus()
{
    const auto item = [](QMenu* menu, const QString& text, const QString& name, const QKeySequence& key = {}) {
        QAction* action = menu->addAction(text);
        action->setObjectName(name);
        if (!key.isEmpty())
            action->setShortcut(key);
        return action;
    };
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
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
    view->addSeparator();
    item(view, QStringLiteral("Refresh List (F5)"), QStringLiteral("ddmRefreshList"));

    m_providerMenu = menuBar()->addMenu(QStringLiteral("&Provider"));
    m_providerMenu->setObjectName(QStringLiteral("ddmProvider"));
    // Entry 0 always exists; it stays out of sight until a provider script gives it a caption.
    QAction* first = m_providerMenu->addAction(QString());
    first->setObjectName(QStringLiteral("ddmSub"));
    first->setCheckable(true);
    first->setVisible(false);
    m_providerEntries.append(first);
    connect(first, &QAction::triggered, this, [this] { ddmSub_Click(0); });

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    item(help, QStringLiteral("Contents"), QStringLiteral("ddmContents"), QKeySequence(Qt::Key_F1));
    item(help, QStringLiteral("Release Notes"), QStringLiteral("ddmReleaseNotes"));
    help->addSeparator();
    item(help, QStringLiteral("About Quillmote"), QStringLiteral("ddmAboutQuillmote"));

    connect(start, &QAction::triggered, this, &frmList::StartTextingService);
    connect(stop, &QAction::triggered, this, &frmList::StopTextingService);
    connect(exit, &QAction::triggered, this, [this] {
        Timer1.stop();
        setStatusText(kStatusStopped);
        close();
    });
}

void frmList::buildToolBar()
{
    m_coolBar = new QWidget;
    m_toolbar = new QToolBar(QStringLiteral("Toolbar1"), m_coolBar);
    m_toolbar->setObjectName(QStringLiteral("Toolbar1"));
    m_toolbar->setMovable(false);
    m_toolbar->setFloatable(false);
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_toolbar->setIconSize(QSize(24, 24));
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
    m_buttons[8]->setVisible(false);
    m_buttons[9]->setVisible(false);
    // Nothing is selected yet, so there is nothing to delete.
    m_buttons[4]->setEnabled(false);
    connect(m_buttons[0], &QAction::triggered, this, &frmList::StartTextingService);
    connect(m_buttons[1], &QAction::triggered, this, &frmList::StopTextingService);

    m_logo = new QLabel;
    m_logo->setObjectName(QStringLiteral("Logo"));
    m_logo->setScaledContents(true);
    m_logo->setPixmap(QIcon(QStringLiteral(":/icons/logo.svg")).pixmap(QSize(kLogoWidth, kLogoHeight)));
}

int frmList::defaultWidth() const
{
    // Wide enough for the tool bar with every button it can show (the add-on's two come later) beside the
    // logo, so that none of them starts out in the bar's overflow menu.
    const bool addOnShown = m_buttons[9]->isVisible();
    m_buttons[8]->setVisible(true);
    m_buttons[9]->setVisible(true);
    const QSize bar = m_toolbar->sizeHint();
    m_buttons[8]->setVisible(addOnShown);
    m_buttons[9]->setVisible(addOnShown);
    const int band = qMax(bar.height(), kMinimumBand);
    const int needed = bar.width() + band * kLogoWidth / kLogoHeight + kToolBarSlack;
    return qMax(kDefaultWidth, needed);
}

void frmList::buildCentralArea()
{
    m_central = new QWidget;
    m_central->installEventFilter(this);
    setCentralWidget(m_central);
    m_coolBar->setParent(m_central);
    m_logo->setParent(m_central);

    m_browserArea = new QWidget(m_central);
    m_browserArea->setObjectName(QStringLiteral("Picture1"));
    m_browser = new BrowserHost(m_browserArea, this);
    m_supervision = new BrowserSupervision(*m_browser, Timer2, m_pageWatch, this);
    m_keys = new KeySender(*m_browser, this);

    m_banner = new QLabel(kBannerText, m_browserArea);
    m_banner->setObjectName(QStringLiteral("Banner"));
    QFont bannerFont = font();
    bannerFont.setBold(true);
    bannerFont.setPointSize(12);
    m_banner->setFont(bannerFont);
    m_banner->setStyleSheet(QStringLiteral("QLabel { background: #c00000; color: white; padding: 6px; }"));
    m_banner->adjustSize();

    m_list = new QTreeWidget(m_central);
    m_list->setObjectName(QStringLiteral("ListView1"));
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setAllColumnsShowFocus(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_list->header()->setStretchLastSection(false);
    QStringList titles;
    for (int field = 0; field < kEntryFieldCount; ++field)
        titles << entryColumnTitle(field);
    m_list->setHeaderLabels(titles);
    connect(m_list, &QTreeWidget::itemClicked, this, [this] { m_buttons[4]->setEnabled(true); });
}

void frmList::buildStatusBar()
{
    auto* bar = new QStatusBar;
    bar->setObjectName(QStringLiteral("StatusBar1"));
    bar->setSizeGripEnabled(false);
    setStatusBar(bar);
    auto* panels = new QWidget;
    for (int i = 0; i < 3; ++i) {
        m_panels[i] = new QLabel(panels);
        m_panels[i]->setFrameShape(QFrame::Panel);
        m_panels[i]->setFrameShadow(QFrame::Sunken);
        m_panels[i]->setIndent(3);
    }
    m_progress = new QProgressBar(m_panels[2]);
    m_progress->setObjectName(QStringLiteral("ProgressBar1"));
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_progress->setTextVisible(false);
    bar->addWidget(panels, 1);
    panels->setMinimumHeight(kProgressHeight + 2 * kProgressMargin + 4);
}

void frmList::buildHiddenButtons()
{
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
    m_tray->AddTrayIcon();
    m_scheduler.setPagingCursor(1);
    m_systemDateOrder = ::systemDateOrder(QLocale::system());
    LoadProviders();
    const SelectionsLoad loaded = LoadWebsiteLinks(selectionsFilePath(), m_systemDateOrder, QLocale::system());
    setEntries(loaded.entries);
    m_unsaved = false;
    Form_Resize();
    // A file that is there but could not be read still holds the user's list: it is never replaced.
    if (!loaded.mayReplaceFile()) {
        m_fileUnreadable = true;
        m_readError = loaded.error;
        MessageBox::show(this, kUnreadableMessage.arg(loaded.error), kWarningTitle, MsgIcon::Exclamation);
    }

    Timer6.start();
    Timer6_Timer();

    // Steps from here on report a failure in one box and the load goes on.
    const QString addOn = installPath(kAddOnFile);
    if (FileExists(addOn) && numericValue(appSettings().EnableFarcallerOnStart) == 1) {
        if (!QProcess::startDetached(addOn, {QStringLiteral("/m")}, installFolder())) {
            MessageBox::show(this,
                             QStringLiteral("Error 53 (File not found: ") + addOn +
                                 QStringLiteral(") in procedure Form_Load of Form frmMain"),
                             QStringLiteral("Quillmote"), MsgIcon::None);
        }
    }
    m_loaded = true;
}

void frmList::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!m_activatedOnce) {
        m_activatedOnce = true;
        // First shown: the window becomes active.
        QTimer::singleShot(0, this, &frmList::Form_Activate);
    }
}

int frmList::runDialog(QDialog& dialog)
{
    const int result = dialog.exec();
    Form_Activate();
    return result;
}

void frmList::Form_Activate()
{
    // The setup wizard, opened here once per run while ShowWizard is 0, comes with its own window; until then
    // the service starts at once, as it does after the wizard has been closed.
    StartTextingService();
    setProgress(0);
    emit activated();
}

void frmList::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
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

    const int listWidth = m_list->viewport()->width() > 0 ? m_list->width() : width;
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
    if (m_browserArea->contentsRect().height() > 0) {
        m_banner->adjustSize();
        m_banner->move((m_browserArea->width() - m_banner->width()) / 2,
                       (m_browserArea->height() - m_banner->height()) / 2);
        m_banner->setVisible(true);
        Timer3.start();
    } else {
        m_banner->setVisible(false);
        Timer3.stop();
    }
}

void frmList::Timer3_Timer()
{
    m_banner->setVisible(!m_banner->isVisible());
}

void frmList::Timer6_Timer()
{
    QString text = QLocale::system().toString(QTime::currentTime(), QLocale::ShortFormat);
    // An unattended save that failed has no one to tell but the status line.
    if (!m_saveError.isEmpty())
        text += QStringLiteral("   ") + kNotSavedMark;
    m_panels[1]->setText(text);
    m_panels[1]->setToolTip(m_saveError.isEmpty() ? QString() : kSaveFailedMessage.arg(m_saveError));
}

void frmList::closeEvent(QCloseEvent* event)
{
    // The exit is already waiting for the work in progress.
    if (m_exitPending) {
        event->ignore();
        return;
    }
    if (!m_exitConfirmed) {
        if (MessageBox::show(this, kExitQuestion, kExitTitle, MsgIcon::Question, MsgButtons::YesNo) !=
            MsgAnswer::Yes) {
            event->ignore();
            return;
        }
        // A run or paging command is inside one of its waits. Ending the program under it would lose the
        // outcome of a message that may already be on its way, and the next start would send it again: the
        // current slot is finished, the rest left for later, and the exit completes when the work returns.
        if (m_scheduler.isWorking()) {
            m_exitPending = true;
            m_scheduler.finishAfterCurrentSlot();
            Timer1.stop();
            event->ignore();
            return;
        }
    }
    if (!finishExit()) {
        event->ignore();
        return;
    }
    event->accept();
}

bool frmList::finishExit()
{
    // Nothing to lose when the unreadable file was left alone and nothing changed since.
    if (!(m_fileUnreadable && !m_unsaved) && !SaveWebsiteLinks()) {
        if (MessageBox::show(this, kExitUnsavedMessage.arg(m_saveError), kWarningTitle, MsgIcon::Exclamation,
                             MsgButtons::YesNo) != MsgAnswer::Yes)
            return false;
    }
    SaveSettings();
    m_tray->RemoveTrayIcon();
    Timer1.stop();
    Timer6.stop();
    return true;
}

void frmList::afterSchedulerWork()
{
    if (m_scheduler.isWorking())
        return;
    saveAfterUnattendedWork();
    if (!m_exitPending)
        return;
    m_exitPending = false;
    m_exitConfirmed = true;
    Timer1.stop();
    setStatusText(kStatusStopped);
    close();
    m_exitConfirmed = false;
}

void frmList::setEntries(const QList<Entry>& entries)
{
    m_entries = entries;
    m_list->clear();
    QList<QTreeWidgetItem*> items;
    items.reserve(m_entries.size());
    for (const Entry& entry : m_entries) {
        auto* item = new QTreeWidgetItem;
        for (int field = 0; field < kEntryFieldCount; ++field)
            item->setText(field, entry[field]);
        items.append(item);
    }
    m_list->addTopLevelItems(items);
}

void frmList::refreshRow(int row)
{
    QTreeWidgetItem* item = m_list->topLevelItem(row);
    if (!item)
        return;
    for (int field = 0; field < kEntryFieldCount; ++field)
        item->setText(field, m_entries[row][field]);
}

void frmList::setEntryField(int row, int field, const QString& text)
{
    if (row < 0 || row >= m_entries.size() || field < 0 || field >= kEntryFieldCount)
        return;
    const QString stored = storableText(text, field);
    if (m_entries[row][field] == stored)
        return;
    m_entries[row][field] = stored;
    markChanged();
    refreshRow(row);
}

int frmList::selectedRow() const
{
    const QList<QTreeWidgetItem*> selected = m_list->selectedItems();
    return selected.isEmpty() ? -1 : m_list->indexOfTopLevelItem(selected.first());
}

void frmList::selectRow(int row)
{
    if (QTreeWidgetItem* item = m_list->topLevelItem(row)) {
        m_list->setCurrentItem(item);
        item->setSelected(true);
    }
}

bool frmList::SaveWebsiteLinks()
{
    const QString path = selectionsFilePath();
    QString error;
    if (m_fileUnreadable)
        error = m_readError;
    else if (!::SaveWebsiteLinks(m_entries, m_systemDateOrder, path, &error) && error.isEmpty())
        error = path;
    m_saveError = error;
    if (error.isEmpty())
        m_unsaved = false;
    Timer6_Timer();
    return error.isEmpty();
}

void frmList::saveAfterUnattendedWork()
{
    if (m_unsaved || !m_saveError.isEmpty())
        SaveWebsiteLinks();
}

bool frmList::saveTellingUser()
{
    if (SaveWebsiteLinks())
        return true;
    MessageBox::show(this, kSaveFailedMessage.arg(m_saveError), kWarningTitle, MsgIcon::Exclamation);
    return false;
}

void frmList::addEntry(const EntrySettings& settings)
{
    m_entries.append(newEntry(settings));
    markChanged();
    new QTreeWidgetItem(m_list);
    refreshRow(int(m_entries.size()) - 1);
    saveTellingUser();
}

QString frmList::statusText() const
{
    return m_panels[0]->text();
}

void frmList::setStatusText(const QString& text)
{
    m_panels[0]->setText(text);
}

void frmList::setProgress(int value)
{
    m_progress->setValue(qBound(0, value, 100));
}

void frmList::StartTextingService()
{
    if (runState().UpdateInProgress)
        return;
    runState().StopRequested = false;
    setStatusText(kStatusStarting);
    Timer1.start();
    m_browser->sendAreaBack();
}

void frmList::StopTextingService()
{
    if (runState().UpdateInProgress)
        return;
    runState().StopRequested = true;
    Timer1.stop();
    setStatusText(kStatusStopped);
    m_browser->stop();
    m_browser->sendAreaBack();
}

void frmList::equipAddOn()
{
    // The add-on brings its own pictures; where they are missing our own stand in.
    QIcon icon;
    const QPixmap red(installPath(QStringLiteral("Remote_Control_Icon_Red.bmp")));
    const QPixmap green(installPath(QStringLiteral("Remote_Control_Icon_Green.bmp")));
    icon.addPixmap(red.isNull() ? QIcon(QStringLiteral(":/icons/remote_red.svg")).pixmap(24) : red,
                   QIcon::Normal);
    icon.addPixmap(green.isNull() ? QIcon(QStringLiteral(":/icons/remote_green.svg")).pixmap(24) : green,
                   QIcon::Active);
    m_buttons[9]->setIcon(icon);
    m_buttons[8]->setVisible(true);
    m_buttons[9]->setVisible(true);
    m_addOnEquipped = true;
}

bool frmList::LoadProviders()
{
    const QStringList names = providerEntryNames(installFolder());
    if (names.isEmpty())
        return false;
    for (qsizetype n = 0; n < names.size(); ++n) {
        if (n == m_providerEntries.size()) {
            QAction* entry = m_providerMenu->addAction(QString());
            entry->setObjectName(QStringLiteral("ddmSub"));
            entry->setCheckable(true);
            connect(entry, &QAction::triggered, this, [this, n] { ddmSub_Click(int(n)); });
            m_providerEntries.append(entry);
        }
        m_providerEntries[n]->setText(names[n]);
        m_providerEntries[n]->setVisible(true);
    }
    applyProviderChecks();
    return true;
}

void frmList::applyProviderChecks()
{
    for (QAction* entry : std::as_const(m_providerEntries))
        entry->setChecked(entry->isVisible() && ProviderScriptPath(entry->text()) == appSettings().Provider);
}

namespace {

// The logon details confirmed in the dialog: in use at once, and written to the store.
void keepLogonDetails(QWidget* parent, const LogonDetails& details)
{
    Settings& settings = appSettings();
    settings.UserName = details.userName;
    settings.Password = details.password;
    settings.Destination = details.destination;
    // All three reach the store at once, in this order, so the account and the number always belong together.
    SettingsStore& store = userSettingsStore();
    bool stored = store.WriteSetting(QStringLiteral("UserName"), settings.UserName);
    stored = store.WriteSetting(QStringLiteral("Password"), settings.Password) && stored;
    stored = store.WriteSetting(QStringLiteral("Destination"), settings.Destination) && stored;
    stored = store.sync() && stored;
    if (!stored) {
        // The values are in use for this run and are written again at the exit; the user learns that the store
        // refused them now rather than after a restart.
        MessageBox::show(parent,
                         QStringLiteral("Error: The logon details could not be saved to ") + store.path(),
                         QStringLiteral("Error"), MsgIcon::Exclamation);
    }
}

} // namespace

void frmList::ddmSub_Click(int index)
{
    stopTick();
    QAction* clicked = m_providerEntries.value(index);
    if (!clicked)
        return;
    const QString path = ProviderScriptPath(clicked->text());
    const Settings& current = appSettings();
    frmProvider dialog(LogonDetails{current.UserName, current.Password, current.Destination}, this);
    // A script that is gone has no header either.
    const std::optional<ScriptHeader> header = ReadScriptHeader(path);
    if (header && header->present)
        dialog.setLinks(header->startAddress, path);
    else
        MessageBox::show(this, QString::fromUtf16(kHeaderMissingMessage), QStringLiteral("Warning"),
                         MsgIcon::Exclamation);
    // The confirmed details are kept before the window is active again.
    const bool accepted = dialog.exec() == QDialog::Accepted;
    if (accepted)
        keepLogonDetails(this, dialog.chosen());
    Form_Activate();
    if (accepted) {
        appSettings().Provider = path;
        // The one clicked, and only it, carries the tick.
        for (QAction* entry : std::as_const(m_providerEntries))
            entry->setChecked(entry == clicked);
    } else {
        // A checkable entry ticks itself when clicked; a cancelled choice leaves the ticks as they were.
        applyProviderChecks();
    }
    restartTick();
}

QString frmList::ForwardMessage(const QString& scriptPath, const QString& message)
{
    FrmListForwarding window(*this);
    BrowserForwarding browser(*m_browser, *m_keys);
    ScriptInterpreter interpreter(window, browser, systemClock());
    return interpreter.ForwardMessage(scriptPath, message);
}

qint16 frmList::flushCredentials()
{
    return m_browser->flushCredentials();
}

QString frmList::StripSendKeysSpecialChars(QStringView DirtyChar)
{
    return ::StripSendKeysSpecialChars(DirtyChar);
}

QAction* frmList::toolbarButton(int number) const
{
    return number >= 1 && number <= m_buttons.size() ? m_buttons[number - 1] : nullptr;
}

QAction* frmList::menuItem(const QString& name) const
{
    return findChild<QAction*>(name);
}

QLabel* frmList::statusPanel(int number) const
{
    return number >= 1 && number <= 3 ? m_panels[number - 1] : nullptr;
}
