/*
 * Runs one update download in a modal dialog: it fetches a file from the configured update server,
 * saves it in the install folder and, for provider updates, splits it into scripts. After the
 * first show, startTransfer is queued. It resets the widgets and calls transfer, which hands
 * downloadToFile callbacks that feed onAnswered and onProgress. It then sorts the outcome, rejects
 * non-2xx answers, saves the body and reports every ending through endAttempt. The Ok, Cancel and
 * close paths finish the update through finishUpdateOk or finishUpdateCancel and share m_finished,
 * m_running and m_abortRequested with the running attempt. UpdateDialog runs one such dialog at a
 * time and forwards its replacement signals.
 */
#include "ui/frm_http_upload_download.h"

#include "common/clock.h"
#include "common/run_state.h"
#include "common/settings.h"
#include "common/wait.h"
#include "ui/message_box.h"
#include "ui/window_utils.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace {

// Frames in one trip between the folders; at kAnimationFrameMs each, one trip takes 16 × 70 = 1120
// ms before the timer wraps back to frame 0.
constexpr int kAnimationFrames = 16;
constexpr int kAnimationFrameMs = 70;
// The wait before connecting, which lets the dialog paint itself first.
constexpr int kSettleMs = 250;

// Outline of a folder: the left 40% of the top edge sits 4 pixels low, a slope rises to the tab
// between 40% and 50% of the width, then the body runs to the right and bottom edges; for the
// 34-wide box used by paintEvent the slope runs from x+13.6 to x+17.
void drawFolder(QPainter& painter, const QRectF& box)
{
    painter.setPen(QPen(QColor(0x80, 0x60, 0x00), 1));
    painter.setBrush(QColor(0xf0, 0xc8, 0x50));
    QPainterPath folder;
    folder.moveTo(box.left(), box.top() + 4);
    folder.lineTo(box.left() + box.width() * 0.4, box.top() + 4);
    folder.lineTo(box.left() + box.width() * 0.5, box.top());
    folder.lineTo(box.right(), box.top());
    folder.lineTo(box.right(), box.bottom());
    folder.lineTo(box.left(), box.bottom());
    folder.closeSubpath();
    painter.drawPath(folder);
}

// The completion picture: a white tick on a green disc.
QPixmap completionPicture()
{
    // Drawn at the screen's pixel ratio so the 40×40 logical picture stays sharp; a ratio of 2
    // gives an 80×80 pixmap shown at 40×40, and without a QGuiApplication the ratio is 1.
    const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    QPixmap picture(QSize(40, 40) * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x2e, 0x9d, 0x3e));
    painter.drawEllipse(QRectF(2, 2, 36, 36));
    painter.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPolyline(QPolygonF({QPointF(11, 21), QPointF(17, 27), QPointF(29, 13)}));
    return picture;
}

// Plain text format makes the label show server addresses and file names literally instead of
// reading them as rich text.
QLabel* namedLabel(const char* name, const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    return label;
}

// Content lengths are qint64 but QProgressBar takes int: negatives become 0 and anything larger is
// capped, so 3000000000 becomes 2147483647.
int clampedToInt(qint64 value)
{
    return static_cast<int>(std::clamp<qint64>(value, 0, std::numeric_limits<int>::max()));
}

} // namespace

TransferAnimation::TransferAnimation(QWidget* parent) : QWidget(parent)
{
    m_frames.setInterval(kAnimationFrameMs);
    // Each tick moves one frame on, modulo kAnimationFrames, and repaints; after frame 15 the
    // sheet jumps back to the left folder.
    connect(&m_frames, &QTimer::timeout, this, [this] {
        m_frame = (m_frame + 1) % kAnimationFrames;
        update();
    });
}

// Shows the still first picture: unlike stop, it also resets the frame, so the sheet sits on the
// left folder.
void TransferAnimation::open()
{
    m_frames.stop();
    m_frame = 0;
    update();
}

// Restarts from frame 0 even when the timer is already running.
void TransferAnimation::play()
{
    m_frame = 0;
    m_frames.start();
    update();
}

// Keeps m_frame, so the sheet stays wherever it was.
void TransferAnimation::stop()
{
    m_frames.stop();
}

void TransferAnimation::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A 2-pixel inset, with both folders resting on the bottom edge at the left and right corners.
    const QRectF area = QRectF(rect()).adjusted(2, 2, -2, -2);
    const QSizeF folderSize(34, 26);
    const QRectF from(QPointF(area.left(), area.bottom() - folderSize.height()), folderSize);
    const QRectF to(QPointF(area.right() - folderSize.width(), area.bottom() - folderSize.height()),
                    folderSize);
    drawFolder(painter, from);
    drawFolder(painter, to);

    // The sheet follows an arch from one folder to the other.
    const qreal t = qreal(m_frame) / (kAnimationFrames - 1);
    const QPointF start = from.center() - QPointF(0, 6);
    const QPointF end = to.center() - QPointF(0, 6);
    const qreal x = start.x() + (end.x() - start.x()) * t;
    // A parabola: 4t(1−t) is 0 at frames 0 and 15 and close to 1 at frames 7 and 8, so the sheet
    // rises by the free height above the folders; at the 48-pixel size hint that is 44 − 26 = 18
    // pixels.
    const qreal y = start.y() - (area.height() - folderSize.height()) * 4 * t * (1 - t);
    const QRectF sheet(x - 7, y - 9, 14, 18);
    painter.setPen(QPen(Qt::darkGray, 1));
    painter.setBrush(Qt::white);
    painter.drawRect(sheet);
    painter.setPen(QPen(Qt::gray, 1));
    for (int line = 1; line <= 3; ++line)
        painter.drawLine(QPointF(sheet.left() + 3, sheet.top() + 4 * line),
                         QPointF(sheet.right() - 3, sheet.top() + 4 * line));
}

frmHttpUploadDownload::frmHttpUploadDownload(UpdateState& state, Settings& settings, const Clock& clock,
                                             RunState& run, QString folder, MessageHost* messages,
                                             QWidget* parent)
    : QDialog(parent), m_state(state), m_settings(settings), m_clock(clock), m_run(run),
      m_folder(std::move(folder)), m_messages(messages)
{
    // Without a host the dialog makes its own, which shows boxes over the dialog; m_ownMessages
    // keeps it as long as the dialog lives, so m_messages is never null after this.
    if (!m_messages) {
        m_ownMessages = std::make_unique<WidgetMessageHost>(this);
        m_messages = m_ownMessages.get();
    }
    setObjectName(QStringLiteral("frmHttpUploadDownload"));
    setWindowTitle(QString::fromUtf16(kUpdateCaption));
    // A fixed dialog of its owner: no minimise or maximise box, no task bar entry of its own.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    setFont(programFont());
    setWindowIcon(QIcon(QStringLiteral(":/icons/quillmote.svg")));

    // The animation and the completion picture share one grid cell; the picture stays hidden until
    // a download succeeds.
    m_animation = new TransferAnimation(this);
    m_animation->setObjectName(QStringLiteral("Animation1"));
    m_picture = new QLabel(this);
    m_picture->setObjectName(QStringLiteral("Picture1"));
    m_picture->setPixmap(completionPicture());
    m_picture->setAlignment(Qt::AlignCenter);
    m_picture->hide();

    m_stateLabel = namedLabel("Label8", QString(), this);
    m_fileLabel = namedLabel("Label1", QString(), this);
    // Long addresses and names are cut at the dialog's edge rather than widening it.
    m_fileLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("ProgressBar1"));
    m_progress->setTextVisible(false);
    m_timeLeftTitle = namedLabel("Label2", QString(), this);
    m_timeLeft = namedLabel("Label5", QString(), this);
    m_sourceTitle = namedLabel("Label3", QString(), this);
    m_source = namedLabel("Label6", QString(), this);
    m_source->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_rateTitle = namedLabel("Label4", QString(), this);
    m_rate = namedLabel("Label7", QString(), this);
    // Filled before setFixedSize below, so the size hint is taken with the starting texts in
    // place.
    resetLabels();

    m_closeWhenDone = new QCheckBox(QString::fromUtf16(kCloseWhenDone), this);
    m_closeWhenDone->setObjectName(QStringLiteral("Check1"));
    m_ok = new QPushButton(QStringLiteral("Ok"), this);
    m_ok->setObjectName(QStringLiteral("Command8"));
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("Command7"));
    m_abort = new QPushButton(QStringLiteral("&Abort"), this);
    m_abort->setObjectName(QStringLiteral("Command9"));
    // With autoDefault off, focus alone never makes one of these buttons the one that Enter
    // presses.
    for (QPushButton* button : {m_ok, m_cancel, m_abort})
        button->setAutoDefault(false);
    // All three start disabled; startTransfer enables Abort, and endAttempt enables Cancel, and Ok
    // only on success.
    m_ok->setEnabled(false);
    m_cancel->setEnabled(false);
    m_abort->setEnabled(false);
    // These two keep the normal pointer while the rest of the dialog shows the busy one.
    m_closeWhenDone->setCursor(Qt::ArrowCursor);
    m_abort->setCursor(Qt::ArrowCursor);

    auto* pictures = new QGridLayout;
    pictures->addWidget(m_animation, 0, 0);
    // The same cell as the animation, so the two replace each other in place.
    pictures->addWidget(m_picture, 0, 0);

    auto* figures = new QGridLayout;
    figures->setColumnStretch(1, 1);
    figures->addWidget(m_timeLeftTitle, 0, 0);
    figures->addWidget(m_timeLeft, 0, 1);
    figures->addWidget(m_sourceTitle, 1, 0);
    figures->addWidget(m_source, 1, 1);
    figures->addWidget(m_rateTitle, 2, 0);
    figures->addWidget(m_rate, 2, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_abort);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(pictures);
    layout->addWidget(m_stateLabel);
    layout->addWidget(m_fileLabel);
    layout->addWidget(m_progress);
    layout->addLayout(figures);
    layout->addWidget(m_closeWhenDone);
    layout->addLayout(buttons);
    // Fixed size, at least 400 wide; the file and source labels ignore their own width, so long
    // texts do not enter into this.
    setFixedSize(sizeHint().expandedTo(QSize(400, 0)));

    connect(m_ok, &QPushButton::clicked, this, &frmHttpUploadDownload::Command8_Click);
    connect(m_cancel, &QPushButton::clicked, this, &frmHttpUploadDownload::Command7_Click);
    connect(m_abort, &QPushButton::clicked, this, &frmHttpUploadDownload::Command9_Click);
}

frmHttpUploadDownload::~frmHttpUploadDownload() = default;

// Runs at construction and at the start of each attempt; the source label shows the download
// address only when the configured server is valid, otherwise it is empty.
void frmHttpUploadDownload::resetLabels()
{
    m_stateLabel->setText(QString::fromUtf16(kStateDisconnected));
    m_fileLabel->setText(QString::fromUtf16(kFileUnknown));
    m_timeLeftTitle->setText(QString::fromUtf16(kTimeLeftTitle));
    m_timeLeft->setText(QString::fromUtf16(kTimeLeftStart));
    m_sourceTitle->setText(QString::fromUtf16(kSourceTitle));
    const UpdateServerAddress server = configuredUpdateServer();
    m_source->setText(server.isValid() ? updateDownloadAddress(server.base) : QString());
    m_rateTitle->setText(QString::fromUtf16(kRateTitle));
    m_rate->setText(QString::fromUtf16(kRateStart));
}

// The name depends only on the update mode held in the shared UpdateState.
QString frmHttpUploadDownload::fileName() const
{
    return updateFileName(m_state.mode);
}

void frmHttpUploadDownload::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // showEvent comes again whenever the dialog is shown anew; m_startQueued lets only the first
    // one queue a transfer.
    if (m_startQueued)
        return;
    m_startQueued = true;
    // The close-when-done choice is offered only to the interactive caller; the automatic update
    // closes the dialog by itself.
    m_closeWhenDone->setEnabled(m_state.caller == UpdateCaller::Interactive);
    // Once the dialog is on the screen.
    QMetaObject::invokeMethod(this, &frmHttpUploadDownload::startTransfer, Qt::QueuedConnection);
}

void frmHttpUploadDownload::startTransfer()
{
    // A finished dialog or a transfer already under way ignores any further start.
    if (m_finished || m_running)
        return;
    m_running = true;
    m_abortRequested = false;
    m_end = AttemptEnd::None;
    // Cleared so that rate and time figures from an earlier attempt do not carry into this one.
    m_figures = {};
    setCursor(Qt::BusyCursor);
    setWindowTitle(QString::fromUtf16(m_state.mode == UpdateMode::Templates ? kUpdateTemplatesCaption
                                                                            : kUpdateProvidersCaption));
    resetLabels();
    m_picture->hide();
    m_animation->show();
    m_animation->open();

    // Stays false until this attempt has written the file; the automatic update's handling depends
    // on it.
    m_state.fileSaved = false;
    m_cancel->setEnabled(false);
    m_ok->setEnabled(false);
    m_abort->setEnabled(true);
    transfer();
}

void frmHttpUploadDownload::transfer()
{
    // The dialog may go while events are handled (its owner closing); nothing of it is touched then.
    const QPointer<frmHttpUploadDownload> alive(this);
    // The dialog gets kSettleMs to paint itself before any connection is made.
    pauseFor(kSettleMs);
    if (!alive)
        return;
    m_progress->setValue(m_progress->minimum());
    m_stateLabel->setText(QString::fromUtf16(kStateConnecting));
    m_fileLabel->setText(m_source->text() + QStringLiteral("..."));

    const UpdateServerAddress server = configuredUpdateServer();
    const QString path = updateRequestPath(m_state.mode);
    // Without a valid server or a request path no request is made: the text is the server's
    // refusal, or a fixed one when only the path is missing, and it ends as a failed call.
    if (!server.isValid() || path.isEmpty()) {
        DownloadOutcome refused;
        refused.error = QNetworkReply::ProtocolUnknownError;
        refused.errorText = server.isValid() ? QStringLiteral("no update was asked for") : server.refusal;
        showFailure(downloadFailureMessage(refused));
        endAttempt(AttemptEnd::CallFailed);
        return;
    }
    QUrl address = server.base;
    // The request path replaces any path the base address carried.
    address.setPath(path);

    DownloadContext context = updateDownloadContext(m_settings, updateCaCertificates());
    // The automatic update runs unattended with the texting service stopped: a box would keep it stopped
    // until someone clicked. It fails quietly and is tried again at the next check.
    context.interactive = m_state.caller == UpdateCaller::Interactive;
    context.messages = m_messages;
    // Polled by the download, and also true once the dialog is destroyed, so the transfer stops
    // instead of running on for a dialog that is gone.
    context.abortRequested = [this, alive] { return !alive || m_abortRequested; };
    context.answered = [this, alive](int, qint64 contentLength) {
        if (alive)
            onAnswered(contentLength);
    };
    context.progress = [this, alive](qint64 received, qint64 contentLength) {
        if (alive)
            onProgress(received, contentLength);
    };
    // The body comes back in outcome.body; nothing is written to the install folder until the
    // checks below pass.
    DownloadOutcome outcome = downloadToFile(address.toString(), QString(), context);
    // Events handled during the download may have destroyed the dialog; no member may be touched
    // then.
    if (!alive)
        return;
    m_animation->stop();

    // Only NotStored goes on to the status check and the save below; every other end returns from
    // inside this switch.
    switch (outcome.end) {
    case DownloadEnd::NotStored:
        break;
    case DownloadEnd::Stopped:
        // The flag is cleared once it has been honoured.
        m_abortRequested = false;
        endAttempt(AttemptEnd::Aborted);
        return;
    case DownloadEnd::NotOnServer:
        // The download has told the user.
        endAttempt(AttemptEnd::NotOnServer);
        return;
    case DownloadEnd::ReadFailed:
    case DownloadEnd::TooLarge:
        showFailure(downloadFailureMessage(outcome));
        endAttempt(AttemptEnd::ReadFailed);
        return;
    // Any other end is reported and counted as a failed call.
    default:
        showFailure(downloadFailureMessage(outcome));
        endAttempt(AttemptEnd::CallFailed);
        return;
    }

    // A server that answers with an error page has not sent the file: saved and kept, the page would take
    // the place of every provider script or of the templates.
    if (outcome.httpStatus < 200 || outcome.httpStatus > 299) {
        // The lines are joined with '\r'; a 404 answer, for example, reads "The update server
        // answered 404 instead of the file."
        showFailure(
            QString::fromUtf16(kDownloadFailureLead) + u'\r' +
            QStringLiteral("The update server answered %1 instead of the file.").arg(outcome.httpStatus) +
            u'\r' + QString::fromUtf16(kDownloadFailureAdvice));
        endAttempt(AttemptEnd::ReadFailed);
        return;
    }

    // From here the completion picture stands in for the animation, and the bar is emptied for the
    // save and the split.
    m_progress->setValue(m_progress->minimum());
    m_stateLabel->setText(QString::fromUtf16(kStateDisconnecting));
    m_fileLabel->setText(QString::fromUtf16(kDownloadComplete));
    m_animation->hide();
    m_picture->show();

    m_stateLabel->setText(QString::fromUtf16(kStateSaving));
    m_fileLabel->setText(fileName() + QStringLiteral(" to local drive..."));
    QString whyNot;
    // The whole file is replaced; on failure whyNot carries the reason shown in the box.
    if (!replaceFileContent(m_folder + u'/' + fileName(), outcome.body, &whyNot)) {
        showFailure(QStringLiteral("The downloaded file could not be saved as %1: %2.")
                        .arg(m_folder + u'/' + fileName(), whyNot));
        endAttempt(AttemptEnd::SaveFailed);
        return;
    }
    // Set as soon as the bundle file is on disk, before the split; the split failures below turn
    // it back to false.
    m_state.fileSaved = true;

    if (isProviderUpdate(m_state.mode)) {
        QString splitError;
        // The split reports through the extraction methods, and extractionValue handles events, so
        // Abort can be pressed or the dialog destroyed during this call.
        const QStringList written = ExtractProviderScripts(m_folder, this, &splitError);
        if (!alive)
            return;
        // A bundle without a single script would leave the program with none once the backups are gone.
        if (written.isEmpty() && splitError.isEmpty()) {
            m_state.fileSaved = false;
            m_abortRequested = false;
            showFailure(QStringLiteral("The downloaded providers.txt holds no provider script."));
            endAttempt(AttemptEnd::SaveFailed);
            return;
        }
        if (!splitError.isEmpty()) {
            // Some scripts are missing: this update must not be kept as if it had arrived whole, and the
            // automatic update keeps the backups only when no file counts as saved.
            m_state.fileSaved = false;
            m_abortRequested = false;
            showFailure(QStringLiteral("The provider scripts could not all be written: %1.").arg(splitError));
            endAttempt(AttemptEnd::SaveFailed);
            return;
        }
        // An Abort pressed during the split takes effect now that it is over.
        if (m_abortRequested) {
            m_abortRequested = false;
            endAttempt(AttemptEnd::Aborted);
            return;
        }
    }
    // The time, source and rate labels are cleared because they describe a transfer that is over.
    m_stateLabel->setText(QString::fromUtf16(kStateCompleted));
    m_fileLabel->setText(QString::fromUtf16(isProviderUpdate(m_state.mode) ? kProvidersDone : kTemplatesDone));
    m_timeLeft->clear();
    m_source->clear();
    m_rate->clear();
    endAttempt(AttemptEnd::Completed);
}

// The first reply starts the animation and the clock for the rate. A content length of 0 leaves
// the bar's maximum as it was, and a larger one is capped to int.
void frmHttpUploadDownload::onAnswered(qint64 contentLength)
{
    m_animation->play();
    m_stateLabel->setText(QString::fromUtf16(kStateConnected));
    m_fileLabel->setText(QStringLiteral("Downloading ") + fileName() + QStringLiteral("..."));
    m_progress->setMinimum(0);
    if (contentLength != 0)
        m_progress->setMaximum(clampedToInt(contentLength));
    m_progress->setValue(m_progress->minimum());
    m_transferStart = m_clock.now();
}

void frmHttpUploadDownload::onProgress(qint64 received, qint64 contentLength)
{
    // With an unknown length the bar does not move, but the rate and amount texts still advance
    // from whole elapsed seconds since onAnswered.
    if (contentLength != 0)
        m_progress->setValue(clampedToInt(received));
    advanceTransferFigures(m_figures, received, contentLength,
                           elapsedWholeSeconds(m_transferStart, m_clock.now()));
    m_rate->setText(transferRateText(m_figures));
    m_timeLeft->setText(transferAmountText(m_figures, received, contentLength));
}

void frmHttpUploadDownload::showFailure(const QString& text)
{
    // The automatic update closes the dialog and tries again later; nobody may be there to click.
    if (m_state.caller == UpdateCaller::Interactive)
        m_messages->message(text, QString::fromUtf16(kUpdateErrorTitle), MsgIcon::Critical, MsgButtons::Ok);
}

// The flags and buttons are set before attemptEnded is emitted, so listeners see the dialog's new
// state; m_run.UpdateInProgress is cleared on every ending.
void frmHttpUploadDownload::endAttempt(AttemptEnd end)
{
    m_running = false;
    m_end = end;
    m_animation->stop();
    m_run.UpdateInProgress = false;
    unsetCursor();
    m_ok->setEnabled(end == AttemptEnd::Completed);
    m_cancel->setEnabled(true);
    m_abort->setEnabled(false);
    emit attemptEnded(end);

    // The close button was pressed during the transfer: m_running is now false, so Command7_Click
    // passes its guard and cancels the whole update.
    if (m_cancelWhenEnded) {
        Command7_Click();
        return;
    }
    const bool automatic = m_state.caller == UpdateCaller::Automatic;
    switch (end) {
    case AttemptEnd::Completed:
        // Automatic: the dialog closes itself. Interactive with the box ticked: clicking Ok runs
        // Command8_Click as if the user had pressed it.
        if (automatic)
            closeByItself();
        else if (m_closeWhenDone->isChecked())
            m_ok->click();
        break;
    case AttemptEnd::CallFailed:
    case AttemptEnd::ReadFailed:
    case AttemptEnd::SaveFailed:
    case AttemptEnd::NotOnServer:
        if (automatic)
            closeByItself();
        break;
    // An abort leaves the dialog open, with Cancel enabled and Ok disabled.
    case AttemptEnd::Aborted:
    case AttemptEnd::None:
        break;
    }
}

void frmHttpUploadDownload::closeByItself()
{
    // The automatic update finishes the update itself, from UpdateFileSaved.
    m_finished = true;
    // Accepted only for a completed attempt; every other ending gives Rejected.
    done(m_end == AttemptEnd::Completed ? QDialog::Accepted : QDialog::Rejected);
}

void frmHttpUploadDownload::Command8_Click()
{
    // Refused while a transfer runs, and after the update has been finished once.
    if (m_finished || m_running)
        return;
    m_finished = true;
    finishUpdateOk(m_state, m_settings, m_clock, QLocale::system(), m_folder);
    // The mode is read before accept, and the replacement signals are only emitted after the
    // dialog has been accepted.
    const UpdateMode mode = m_state.mode;
    accept();
    if (isProviderUpdate(mode))
        emit providersReplaced();
    else if (mode == UpdateMode::Templates)
        emit templatesReplaced();
}

void frmHttpUploadDownload::Command7_Click()
{
    // Like Ok, this acts at most once, and never while a transfer runs; the close button goes
    // through reject instead.
    if (m_finished || m_running)
        return;
    m_finished = true;
    // Also when the dialog is closed before any attempt has ended.
    m_run.UpdateInProgress = false;
    // finishUpdateCancel gets the same state, settings, clock, locale and folder that
    // finishUpdateOk gets for Ok.
    finishUpdateCancel(m_state, m_settings, m_clock, QLocale::system(), m_folder);
    QDialog::reject();
}

void frmHttpUploadDownload::Command9_Click()
{
    // Only sets the flag: the download reads it through abortRequested, and the provider split
    // path checks it once the split is over.
    if (m_running)
        m_abortRequested = true;
}

void frmHttpUploadDownload::reject()
{
    // Once the update is finished only the window closes; while a transfer runs the close waits
    // for endAttempt; otherwise it is Cancel.
    if (m_finished) {
        QDialog::reject();
        return;
    }
    if (m_running) {
        // Closing the window stops the transfer; the update is then cancelled as a whole.
        m_abortRequested = true;
        m_cancelWhenEnded = true;
        return;
    }
    Command7_Click();
}

void frmHttpUploadDownload::extractionLabels(const QString& state, const QString& file)
{
    m_stateLabel->setText(state);
    m_fileLabel->setText(file);
}

void frmHttpUploadDownload::extractionMaximum(int sections)
{
    m_progress->setMinimum(0);
    // A count of zero or less keeps the previous maximum; the value always goes back to 0.
    if (sections > 0)
        m_progress->setMaximum(sections);
    m_progress->setValue(0);
}

void frmHttpUploadDownload::extractionValue(int value)
{
    // Values above the maximum are capped, so a split that reports more sections than it announced
    // shows a full bar.
    m_progress->setValue(qMin(value, m_progress->maximum()));
    // The dialog stays drawn and its Abort can be pressed while the scripts are written.
    QCoreApplication::processEvents();
}

UpdateDialog::UpdateDialog(Settings& settings, const Clock& clock, RunState& run, QString folder,
                           MessageHost* messages, QWidget* parent)
    : QObject(parent), m_settings(settings), m_clock(clock), m_run(run), m_folder(std::move(folder)),
      m_messages(messages), m_parent(parent)
{}

void UpdateDialog::runUpdateDialog(UpdateState& state)
{
    // One dialog per update, living on the stack for the length of exec; its signals are forwarded
    // to this object's own.
    frmHttpUploadDownload dialog(state, m_settings, m_clock, m_run, m_folder, m_messages, m_parent);
    connect(&dialog, &frmHttpUploadDownload::providersReplaced, this, &UpdateDialog::providersReplaced);
    connect(&dialog, &frmHttpUploadDownload::templatesReplaced, this, &UpdateDialog::templatesReplaced);
    // m_open is true for exactly as long as exec runs, and the rollback restores the old value on
    // any exit from this scope; updateOpen reports it.
    const QScopedValueRollback open(m_open, true);
    dialog.exec();
}
