#pragma once

#include "updates/provider_bundle.h"
#include "updates/update_download.h"
#include "updates/update_state.h"

#include <QDialog>
#include <QPointer>
#include <QSslCertificate>
#include <QTimer>
#include <QWidget>

#include <memory>

class Clock;
class MessageHost;
class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
struct RunState;
struct Settings;

// The activity picture of the update download: a sheet of paper that travels from the server's folder to
// the user's while the transfer runs. Opened it shows its first picture; it moves only while it plays.
class TransferAnimation : public QWidget
{
    Q_OBJECT

public:
    explicit TransferAnimation(QWidget* parent = nullptr);

    void open();
    void play();
    void stop();
    bool isPlaying() const { return m_frames.isActive(); }
    int frame() const { return m_frame; }

    QSize sizeHint() const override { return {150, 48}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTimer m_frames;
    int m_frame = 0;
};

// "Update...": fetches the provider bundle or the templates file from the update server, shows how the
// transfer goes, saves the file in the install folder and, for providers, splits the bundle into scripts.
// The transfer starts by itself once the dialog is shown. Ok keeps the new files and throws the backups
// away, Cancel puts the backups back; for the automatic update the dialog closes itself and leaves both to
// it. The window's close button aborts a running transfer and, once the attempt is over, acts as Cancel:
// an update is never left half done.
class frmHttpUploadDownload : public QDialog, public ExtractionProgress
{
    Q_OBJECT

public:
    // How the last attempt ended; None while none has ended.
    enum class AttemptEnd { None, Completed, CallFailed, NotOnServer, ReadFailed, SaveFailed, Aborted };
    Q_ENUM(AttemptEnd)

    // `folder` is the install folder. Without `messages` the boxes are shown over the dialog.
    frmHttpUploadDownload(UpdateState& state, Settings& settings, const Clock& clock, RunState& run,
                          QString folder, MessageHost* messages = nullptr, QWidget* parent = nullptr);
    ~frmHttpUploadDownload() override;

    AttemptEnd attemptEnd() const { return m_end; }
    bool transferRunning() const { return m_running; }

    QLabel* Label1() const { return m_fileLabel; }
    QLabel* Label2() const { return m_timeLeftTitle; }
    QLabel* Label3() const { return m_sourceTitle; }
    QLabel* Label4() const { return m_rateTitle; }
    QLabel* Label5() const { return m_timeLeft; }
    QLabel* Label6() const { return m_source; }
    QLabel* Label7() const { return m_rate; }
    QLabel* Label8() const { return m_stateLabel; }
    QProgressBar* ProgressBar1() const { return m_progress; }
    QCheckBox* Check1() const { return m_closeWhenDone; }
    QPushButton* Command7() const { return m_cancel; }
    QPushButton* Command8() const { return m_ok; }
    QPushButton* Command9() const { return m_abort; }
    TransferAnimation* Animation1() const { return m_animation; }
    QLabel* Picture1() const { return m_picture; }

    void Command8_Click(); // Ok
    void Command7_Click(); // Cancel
    void Command9_Click(); // Abort

    // The split of the bundle reports here.
    void extractionLabels(const QString& state, const QString& file) override;
    void extractionMaximum(int sections) override;
    void extractionValue(int value) override;

signals:
    // After Ok: the provider scripts (modes 1 and 3) or the templates file (mode 2) are the new ones.
    void providersReplaced();
    void templatesReplaced();
    // An attempt has ended, however; the buttons show what may follow.
    void attemptEnded(frmHttpUploadDownload::AttemptEnd end);

protected:
    void showEvent(QShowEvent* event) override;
    // The close button and Escape.
    void reject() override;

private:
    void resetLabels();
    void startTransfer();
    void transfer();
    void onAnswered(qint64 contentLength);
    void onProgress(qint64 received, qint64 contentLength);
    void showFailure(const QString& text);
    void endAttempt(AttemptEnd end);
    void closeByItself();
    QString fileName() const;

    UpdateState& m_state;
    Settings& m_settings;
    const Clock& m_clock;
    RunState& m_run;
    QString m_folder;
    MessageHost* m_messages = nullptr;
    std::unique_ptr<MessageHost> m_ownMessages;

    QLabel* m_stateLabel = nullptr;
    QLabel* m_fileLabel = nullptr;
    QLabel* m_timeLeftTitle = nullptr;
    QLabel* m_timeLeft = nullptr;
    QLabel* m_sourceTitle = nullptr;
    QLabel* m_source = nullptr;
    QLabel* m_rateTitle = nullptr;
    QLabel* m_rate = nullptr;
    QProgressBar* m_progress = nullptr;
    QCheckBox* m_closeWhenDone = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_abort = nullptr;
    TransferAnimation* m_animation = nullptr;
    QLabel* m_picture = nullptr;

    bool m_startQueued = false;
    bool m_running = false;
    bool m_abortRequested = false;
    // The close button was pressed while the transfer ran: Cancel follows once the attempt has ended.
    bool m_cancelWhenEnded = false;
    // Ok or Cancel has finished the update, or the dialog closed itself for the automatic update.
    bool m_finished = false;
    AttemptEnd m_end = AttemptEnd::None;
    QDateTime m_transferStart;
    TransferFigures m_figures;
};

// Opens the update download dialog modally for one update, for the automatic update and the windows that
// start one.
class UpdateDialog : public QObject, public UpdateDialogRunner
{
    Q_OBJECT

public:
    UpdateDialog(Settings& settings, const Clock& clock, RunState& run, QString folder,
                 MessageHost* messages = nullptr, QWidget* parent = nullptr);

    void runUpdateDialog(UpdateState& state) override;
    bool updateOpen() const override { return m_open; }

signals:
    void providersReplaced();
    void templatesReplaced();

private:
    Settings& m_settings;
    const Clock& m_clock;
    RunState& m_run;
    QString m_folder;
    MessageHost* m_messages;
    QPointer<QWidget> m_parent;
    bool m_open = false;
};

// The dialog's texts.
inline constexpr char16_t kUpdateCaption[] = u"Update...";
inline constexpr char16_t kUpdateProvidersCaption[] = u"Update Providers...";
inline constexpr char16_t kUpdateTemplatesCaption[] = u"Update Templates...";
inline constexpr char16_t kStateDisconnected[] = u"Connection status: disconnected";
inline constexpr char16_t kFileUnknown[] = u"File selection: unknown";
inline constexpr char16_t kTimeLeftTitle[] = u"Estimated Time Left:";
inline constexpr char16_t kTimeLeftStart[] = u"0 sec (0.0 KB of 0 KB copied)";
inline constexpr char16_t kSourceTitle[] = u"Download from:";
inline constexpr char16_t kRateTitle[] = u"Transfer Rate:";
inline constexpr char16_t kRateStart[] = u"0.0 KB/Sec";
inline constexpr char16_t kCloseWhenDone[] = u"Close this dialog box when download completes";
inline constexpr char16_t kStateConnecting[] = u"Connecting to:";
inline constexpr char16_t kStateConnected[] = u"Connected:";
inline constexpr char16_t kStateDisconnecting[] = u"Disconnecting:";
inline constexpr char16_t kStateSaving[] = u"Saving:";
inline constexpr char16_t kStateCompleted[] = u"Completed:";
inline constexpr char16_t kDownloadComplete[] = u"Download complete.";
inline constexpr char16_t kProvidersDone[] = u"New providers downloaded sucessfully.";
inline constexpr char16_t kTemplatesDone[] = u"New templates downloaded sucessfully.";
