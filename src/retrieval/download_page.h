#pragma once

#include "common/run_state.h"

#include <QList>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QSslCertificate>
#include <QSslError>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <utility>

class MessageHost;
class StatusLine;

// The texts a download shows. The connection message has no occasion on this network layer (a network
// access manager is always there to be had); it stays for the update download, which shares these texts.
inline constexpr char16_t kConnectionMessage[] =
    u"Error: Connection must be established to the internet first before download process \r"
    u"can proceed check your internet connection, then try again.";
inline constexpr char16_t kNotOnServerMessage[] =
    u"Error: The file does not exist on the web server, please try again Later or contact your software "
    u"vendor.";
inline constexpr char16_t kInvalidCaMessage[] = u"Invalid CA";
inline constexpr char16_t kInvalidCaTitle[] = u"Quillmote";
inline constexpr char16_t kDownloadErrorTitle[] = u"Error";
inline constexpr char16_t kDownloadStoppedStatus[] = u"Status: Stopped";

// What the request carries besides the address.
inline constexpr char kDownloadAgent[] = "http sample";
inline constexpr int kDownloadBlockSize = 2048;
inline constexpr std::chrono::microseconds kDownloadPause{5000};
inline constexpr int kDownloadTimeoutMs = 120000;
// The largest body a download keeps. Real pages are far smaller (the largest of the news, shop and reference
// pages we keep for testing is 1.6 MB, most are below 300 KB); a body past this is a server that never ends
// or a file that is no page, and would only fill the memory.
inline constexpr qint64 kDownloadSizeLimit = 32 * 1024 * 1024;
// What the network layer may hold of a body that has arrived but has not been read yet.
inline constexpr qint64 kDownloadReadBuffer = 256 * 1024;
// The whole download, however steadily a server trickles: the step time-out alone would let a server that
// sends a byte now and then hold a scheduler run for ever.
inline constexpr int kDownloadDeadlineMs = 300000;
// The update server answers a missing file with a page of exactly this many bytes.
inline constexpr qint64 kNotOnServerLength = 4040;

struct DownloadContext
{
    // Only an interactive download shows message boxes; an unattended one (scheduler, paging, remote
    // commands) must never wait for a click.
    bool interactive = false;
    // The update server's "Content-Length 4040 means the file is missing" rule. Off for web pages, where
    // 4040 bytes is just a page.
    bool notOnServerRule = false;
    MessageHost* messages = nullptr;
    // Receives "Status: Stopped" when StopRequested ends the download.
    StatusLine* status = nullptr;
    // Given to a server (401) or proxy (407) that asks for them, at most once each per download; never
    // sent unasked. A server gets them only at the host and port of the address asked for (see
    // mayReceiveCredentials); a proxy only when it is the one configured.
    QString authUser;
    QString authPassword;
    // The login that belongs to the server itself (the update server's account): offered at the server's
    // first request for a login, before authUser/authPassword, under the same rules.
    QString connectUser;
    QString connectPassword;
    // Certificate authorities trusted for this download's connection only, besides the system's (a test
    // update server's own certificate). Never added to the program-wide configuration.
    QList<QSslCertificate> extraCaCertificates;

    // The page download's pacing; the update download reads smaller blocks and waits less.
    int blockSize = kDownloadBlockSize;
    std::chrono::microseconds pause = kDownloadPause;
    // The longest wait for any one step: connecting, the answer, each block.
    int timeoutMs = kDownloadTimeoutMs;
    // The longest the whole download may take, and the largest body it keeps.
    int deadlineMs = kDownloadDeadlineMs;
    qint64 sizeLimit = kDownloadSizeLimit;
    // Called once when the answer's headers are in, before its body is read (and before the 4040 rule),
    // with its status and Content-Length (0 when absent).
    std::function<void(int status, qint64 contentLength)> answered;
    // Called after every block with the bytes received so far and the Content-Length (0 when absent).
    std::function<void(qint64 received, qint64 contentLength)> progress;
    // When set, asked instead of StopRequested (the update dialog's Abort button). A true answer ends the
    // download without a status text, and clearing the request is left to the caller.
    std::function<bool()> abortRequested;
    // The texting service's stop token, when the download works for the service.
    RunState* run = nullptr;
};

// How a download ended; only Stored counts as success for DownloadPage.
enum class DownloadEnd {
    Stored,      // the whole body arrived and is now the file's content
    NotStored,   // the whole body arrived, but no file was named
    Stopped,     // StopRequested (or the caller's abort) ended it
    NotOnServer, // Content-Length 4040 under the update server's rule
    SendFailed,  // no answer: bad address, connection, certificate, refused redirect or login, time-out
    ReadFailed,  // the answer's body broke off, stalled or did not arrive in time
    TooLarge,    // the body is larger than the size limit
    FileFailed,  // the body arrived but the file could not be replaced
};

struct DownloadOutcome
{
    DownloadEnd end = DownloadEnd::SendFailed;
    int httpStatus = 0; // the answer's status, 0 when none arrived
    qint64 contentLength = 0;
    qint64 bytesReceived = 0;
    // The network's reason when the download failed on the way.
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QString errorText;
    // The whole body when it arrived but no file was named (NotStored), for the caller to store.
    QByteArray body;
};

// Fetches one page with GET and, when the whole body arrived, replaces the file's content with it byte for
// byte (atomically). The event loop keeps running throughout: the body is read in blocks, each followed by
// a short pause that processes pending events and a look at StopRequested. An empty file path reads the
// body and stores nothing; the outcome then carries it.
DownloadOutcome downloadToFile(const QString& pageAddress, const QString& filePath,
                               const DownloadContext& context);

// Replaces the file's content with `bytes` in one step (the file is the user's alone): afterwards it holds
// exactly these bytes, or, when that failed, its old content; `whyNot` then says why.
bool replaceFileContent(const QString& filePath, const QByteArray& bytes, QString* whyNot = nullptr);

// True when the page was read completely and written to the file.
bool DownloadPage(const QString& pageAddress, const QString& filePath, const DownloadContext& context);

// The decisions of a download, kept apart from the network plumbing.

// The address to request: http or https with the page address's host, port, path and query. The fragment
// only names a place in the page and is not sent; user information in the address is dropped, because the
// download's credentials come from the settings and are given only when asked. An address of any other
// scheme, or without a host, gives an invalid URL.
QUrl pageRequestUrl(const QString& pageAddress);

// Whether a reply that ended with `error` brought the server's answer to the end (a 404 or 500 page is an
// answer like any other) rather than breaking off in the network.
bool isAnswerError(QNetworkReply::NetworkError error);

// The numeric value of a Content-Length header's text: 0 when absent or not starting with a number.
double contentLengthValue(const QByteArray& headerText);

// True when the update server's rule reads the length as "the file is not on the server".
bool isNotOnServer(double contentLength, bool ruleApplies);

// Whether to answer a request for credentials: only while none were given to that party in this download,
// and only when there is something to give (empty credentials would just draw the next refusal).
bool shouldOfferCredentials(int alreadyOffered, const QString& user, const QString& password);

// The logins a server that asks may have, in the order they are offered, one for each of its requests for
// a login: the server's own (connectUser), then the download's (authUser). Empty ones are left out, and the
// same login is not offered twice.
QList<std::pair<QString, QString>> serverLogins(const DownloadContext& context);

// Whether a server that asks for a login at `asking` may have the download's credentials, given that the
// user asked for `requested`: only the same host and port (a redirect to anywhere else gets none), and over
// plain http only on this machine's loopback, since a password sent in clear can be read on the way.
bool mayReceiveCredentials(const QUrl& asking, const QUrl& requested);

// Whether the proxy that asks for a login is one of the proxies configured for the request.
bool isConfiguredProxy(const QNetworkProxy& asking, const QList<QNetworkProxy>& configured);

// Why a download failed, in a few words for the command line: empty when it did not fail.
QString downloadFailureReason(const DownloadOutcome& outcome);

// True when the certificate problems include an issuer that no trusted authority vouches for (self-signed,
// or a chain that ends at an unknown root): the "Invalid CA" case.
bool isUnknownAuthority(const QList<QSslError>& errors);
