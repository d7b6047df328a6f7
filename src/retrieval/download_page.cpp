/*
 * Downloads one http or https page into memory and then, if a path is given, writes it to a file
 * in one step. downloadToFile builds the request, answers login challenges from the context's
 * logins, and then loops: wait for bytes, a finish, a refused login or a stop, then read one
 * block. The overall deadline, the stall time-out, the size limit and the not-on-server rule can
 * each end that loop. The outcome records how it ended, and downloadFailureReason turns it into
 * text for the user.
 */
#include "retrieval/download_page.h"

#include "common/install_paths.h"
#include "common/login_address.h"
#include "common/numeric_value.h"
#include "common/wait.h"
#include "common/window_interfaces.h"

#include <QAuthenticator>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QSslConfiguration>

#include <memory>

QUrl pageRequestUrl(const QString& pageAddress)
{
    QUrl url(pageAddress.trimmed(), QUrl::TolerantMode);
    const QString scheme = url.scheme();
    if (!url.isValid() || (scheme != u"http" && scheme != u"https") || url.host().isEmpty())
        return {};
    url.setUserInfo(QString());
    url.setFragment(QString());
    if (url.path().isEmpty())
        url.setPath(QStringLiteral("/"));
    return url;
}

// True means the reply's body counts as the server's answer: NoError, enum values 201 to 299 and
// 401 to 499, and ProtocolInvalidOperationError. downloadToFile treats a finished reply whose
// error falls outside these as a failed download.
bool isAnswerError(QNetworkReply::NetworkError error)
{
    // The network layer turns 4xx and 5xx answers into "content" and "server" errors (and 400 into an
    // invalid operation); the body that came with them is still the server's whole answer.
    const int code = static_cast<int>(error);
    return error == QNetworkReply::NoError || (code >= 201 && code <= 299) ||
           error == QNetworkReply::ProtocolInvalidOperationError || (code >= 401 && code <= 499);
}

double contentLengthValue(const QByteArray& headerText)
{
    return numericValue(QString::fromLatin1(headerText));
}

// Only an exact match with kNotOnServerLength counts, and only when the rule is switched on for
// this download.
bool isNotOnServer(double contentLength, bool ruleApplies)
{
    return ruleApplies && contentLength == static_cast<double>(kNotOnServerLength);
}

// Only the first offer is allowed, and only when at least one of user and password is non-empty.
bool shouldOfferCredentials(int alreadyOffered, const QString& user, const QString& password)
{
    return alreadyOffered == 0 && !(user.isEmpty() && password.isEmpty());
}

// The connect login comes before the auth login, and a pair with both parts empty is skipped. If
// both logins are the same pair, it is listed once, so a server challenge never gets the same
// login twice.
QList<std::pair<QString, QString>> serverLogins(const DownloadContext& context)
{
    QList<std::pair<QString, QString>> logins;
    for (const auto& login : {std::pair(context.connectUser, context.connectPassword),
                              std::pair(context.authUser, context.authPassword)}) {
        if (!(login.first.isEmpty() && login.second.isEmpty()) && !logins.contains(login))
            logins.append(login);
    }
    return logins;
}

namespace {

int portOf(const QUrl& url)
{
    return url.port(url.scheme() == u"https" ? 443 : 80);
}

} // namespace

// The asking URL must have the requested URL's scheme, host (ignoring case) and effective port.
// Only then does isLoginAddress decide whether this address may receive a login.
bool mayReceiveCredentials(const QUrl& asking, const QUrl& requested)
{
    if (asking.host().isEmpty() || asking.scheme() != requested.scheme() ||
        asking.host().compare(requested.host(), Qt::CaseInsensitive) != 0 ||
        portOf(asking) != portOf(requested))
        return false;
    return isLoginAddress(asking);
}

// The asking proxy must match a configured entry by host (ignoring case) and port. NoProxy and
// DefaultProxy entries never match, and an asker without a host never does.
bool isConfiguredProxy(const QNetworkProxy& asking, const QList<QNetworkProxy>& configured)
{
    if (asking.hostName().isEmpty())
        return false;
    for (const QNetworkProxy& proxy : configured) {
        if (proxy.type() != QNetworkProxy::NoProxy && proxy.type() != QNetworkProxy::DefaultProxy &&
            proxy.hostName().compare(asking.hostName(), Qt::CaseInsensitive) == 0 &&
            proxy.port() == asking.port())
            return true;
    }
    return false;
}

// Stored and NotStored are successes and give an empty reason. SendFailed and ReadFailed fall
// through to the second switch, which picks a reason from the network error.
QString downloadFailureReason(const DownloadOutcome& outcome)
{
    switch (outcome.end) {
    case DownloadEnd::Stored:
    case DownloadEnd::NotStored:
        return {};
    case DownloadEnd::Stopped:
        return QStringLiteral("stopped");
    case DownloadEnd::NotOnServer:
        return QStringLiteral("the file is not on the server");
    case DownloadEnd::TooLarge:
        // Integer division: the limit is shown in whole megabytes, rounded down.
        return QStringLiteral("the page is larger than %1 MB").arg(kDownloadSizeLimit / (1024 * 1024));
    case DownloadEnd::FileFailed:
        return QStringLiteral("the page could not be written to a file: ") + outcome.errorText;
    case DownloadEnd::SendFailed:
    case DownloadEnd::ReadFailed:
        break;
    }
    switch (outcome.error) {
    case QNetworkReply::AuthenticationRequiredError:
        return QStringLiteral("the server asks for a login (401) that was not given or not accepted");
    case QNetworkReply::ProxyAuthenticationRequiredError:
        return QStringLiteral("the proxy asks for a login (407) that was not given or not accepted");
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral("the server's certificate is not trusted: ") + outcome.errorText;
    case QNetworkReply::TimeoutError:
        return QStringLiteral("timed out: ") + outcome.errorText;
    case QNetworkReply::InsecureRedirectError:
        return QStringLiteral("refused a redirect from https to plain http");
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("the connection was refused");
    default:
        return outcome.errorText.isEmpty() ? QStringLiteral("the download failed") : outcome.errorText;
    }
}

// True when any error is one of the five self-signed or missing-issuer kinds. A handshake failure
// then shows the invalid-CA message.
bool isUnknownAuthority(const QList<QSslError>& errors)
{
    for (const QSslError& error : errors) {
        switch (error.error()) {
        case QSslError::SelfSignedCertificate:
        case QSslError::SelfSignedCertificateInChain:
        case QSslError::UnableToGetIssuerCertificate:
        case QSslError::UnableToGetLocalIssuerCertificate:
        case QSslError::UnableToVerifyFirstCertificate:
            return true;
        default:
            break;
        }
    }
    return false;
}

namespace {

// A given abortRequested callback takes precedence; otherwise the run's StopRequested flag is
// used, and with neither, no stop is asked.
bool stopAsked(const DownloadContext& context)
{
    return context.abortRequested ? context.abortRequested() : (context.run && context.run->StopRequested);
}

// The texting service's stop request is acted on here: the status line says so and the request is used up.
// The update dialog's own Abort is tidied up by the dialog.
void acknowledgeStop(const DownloadContext& context)
{
    // A stop that came through abortRequested is left for the dialog to tidy up.
    if (context.abortRequested)
        return;
    if (context.status)
        context.status->setStatusText(QString::fromUtf16(kDownloadStoppedStatus));
    if (context.run)
        context.run->takeStopRequest();
}

// Shown only in interactive downloads that have a message sink.
void tell(const DownloadContext& context, const char16_t* text, const char16_t* title, MsgIcon icon,
          MsgButtons buttons)
{
    // The answer changes nothing: the download has failed either way.
    if (context.interactive && context.messages)
        context.messages->message(QString::fromUtf16(text), QString::fromUtf16(title), icon, buttons);
}

QNetworkRequest pageRequest(const QUrl& url, const DownloadContext& context)
{
    QNetworkRequest request(url);
    request.setRawHeader("Accept-Language", "en");
    request.setRawHeader("Connection", "Keep-Alive");
    request.setRawHeader("Content-Type", "application/octet-stream");
    request.setRawHeader("User-Agent", kDownloadAgent);
    // Without this the network layer asks for a compressed body; the Content-Length read below would then
    // not be the length of what is stored.
    request.setRawHeader("Accept-Encoding", "identity");

    // Always a fresh copy from the server, and nothing kept.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // The request goes out as HTTP/1.1, headers as above.
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    // Follow moved pages, but never from https down to plain http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    // This time-out covers a stall in the transfer; the overall limit is deadlineMs, which the
    // loop checks.
    request.setTransferTimeout(context.timeoutMs);

    QSslConfiguration tls = request.sslConfiguration();
    // The peer's certificate is always verified. Extra CA certificates are added to the default
    // ones, not put in their place.
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    if (!context.extraCaCertificates.isEmpty())
        tls.addCaCertificates(context.extraCaCertificates);
    request.setSslConfiguration(tls);
    return request;
}

// Records how and why the download ended; the caller breaks out of the loop or returns right
// after.
void fail(DownloadOutcome& outcome, DownloadEnd end, QNetworkReply::NetworkError error, const QString& text)
{
    outcome.end = end;
    outcome.error = error;
    outcome.errorText = text;
}

} // namespace

// The reply is read block by block into `body`. The file is touched only after an empty read at
// the end shows the whole body is in. An early exit from the loop returns the outcome that fail()
// recorded.
DownloadOutcome downloadToFile(const QString& pageAddress, const QString& filePath,
                               const DownloadContext& context)
{
    DownloadOutcome outcome;
    const QUrl url = pageRequestUrl(pageAddress);
    if (!url.isValid()) {
        fail(outcome, DownloadEnd::SendFailed, QNetworkReply::ProtocolUnknownError,
             QStringLiteral("not an http or https address"));
        return outcome;
    }

    // Declared before the manager: its signals may still arrive while it winds down.
    int offeredToServer = 0;
    int offeredToProxy = 0;
    QNetworkReply::NetworkError loginRefused = QNetworkReply::NoError;
    QList<QSslError> certificateErrors;
    QByteArray body;

    // One manager per download, so that no connection or credential outlives it.
    QNetworkAccessManager manager;
    // The proxy gets at most one login, the auth pair, and none when both its parts are empty.
    const QList<std::pair<QString, QString>> proxyLogins =
        shouldOfferCredentials(0, context.authUser, context.authPassword)
            ? QList{std::pair(context.authUser, context.authPassword)}
            : QList<std::pair<QString, QString>>{};
    const QList<std::pair<QString, QString>> loginsForServer = serverLogins(context);
    // Each request for a login gets the next one of `logins`; when none is left, it is refused.
    auto answerChallenge = [&](QAuthenticator* authenticator, int& offered,
                               const QList<std::pair<QString, QString>>& logins,
                               QNetworkReply::NetworkError refusal, bool rightfulAsker) {
        // An asker that fails its check is refused even when logins remain. Setting loginRefused
        // wakes the wait, and the next pass of the loop ends the download.
        if (rightfulAsker && offered < logins.size()) {
            authenticator->setUser(logins[offered].first);
            authenticator->setPassword(logins[offered].second);
            ++offered;
        } else {
            // Left unanswered, the network layer gives up on the request.
            loginRefused = refusal;
        }
    };
    // The manager is the context object, so these connections end with it.
    QObject::connect(&manager, &QNetworkAccessManager::authenticationRequired, &manager,
                     [&](QNetworkReply* asking, QAuthenticator* authenticator) {
                         answerChallenge(authenticator, offeredToServer, loginsForServer,
                                         QNetworkReply::AuthenticationRequiredError,
                                         mayReceiveCredentials(asking->url(), url));
                     });
    QObject::connect(
        &manager, &QNetworkAccessManager::proxyAuthenticationRequired, &manager,
        [&](const QNetworkProxy& asking, QAuthenticator* authenticator) {
            // The asking proxy must be one that the proxy factory gives for this very URL.
            answerChallenge(
                authenticator, offeredToProxy, proxyLogins, QNetworkReply::ProxyAuthenticationRequiredError,
                isConfiguredProxy(asking, QNetworkProxyFactory::proxyForQuery(QNetworkProxyQuery(url))));
        });

    QElapsedTimer elapsed;
    elapsed.start();
    // Declared after the manager, so the reply is destroyed first.
    std::unique_ptr<QNetworkReply> reply(manager.get(pageRequest(url, context)));
    // Bytes that arrive faster than they are read wait in the network layer, up to this much.
    reply->setReadBufferSize(kDownloadReadBuffer);
    QObject::connect(reply.get(), &QNetworkReply::sslErrors, reply.get(),
                     [&](const QList<QSslError>& errors) { certificateErrors += errors; });

    // A stop is looked at after every block and also while waiting, since the wait lets the user's
    // commands run.
    auto endByStop = [&] {
        acknowledgeStop(context);
        fail(outcome, DownloadEnd::Stopped, QNetworkReply::OperationCanceledError, QString());
    };
    bool answered = false;
    bool complete = false;
    while (!complete) {
        // What is left of the whole download's deadline, measured from just before the request was
        // sent.
        const qint64 left = context.deadlineMs - elapsed.elapsed();
        if (left <= 0) {
            fail(outcome, answered ? DownloadEnd::ReadFailed : DownloadEnd::SendFailed,
                 QNetworkReply::TimeoutError,
                 QStringLiteral("the whole download took longer than %1 s").arg(context.deadlineMs / 1000));
            break;
        }
        // Each wait lasts at most one stall time-out and never past the deadline: with a 30000 ms
        // time-out and 5000 ms left, it waits 5 s.
        const bool woken = waitFor(
                               [&] {
                                   return reply->bytesAvailable() > 0 || reply->isFinished() ||
                                          loginRefused != QNetworkReply::NoError || stopAsked(context);
                               },
                               QDeadlineTimer(qMin<qint64>(context.timeoutMs, left), Qt::PreciseTimer),
                               context.run) != WaitEnd::TimedOut;

        // A stop wins over every other way of ending, even when data or a finish woke the wait.
        if (stopAsked(context)) {
            endByStop();
            break;
        }
        if (loginRefused != QNetworkReply::NoError) {
            fail(outcome, DownloadEnd::SendFailed, loginRefused, QStringLiteral("the login was refused"));
            break;
        }
        // The wait ran out because the whole deadline passed. The loop goes back to the top, where
        // left is now 0 or less and that failure is recorded.
        if (!woken && elapsed.elapsed() >= context.deadlineMs)
            continue; // the deadline's own failure, above
        if (!woken) {
            fail(outcome, answered ? DownloadEnd::ReadFailed : DownloadEnd::SendFailed,
                 QNetworkReply::TimeoutError, QStringLiteral("no progress within the time-out"));
            break;
        }
        // No status attribute, an insecure redirect or too many redirects means no answer was
        // received (SendFailed). Otherwise the body broke off (ReadFailed).
        if (reply->isFinished() && !isAnswerError(reply->error())) {
            const QNetworkReply::NetworkError error = reply->error();
            if (error == QNetworkReply::SslHandshakeFailedError && isUnknownAuthority(certificateErrors))
                tell(context, kInvalidCaMessage, kInvalidCaTitle, MsgIcon::None, MsgButtons::Ok);
            // Without a final answer (refused connection, certificate, redirect) the request itself failed;
            // otherwise the body broke off.
            const bool noAnswer = !reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid() ||
                                  error == QNetworkReply::InsecureRedirectError ||
                                  error == QNetworkReply::TooManyRedirectsError;
            fail(outcome, noAnswer ? DownloadEnd::SendFailed : DownloadEnd::ReadFailed, error,
                 reply->errorString());
            break;
        }
        // Status and Content-Length are read once, at the first wake-up that gets past the checks
        // above.
        if (!answered) {
            answered = true;
            outcome.httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            const double length = contentLengthValue(reply->rawHeader("Content-Length"));
            // A length that is not positive or is absurdly large is recorded as 0, meaning
            // unknown.
            outcome.contentLength = length > 0 && length < 1e15 ? static_cast<qint64>(length) : 0;
            if (context.answered)
                context.answered(outcome.httpStatus, outcome.contentLength);
            // The raw value is compared, so a length of 1e16 is still refused even though
            // contentLength was stored as 0.
            if (length > static_cast<double>(context.sizeLimit)) {
                fail(outcome, DownloadEnd::TooLarge, QNetworkReply::UnknownContentError,
                     QStringLiteral("the announced length is over the limit"));
                break;
            }
            if (isNotOnServer(length, context.notOnServerRule)) {
                tell(context, kNotOnServerMessage, kDownloadErrorTitle, MsgIcon::Exclamation,
                     MsgButtons::OkCancel);
                fail(outcome, DownloadEnd::NotOnServer, QNetworkReply::ContentNotFoundError, QString());
                break;
            }
        }

        // At most blockSize bytes per pass; the rest stays in the reply's read buffer.
        const QByteArray block = reply->read(context.blockSize);
        // No bytes yet and not finished: go back to waiting.
        if (block.isEmpty() && !reply->isFinished())
            continue;
        // Checked before appending, so body never exceeds the limit; bytesReceived records the
        // total it would have reached.
        if (body.size() + block.size() > context.sizeLimit) {
            outcome.bytesReceived = body.size() + block.size();
            fail(outcome, DownloadEnd::TooLarge, QNetworkReply::UnknownContentError,
                 QStringLiteral("the body grew over the limit"));
            break;
        }
        body += block;
        outcome.bytesReceived = body.size();
        if (context.progress)
            context.progress(outcome.bytesReceived, outcome.contentLength);

        // The pause between blocks lets the user's commands run, so a stop is looked at again
        // right after it.
        pauseFor(context.pause, context.run);
        if (stopAsked(context)) {
            endByStop();
            break;
        }
        // An empty read at the end means the whole body is in.
        complete = block.isEmpty();
    }
    // Ends any transfer still running when the loop left early.
    reply->abort();
    if (!complete)
        return outcome;

    // No path: the body is handed back in the outcome and nothing is written.
    if (filePath.isEmpty()) {
        outcome.end = DownloadEnd::NotStored;
        outcome.body = std::move(body);
        return outcome;
    }
    // The file changes only now, and in one step: it holds exactly this body or its old content.
    QString whyNot;
    // On failure the old file stays as it was, and whyNot explains why.
    if (!replaceFileContent(filePath, body, &whyNot)) {
        fail(outcome, DownloadEnd::FileFailed, QNetworkReply::NoError, whyNot);
        return outcome;
    }
    outcome.end = DownloadEnd::Stored;
    return outcome;
}

// QSaveFile writes to a temporary file and puts it in place only on commit. Permissions are set as
// soon as it opens. A failed open, a short write or a failed commit all return false with the
// file's error string.
bool replaceFileContent(const QString& filePath, const QByteArray& bytes, QString* whyNot)
{
    QSaveFile file(filePath);
    if (file.open(QIODevice::WriteOnly))
        file.setPermissions(kPrivateFile);
    if (file.isOpen() && file.write(bytes) == bytes.size() && file.commit())
        return true;
    if (whyNot)
        *whyNot = file.errorString();
    return false;
}

// True only for Stored, so an empty filePath (NotStored) also gives false.
bool DownloadPage(const QString& pageAddress, const QString& filePath, const DownloadContext& context)
{
    return downloadToFile(pageAddress, filePath, context).end == DownloadEnd::Stored;
}
