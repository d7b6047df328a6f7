/*
 * Decides whether an address may receive logins. https with a host passes anywhere; http passes
 * only when its host is localhost or a loopback address. The refusal for a provider script's start
 * address is worded here.
 */
#include "common/login_address.h"

#include <QHostAddress>

bool isLoopbackHost(const QString& host)
{
    if (host.compare(u"localhost", Qt::CaseInsensitive) == 0)
        return true;
    // A host that is no address literal gives a null QHostAddress, so a name such as "127.example"
    // is not loopback.
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

bool isLoginAddress(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme();
    return scheme == u"https" || (scheme == u"http" && isLoopbackHost(url.host()));
}

QString startAddressRefusal(const QString& startAddress)
{
    if (startAddress.trimmed().isEmpty())
        return QStringLiteral("the provider script names no start address");
    // StrictMode makes a malformed address invalid, so isLoginAddress refuses it.
    const QUrl url(startAddress, QUrl::StrictMode);
    if (isLoginAddress(url))
        return {};
    if (url.scheme() == u"http")
        return QStringLiteral("the start address is plain http to another computer, where the password could "
                              "be read on the way; only https addresses receive it");
    return QStringLiteral("the start address is no https address; only https addresses receive the password");
}
