// The download's decisions on addresses, headers and proxies a server or a page may hand us: where a request
// goes, who may have the logins, what a failure says; and the start addresses of provider scripts.
//
// Input: six bytes (how a download ended, the network's reason, flags, a port), then texts separated by line
// feeds: the page address, the address that asks for a login, the Content-Length header, the failure text,
// the proxy that asks, then the configured proxies.

#include "common/login_address.h"
#include "fuzz_check.h"
#include "retrieval/download_page.h"

#include <QHostAddress>
#include <QMetaEnum>
#include <QNetworkProxy>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

int byteAt(const uint8_t* data, size_t size, size_t i)
{
    return i < size ? data[i] : 0;
}

// This machine, spelled out: "localhost", or an address in 127.0.0.0/8 or ::1 (an IPv4 one may be written
// as IPv6).
bool isThisMachine(const QString& host)
{
    if (host.compare(u"localhost", Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    if (address.isNull())
        return false;
    bool isIpv4 = false;
    const quint32 ipv4 = address.toIPv4Address(&isIpv4);
    if (isIpv4)
        return (ipv4 >> 24) == 127;
    return address.isEqual(QHostAddress(QHostAddress::LocalHostIPv6), QHostAddress::StrictConversion);
}

int defaultPort(const QUrl& url)
{
    return url.port(url.scheme() == u"https" ? 443 : 80);
}

void checkLoginAddress(const QUrl& url)
{
    if (!isLoginAddress(url))
        return;
    CHECK(!url.host().isEmpty());
    CHECK(url.scheme() == u"https" || (url.scheme() == u"http" && isThisMachine(url.host())));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QMetaEnum networkErrors = QMetaEnum::fromType<QNetworkReply::NetworkError>();
    constexpr size_t kHeader = 6;
    const QByteArray rest =
        size > kHeader ? QByteArray(reinterpret_cast<const char*>(data) + kHeader, qsizetype(size - kHeader))
                       : QByteArray();
    QList<QByteArray> parts = rest.split('\n');
    while (parts.size() < 5)
        parts.append(QByteArray());
    const QString pageAddress = QString::fromUtf8(parts[0]);
    const QString askingAddress = QString::fromUtf8(parts[1]);

    // The request: http or https to a host, with nothing in it that is not meant for the server.
    const QUrl request = pageRequestUrl(pageAddress);
    if (request.isValid()) {
        CHECK(request.scheme() == u"http" || request.scheme() == u"https");
        CHECK(!request.host().isEmpty());
        CHECK(!request.hasFragment());
        CHECK(request.userInfo().isEmpty() && request.userName().isEmpty() && request.password().isEmpty());
        CHECK(!request.toString(QUrl::FullyEncoded).contains(u'#'));
        CHECK(!request.path().isEmpty());
    } else {
        CHECK(request.isEmpty());
    }

    // Logins go to the address asked for, over https or on this machine only; a redirect anywhere else gets
    // none.
    for (const QUrl& asking : {QUrl(askingAddress, QUrl::TolerantMode), request, QUrl(pageAddress)}) {
        checkLoginAddress(asking);
        if (!mayReceiveCredentials(asking, request))
            continue;
        CHECK(isLoginAddress(asking));
        CHECK(asking.scheme() == request.scheme());
        CHECK(asking.host(QUrl::FullyEncoded).compare(request.host(QUrl::FullyEncoded), Qt::CaseInsensitive) ==
              0);
        CHECK(defaultPort(asking) == defaultPort(request));
    }
    // Provider script start addresses: one that may have the password is a login address.
    for (const QString& start : {pageAddress, askingAddress}) {
        const QString refusal = startAddressRefusal(start);
        if (refusal.isEmpty()) {
            const QUrl url(start, QUrl::StrictMode);
            CHECK(!start.trimmed().isEmpty());
            CHECK(isLoginAddress(url));
            checkLoginAddress(url);
        }
    }

    // The Content-Length header.
    const double length = contentLengthValue(parts[2]);
    CHECK(!std::isnan(length));
    CHECK(!isNotOnServer(length, false));
    CHECK(isNotOnServer(length, true) == (length == 4040.0));

    // The proxy: only one configured for the request has the logins.
    const int port = (byteAt(data, size, 4) << 8) | byteAt(data, size, 5);
    const QNetworkProxy asking(QNetworkProxy::HttpProxy, QString::fromUtf8(parts[4]), quint16(port));
    QList<QNetworkProxy> configured;
    for (qsizetype i = 5; i < parts.size(); ++i) {
        const auto type = QNetworkProxy::ProxyType((byteAt(data, size, 2) >> (i % 4)) % 6);
        configured.append(
            QNetworkProxy(type, QString::fromUtf8(parts[i]), quint16(port + (i % 3 == 0 ? 1 : 0))));
    }
    if (isConfiguredProxy(asking, configured)) {
        CHECK(!asking.hostName().isEmpty());
        bool found = false;
        for (const QNetworkProxy& proxy : configured) {
            found = found || (proxy.type() != QNetworkProxy::NoProxy &&
                              proxy.type() != QNetworkProxy::DefaultProxy && proxy.port() == asking.port() &&
                              proxy.hostName().toCaseFolded() == asking.hostName().toCaseFolded());
        }
        CHECK(found);
    }

    // A failure says why; a success says nothing.
    DownloadOutcome outcome;
    outcome.end = DownloadEnd(byteAt(data, size, 0) % 8);
    outcome.error =
        QNetworkReply::NetworkError(networkErrors.value(byteAt(data, size, 1) % networkErrors.keyCount()));
    outcome.errorText = QString::fromUtf8(parts[3]);
    outcome.httpStatus = byteAt(data, size, 3);
    outcome.contentLength = length > 0 && length < 1e15 ? qint64(length) : 0;
    const bool succeeded = outcome.end == DownloadEnd::Stored || outcome.end == DownloadEnd::NotStored;
    CHECK(downloadFailureReason(outcome).isEmpty() == succeeded);
    return 0;
}
