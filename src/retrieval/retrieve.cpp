/*
 * Brings one page onto disk in two files and reports through a RetrieveHost. Retrieve saves the
 * status text and shows "Status: Retrieving", then has downloadToFile store the raw body in
 * downloadedFile. It reads that file back, strips it with StripHtml and writes the stripped text
 * plus CR LF to strippedFile. Finally it restores the status, stamps the entry in Real mode and
 * sets the run state's activity back to idle. testRetrieval runs a TestOnly retrieval and, on
 * success, searches the stripped file with FindTextInFile.
 */
#include "retrieval/retrieve.h"

#include "common/clock.h"
#include "common/install_paths.h"
#include "common/run_state.h"
#include "common/settings.h"
#include "model/date_text.h"
#include "retrieval/find_text.h"
#include "retrieval/strip_html.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

// Progress steps of a retrieval as the status bar shows them.
constexpr int kProgressStarted = 10;
constexpr int kProgressStripped = 20;
constexpr int kProgressWritten = 30;

// Writes the stripped text and its line end in one go; a failure leaves the old file whole.
bool writeStripped(const QString& path, const QByteArray& text)
{
    // The folder must exist before opening, because QSaveFile writes a temporary file beside the
    // target and renames it on commit.
    ensureFolder(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.setPermissions(kPrivateFile);
    file.write(text);
    // FindText treats this trailing CR LF as the file's line end and keeps it out of every
    // extract.
    file.write("\r\n", 2);
    // Only commit replaces the old file; a failed write leaves the previous stripped text in
    // place.
    return file.commit();
}

} // namespace

RetrieveOptions defaultRetrieveOptions(const Settings& settings)
{
    RetrieveOptions options;
    options.downloadedFile = installPath(QStringLiteral("HTMLDownloaded.txt"));
    options.strippedFile = installPath(QStringLiteral("HTMLStripped.txt"));
    options.authUser = settings.HttpAuthUserName;
    options.authPassword = settings.HttpAuthPassword;
    return options;
}

bool Retrieve(const QString& pageUrl, RetrieveMode mode, RetrieveHost& host, const RetrieveOptions& options,
              QString* whyFailed)
{
    const Clock& clock = options.clock ? *options.clock : systemClock();
    if (options.run)
        options.run->Activity = ActivityRetrieve;
    // Kept so that the status can be put back afterwards, on success and on failure alike.
    const QString savedStatus = host.statusLine().statusText();
    host.statusLine().setStatusText(QString::fromUtf16(kStatusRetrieving));
    host.applyCaption();
    host.progressIndicator().setProgress(kProgressStarted);

    DownloadContext download;
    download.interactive = options.interactive;
    download.messages = options.messages;
    download.status = &host.statusLine();
    download.authUser = options.authUser;
    download.authPassword = options.authPassword;
    download.run = options.run;
    const DownloadOutcome outcome = downloadToFile(pageUrl, options.downloadedFile, download);
    // This is the download's own reason; a failure to read or write the local files replaces it
    // below.
    QString failure = downloadFailureReason(outcome);
    // Only Stored counts as success; an empty downloadedFile would give NotStored and so false.
    bool result = outcome.end == DownloadEnd::Stored;
    if (result) {
        QFile page(options.downloadedFile);
        result = page.open(QIODevice::ReadOnly);
        if (result) {
            const QByteArray body = page.readAll();
            page.close();
            const QByteArray stripped = StripHtml(body, &host.progressIndicator());
            host.progressIndicator().setProgress(kProgressStripped);
            result = writeStripped(options.strippedFile, stripped);
            if (result)
                host.progressIndicator().setProgress(kProgressWritten);
            else
                failure = QStringLiteral("the stripped page could not be written: ") + options.strippedFile;
        } else {
            failure = QStringLiteral("the downloaded page could not be read: ") + options.downloadedFile;
        }
    }
    if (whyFailed)
        *whyFailed = result ? QString() : failure;

    // The caption is left to the service's tick, which rewrites it every second.
    host.statusLine().setStatusText(savedStatus);
    // This runs after the result is known, so a failed Real retrieval still gets its "Retrieved"
    // stamp.
    if (mode == RetrieveMode::Real)
        host.stampRetrieved(generalDateText(clock.now(), options.locale));
    if (options.run)
        options.run->Activity = ActivityIdle;
    return result;
}

TestRetrievalResult testRetrieval(const QString& pageUrl, const QString& anchor, RetrieveHost& host,
                                  const RetrieveOptions& options)
{
    const Clock& clock = options.clock ? *options.clock : systemClock();
    // Both moments are truncated before subtracting: a start at 10.9 s and an end at 12.1 s give
    // 12 − 10 = 2.
    const auto wholeSeconds = [](const QDateTime& moment) { return moment.toSecsSinceEpoch(); };
    const qint64 started = wholeSeconds(clock.now());
    TestRetrievalResult result;
    result.retrieved = Retrieve(pageUrl, RetrieveMode::TestOnly, host, options, &result.failure);
    if (result.retrieved)
        result.text = FindTextInFile(options.strippedFile, anchor, &host.progressIndicator());
    else
        result.text = QString::fromUtf16(kRetrieveFailure);
    result.seconds = wholeSeconds(clock.now()) - started;
    return result;
}
