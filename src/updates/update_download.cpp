/*
 * Checks the configured update server address and keeps only its https base, names the file each
 * update mode fetches, and builds the download context from the settings. It turns received bytes
 * and elapsed seconds into the rate, time-left and amount texts of the download, and builds the
 * three-part failure message. At the end of an update, finishUpdateOk or finishUpdateCancel
 * discards or restores the backups that provider_bundle set aside for the update's mode, then
 * records the attempt's date and outcome in the settings.
 */
#include "updates/update_download.h"

#include "common/clock.h"
#include "common/settings.h"
#include "model/date_text.h"
#include "updates/provider_bundle.h"

// The checks run in order and only the first failing one sets the refusal: the address must parse
// strictly, have a host, be https, carry no login, and name only the server (empty path or "/",
// with no query and no fragment).
UpdateServerAddress updateServerAddress(const QString& text)
{
    const QString trimmed = text.trimmed();
    const QUrl url(trimmed, QUrl::StrictMode);
    UpdateServerAddress address;
    if (!url.isValid() || url.host().isEmpty())
        address.refusal = QStringLiteral("\"%1\" is not the address of a server").arg(trimmed);
    else if (url.scheme() != u"https")
        address.refusal =
            QStringLiteral("the update server's address must be an https address, not \"%1\"").arg(trimmed);
    else if (!url.userInfo().isEmpty())
        address.refusal = QStringLiteral("the update server's address must not carry a login");
    else if ((!url.path().isEmpty() && url.path() != u"/") || url.hasQuery() || url.hasFragment())
        address.refusal =
            QStringLiteral("the update server's address must name only the server, not \"%1\"").arg(trimmed);
    if (!address.isValid())
        return address;
    // The base keeps only scheme, host and port, so a trailing "/" is dropped; url.port() gives -1
    // when no port was written, which leaves the base without one.
    address.base.setScheme(url.scheme());
    address.base.setHost(url.host());
    address.base.setPort(url.port());
    return address;
}

UpdateServerAddress configuredUpdateServer()
{
    // An empty variable counts as unset, and the built-in server is used.
    const QString chosen = qEnvironmentVariable(kUpdateServerVariable);
    return updateServerAddress(chosen.isEmpty() ? QStringLiteral(QUILLMOTE_UPDATE_SERVER) : chosen);
}

QString updateDownloadAddress(const QUrl& base)
{
    QUrl address = base;
    address.setPath(QStringLiteral("/download"));
    return address.toString();
}

QString updateRequestPath(UpdateMode mode)
{
    const QString name = updateFileName(mode);
    // None has no file name and so no request path; the others get, for example,
    // "/download/providers.txt".
    return name.isEmpty() ? QString() : QStringLiteral("/download/") + name;
}

QString updateFileName(UpdateMode mode)
{
    switch (mode) {
    case UpdateMode::Providers:
    case UpdateMode::WizardProviders:
        return QString::fromUtf16(kProviderBundleName);
    case UpdateMode::Templates:
        return QString::fromUtf16(kTemplatesName);
    case UpdateMode::None:
        break;
    }
    return {};
}

QList<QSslCertificate> updateCaCertificates(QString* whyNot)
{
    const QString path = qEnvironmentVariable(kUpdateCaFileVariable);
    // With no CA file configured, the result is empty and `whyNot` is left alone; a file with no
    // readable certificate also gives an empty list, but sets `whyNot` when it is given.
    if (path.isEmpty())
        return {};
    const QList<QSslCertificate> certificates = QSslCertificate::fromPath(path, QSsl::Pem);
    if (certificates.isEmpty() && whyNot)
        *whyNot = QStringLiteral("no certificate could be read from %1").arg(path);
    return certificates;
}

DownloadContext updateDownloadContext(const Settings& settings, const QList<QSslCertificate>& extraCa)
{
    DownloadContext context;
    // The boxes of the download ("Invalid CA", the file missing on the server) are for a user who started the
    // update; the dialog turns them off for the automatic one.
    context.interactive = true;
    context.notOnServerRule = true;
    context.connectUser = settings.UpdateServerUserName;
    context.connectPassword = settings.UpdateServerPassword;
    context.authUser = settings.HttpAuthUserName;
    context.authPassword = settings.HttpAuthPassword;
    context.extraCaCertificates = extraCa;
    context.blockSize = kUpdateBlockSize;
    context.pause = kUpdatePause;
    context.timeoutMs = kUpdateTimeoutMs;
    return context;
}

// Rounds numerator/denominator to the nearest whole, with ties going to the even one; the
// denominator must be positive. 7/2 gives quotient 3 and remainder 1, a tie with an odd quotient,
// so 4; 5/2 stays 2; -7/2 gives -3 and remainder -1, made 1, so it goes to -4.
qint64 roundHalfEven(qint64 numerator, qint64 denominator)
{
    qint64 quotient = numerator / denominator;
    qint64 remainder = numerator % denominator;
    // Work on the distance from zero, so that negative values round like positive ones.
    const qint64 sign = numerator < 0 ? -1 : 1;
    remainder *= sign;
    if (2 * remainder > denominator || (2 * remainder == denominator && quotient % 2 != 0))
        quotient += sign;
    return quotient;
}

// Milliseconds are cut off both moments first, so 10:00:00.900 to 10:00:01.100 counts as one
// second.
qint64 elapsedWholeSeconds(const QDateTime& start, const QDateTime& now)
{
    const auto toSecond = [](const QDateTime& moment) {
        QDateTime whole = moment;
        whole.setTime(QTime(moment.time().hour(), moment.time().minute(), moment.time().second()));
        return whole;
    };
    return toSecond(start).secsTo(toSecond(now));
}

void advanceTransferFigures(TransferFigures& figures, qint64 received, qint64 contentLength,
                            qint64 elapsedSeconds)
{
    // The rate is in bits per second: 4000 bytes in 3 s gives 32000/3, rounded to 10667. With no
    // second elapsed, the previous rate stays.
    if (elapsedSeconds > 0)
        figures.rate = roundHalfEven(received * 8, elapsedSeconds);
    // Without a length there is nothing to count down to; and a time left is never negative.
    if (figures.rate != 0)
        figures.timeLeft = qMax<qint64>(0, roundHalfEven((contentLength - received) * 8, figures.rate));
}

namespace {

// Bytes as thousands of bits, rounded to one decimal, written in the shortest form: "32", "36.5".
QString kiloBitsText(qint64 bytes)
{
    // 4563 bytes are 36504 bits, or 365 tenths of a thousand, which gives "36.5"; 4000 bytes give
    // 320 tenths, which gives "32".
    const qint64 tenths = roundHalfEven(bytes * 8, 100);
    QString text = QString::number(tenths / 10);
    if (tenths % 10 != 0)
        text += u'.' + QString::number(tenths % 10);
    return text;
}

} // namespace

QString transferRateText(const TransferFigures& figures)
{
    // The division truncates, so a rate of 10667 shows as "10 KB/Sec".
    return QString::number(figures.rate / 1000) + QStringLiteral(" KB/Sec");
}

QString transferAmountText(const TransferFigures& figures, qint64 received, qint64 contentLength)
{
    return QString::number(figures.timeLeft) + QStringLiteral(" sec (") + kiloBitsText(received) +
           QStringLiteral(" KB of ") + kiloBitsText(contentLength) + QStringLiteral(" KB copied)");
}

QString failedStepText(const DownloadOutcome& outcome)
{
    QString step;
    // Only read and send failures name a step. Any other end gives an empty text, which leaves the
    // middle part of downloadFailureMessage empty.
    switch (outcome.end) {
    case DownloadEnd::ReadFailed:
    case DownloadEnd::TooLarge:
        step = QStringLiteral("Reading the file from the update server failed: ");
        break;
    case DownloadEnd::SendFailed:
        switch (outcome.error) {
        case QNetworkReply::ProtocolUnknownError:
            step = QStringLiteral("The request to the update server could not be made: ");
            break;
        case QNetworkReply::ConnectionRefusedError:
        case QNetworkReply::HostNotFoundError:
        case QNetworkReply::SslHandshakeFailedError:
        case QNetworkReply::NetworkSessionFailedError:
        case QNetworkReply::TemporaryNetworkFailureError:
        case QNetworkReply::ProxyConnectionRefusedError:
        case QNetworkReply::ProxyNotFoundError:
            step = QStringLiteral("Connecting to the update server failed: ");
            break;
        default:
            step = QStringLiteral("The update server did not answer the request: ");
            break;
        }
        break;
    default:
        return {};
    }
    return step + downloadFailureReason(outcome) + u'.';
}

QString downloadFailureMessage(const DownloadOutcome& outcome)
{
    // The lead, the step and the advice are joined by CRs.
    return QString::fromUtf16(kDownloadFailureLead) + u'\r' + failedStepText(outcome) + u'\r' +
           QString::fromUtf16(kDownloadFailureAdvice);
}

namespace {

void recordAttempt(Settings& settings, const Clock& clock, const QLocale& locale, bool failed)
{
    // LastUpdate is the clock's present moment as date text, and UpdateFailed is stored as "1" or
    // "0".
    settings.LastUpdate = generalDateText(clock.now(), locale);
    settings.UpdateFailed = failed ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

void finishUpdateOk(const UpdateState& state, Settings& settings, const Clock& clock, const QLocale& locale,
                    const QString& folder)
{
    // Provider modes drop the "SMS*.old" backups and the template mode drops the templates backup;
    // None drops nothing but is still recorded as a success.
    if (isProviderUpdate(state.mode))
        DiscardProviderBackups(folder);
    else if (state.mode == UpdateMode::Templates)
        DiscardTemplatesBackup(folder);
    recordAttempt(settings, clock, locale, false);
}

void finishUpdateCancel(UpdateState& state, Settings& settings, const Clock& clock, const QLocale& locale,
                        const QString& folder, int settleMs)
{
    if (isProviderUpdate(state.mode))
        RestoreProviderScripts(folder);
    else if (state.mode == UpdateMode::Templates)
        RestoreTemplates(folder, settleMs);
    // The mode is cleared only after the restore, which uses it to choose what to put back.
    state.mode = UpdateMode::None;
    recordAttempt(settings, clock, locale, true);
}
