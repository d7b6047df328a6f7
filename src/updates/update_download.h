#pragma once

#include "retrieval/download_page.h"
#include "updates/update_state.h"

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QSslCertificate>
#include <QString>
#include <QUrl>

#include <chrono>

class Clock;
struct Settings;

// The decisions of the update download, kept apart from its dialog: where the update server is, what is
// asked of it and saved, how the transfer figures are worked out, the texts of a failure, and how Ok and
// Cancel finish an update.

// The environment variables that may replace the build's update server, and name one more certificate
// authority to trust for the update download alone (a test server's own certificate).
inline constexpr char kUpdateServerVariable[] = "QUILLMOTE_UPDATE_SERVER";
inline constexpr char kUpdateCaFileVariable[] = "QUILLMOTE_UPDATE_CA_FILE";

// How the update download reads: 8 bytes at a time with a 0.5 ms pause after each, 30 s for each step.
inline constexpr int kUpdateBlockSize = 8;
inline constexpr std::chrono::microseconds kUpdatePause{500};
inline constexpr int kUpdateTimeoutMs = 30000;

// The message of a download that failed on the way; the middle line says which step failed and why.
inline constexpr char16_t kDownloadFailureLead[] = u"Error: Download failure,";
inline constexpr char16_t kDownloadFailureAdvice[] = u"Check network connection then try again later.";
inline constexpr char16_t kUpdateErrorTitle[] = u"Error";

struct UpdateServerAddress
{
    QUrl base;       // scheme, host and port only
    QString refusal; // why the address given cannot be used; empty when it can
    bool isValid() const { return refusal.isEmpty(); }
};

// Reads an update server address: "https://host" or "https://host:port", with an optional "/" at the end.
// Anything else is refused with the reason: plain http (the bundle decides where the user's password is
// typed, so it must come from the server it claims to come from), user information (the login comes from
// the settings), a path, query or fragment.
UpdateServerAddress updateServerAddress(const QString& text);

// The update server of this program: $QUILLMOTE_UPDATE_SERVER when set and not empty, else the build's.
UpdateServerAddress configuredUpdateServer();

// The address the dialog shows as the source: the server and the path "/download".
QString updateDownloadAddress(const QUrl& base);

// What each update asks for and saves under in the install folder; empty for no update.
QString updateRequestPath(UpdateMode mode);
QString updateFileName(UpdateMode mode);

// The certificates of $QUILLMOTE_UPDATE_CA_FILE (PEM), to be trusted for the update download only. None
// when it is not set; when it is set but gives none, `whyNot` says so.
QList<QSslCertificate> updateCaCertificates(QString* whyNot = nullptr);

// The download as the update dialog runs it: the update server's own login first, then the page login of
// the settings (both given only to the update server itself, over https), the reads and pauses above, the
// "Content-Length 4040" rule, and message boxes for both kinds of caller.
DownloadContext updateDownloadContext(const Settings& settings, const QList<QSslCertificate>& extraCa);

// Halves go to the even neighbour (2.5 -> 2, 3.5 -> 4); `denominator` is positive.
qint64 roundHalfEven(qint64 numerator, qint64 denominator);

// Whole seconds between two moments, each taken to the whole second.
qint64 elapsedWholeSeconds(const QDateTime& start, const QDateTime& now);

// The rate (bits per second) and the time left (seconds) as the transfer goes on. Both keep their last value
// while they cannot be worked out: the rate during the first second, the time left while the rate is 0.
struct TransferFigures
{
    qint64 rate = 0;
    qint64 timeLeft = 0;
};

// After a read: `received` bytes so far of `contentLength` (0 when unknown), `elapsedSeconds` since the start.
void advanceTransferFigures(TransferFigures& figures, qint64 received, qint64 contentLength,
                            qint64 elapsedSeconds);

// "16 KB/Sec": the whole part of the rate in thousands.
QString transferRateText(const TransferFigures& figures);
// "3 sec (32 KB of 80 KB copied)": amounts in thousands of bits, to one decimal in their shortest form.
QString transferAmountText(const TransferFigures& figures, qint64 received, qint64 contentLength);

// The middle line of the failure message: which step failed ("Connecting to the update server failed: ")
// and the network's reason. Empty for outcomes that are no failure of the network.
QString failedStepText(const DownloadOutcome& outcome);
// The whole message box text for a failed step.
QString downloadFailureMessage(const DownloadOutcome& outcome);

// Ok: the new files stay and the backups go (providers: the "SMS*.old" files; templates: the templates
// backup); the attempt is recorded as a success.
void finishUpdateOk(const UpdateState& state, Settings& settings, const Clock& clock, const QLocale& locale,
                    const QString& folder);
// Cancel: the new files go and the backups come back under their own names; no update is in hand any more,
// and the attempt is recorded as failed. The templates are put back `settleMs` after the new file is gone.
void finishUpdateCancel(UpdateState& state, Settings& settings, const Clock& clock, const QLocale& locale,
                        const QString& folder, int settleMs = 2000);
