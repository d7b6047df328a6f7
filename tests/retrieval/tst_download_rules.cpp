#include "retrieval/download_page.h"

#include <QSslCertificate>
#include <QTest>

// The decisions of a page download, without a network.
class TestDownloadRules : public QObject
{
    Q_OBJECT

private slots:
    void pageRequestUrl_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("expected"); // empty: refused

        QTest::newRow("plain http with path and query") << "http://example.test/news/today.asp?id=7&x=y"
                                                        << "http://example.test/news/today.asp?id=7&x=y";
        QTest::newRow("https kept") << "https://example.test/a"
                                    << "https://example.test/a";
        QTest::newRow("explicit port kept") << "http://example.test:8080/a"
                                            << "http://example.test:8080/a";
        QTest::newRow("https with port") << "https://127.0.0.1:8443/"
                                         << "https://127.0.0.1:8443/";
        QTest::newRow("no path asks for the root") << "http://example.test"
                                                   << "http://example.test/";
        QTest::newRow("fragment not sent") << "http://example.test/page?q=1#part2"
                                           << "http://example.test/page?q=1";
        QTest::newRow("scheme and host in capitals") << "HTTP://Example.TEST/Path"
                                                     << "http://example.test/Path";
        QTest::newRow("surrounding blanks dropped") << "  http://example.test/a \t"
                                                    << "http://example.test/a";
        QTest::newRow("user information dropped") << "http://someone:secret@example.test/a"
                                                  << "http://example.test/a";
        QTest::newRow("space in path encoded") << "http://example.test/a b"
                                               << "http://example.test/a%20b";
        QTest::newRow("encoded query unchanged") << "http://example.test/s?q=a%20b%26c"
                                                 << "http://example.test/s?q=a%20b%26c";
        QTest::newRow("ipv6 literal") << "http://[::1]:81/x"
                                      << "http://[::1]:81/x";
        QTest::newRow("ftp refused") << "ftp://example.test/file"
                                     << "";
        QTest::newRow("local file refused") << "file:///etc/passwd"
                                            << "";
        QTest::newRow("javascript refused") << "javascript:alert(1)"
                                            << "";
        QTest::newRow("no scheme refused") << "example.test/page"
                                           << "";
        QTest::newRow("no host refused") << "http:///page"
                                         << "";
        QTest::newRow("port out of range refused") << "http://example.test:70000/"
                                                   << "";
        QTest::newRow("empty refused") << ""
                                       << "";
    }
    void pageRequestUrl()
    {
        QFETCH(QString, address);
        QFETCH(QString, expected);
        const QUrl url = ::pageRequestUrl(address);
        if (expected.isEmpty()) {
            QVERIFY2(!url.isValid(), qPrintable(url.toString()));
        } else {
            QVERIFY(url.isValid());
            QCOMPARE(url.toString(QUrl::FullyEncoded), expected);
        }
    }

    void isAnswerError_data()
    {
        QTest::addColumn<QNetworkReply::NetworkError>("error");
        QTest::addColumn<bool>("answer");
        QTest::newRow("no error") << QNetworkReply::NoError << true;
        QTest::newRow("404") << QNetworkReply::ContentNotFoundError << true;
        QTest::newRow("403") << QNetworkReply::ContentAccessDenied << true;
        QTest::newRow("410") << QNetworkReply::ContentGoneError << true;
        QTest::newRow("other 4xx") << QNetworkReply::UnknownContentError << true;
        QTest::newRow("400") << QNetworkReply::ProtocolInvalidOperationError << true;
        QTest::newRow("500") << QNetworkReply::InternalServerError << true;
        QTest::newRow("503") << QNetworkReply::ServiceUnavailableError << true;
        QTest::newRow("other 5xx") << QNetworkReply::UnknownServerError << true;
        QTest::newRow("connection refused") << QNetworkReply::ConnectionRefusedError << false;
        QTest::newRow("closed mid-body") << QNetworkReply::RemoteHostClosedError << false;
        QTest::newRow("host not found") << QNetworkReply::HostNotFoundError << false;
        QTest::newRow("time-out") << QNetworkReply::TimeoutError << false;
        QTest::newRow("cancelled") << QNetworkReply::OperationCanceledError << false;
        QTest::newRow("certificate") << QNetworkReply::SslHandshakeFailedError << false;
        QTest::newRow("downgrading redirect") << QNetworkReply::InsecureRedirectError << false;
        QTest::newRow("redirect loop") << QNetworkReply::TooManyRedirectsError << false;
        QTest::newRow("proxy refused") << QNetworkReply::ProxyConnectionRefusedError << false;
        QTest::newRow("malformed answer") << QNetworkReply::ProtocolFailure << false;
        QTest::newRow("unknown scheme") << QNetworkReply::ProtocolUnknownError << false;
    }
    void isAnswerError()
    {
        QFETCH(QNetworkReply::NetworkError, error);
        QFETCH(bool, answer);
        QCOMPARE(::isAnswerError(error), answer);
    }

    void notOnServer_data()
    {
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<bool>("rule");
        QTest::addColumn<double>("length");
        QTest::addColumn<bool>("notOnServer");
        QTest::newRow("4040 under the rule") << QByteArray("4040") << true << 4040.0 << true;
        QTest::newRow("4040 for a page") << QByteArray("4040") << false << 4040.0 << false;
        QTest::newRow("4039") << QByteArray("4039") << true << 4039.0 << false;
        QTest::newRow("4041") << QByteArray("4041") << true << 4041.0 << false;
        QTest::newRow("missing header") << QByteArray() << true << 0.0 << false;
        QTest::newRow("not a number") << QByteArray("lots") << true << 0.0 << false;
        QTest::newRow("leading blank") << QByteArray(" 4040") << true << 4040.0 << true;
        QTest::newRow("number then text") << QByteArray("4040abc") << true << 4040.0 << true;
        QTest::newRow("fraction is not 4040") << QByteArray("4040.5") << true << 4040.5 << false;
    }
    void notOnServer()
    {
        QFETCH(QByteArray, header);
        QFETCH(bool, rule);
        QFETCH(double, length);
        QFETCH(bool, notOnServer);
        QCOMPARE(contentLengthValue(header), length);
        QCOMPARE(isNotOnServer(contentLengthValue(header), rule), notOnServer);
    }

    void shouldOfferCredentials_data()
    {
        QTest::addColumn<int>("offered");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("offer");
        QTest::newRow("first request, both set") << 0 << "alice"
                                                 << "secret" << true;
        QTest::newRow("first request, user only") << 0 << "alice"
                                                  << "" << true;
        QTest::newRow("first request, password only") << 0 << ""
                                                      << "secret" << true;
        QTest::newRow("first request, nothing set") << 0 << ""
                                                    << "" << false;
        QTest::newRow("second request") << 1 << "alice"
                                        << "secret" << false;
    }
    void shouldOfferCredentials()
    {
        QFETCH(int, offered);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(bool, offer);
        QCOMPARE(::shouldOfferCredentials(offered, user, password), offer);
    }

    void mayReceiveCredentials_data()
    {
        QTest::addColumn<QString>("asking");
        QTest::addColumn<QString>("requested");
        QTest::addColumn<bool>("give");
        QTest::newRow("https, same host") << "https://pages.example/a"
                                          << "https://pages.example/b" << true;
        QTest::newRow("https, host in other case") << "https://PAGES.example/"
                                                   << "https://pages.example/" << true;
        QTest::newRow("https, default port spelt out") << "https://pages.example:443/"
                                                       << "https://pages.example/" << true;
        QTest::newRow("https, other port") << "https://pages.example:8443/"
                                           << "https://pages.example/" << false;
        QTest::newRow("https, other host") << "https://evil.example/"
                                           << "https://pages.example/" << false;
        QTest::newRow("https, a sub-domain") << "https://a.pages.example/"
                                             << "https://pages.example/" << false;
        QTest::newRow("redirected from https to http") << "http://pages.example/"
                                                       << "https://pages.example/" << false;
        QTest::newRow("plain http on the network") << "http://pages.example/"
                                                   << "http://pages.example/" << false;
        QTest::newRow("plain http on loopback") << "http://127.0.0.1:8080/"
                                                << "http://127.0.0.1:8080/" << true;
        QTest::newRow("plain http on localhost") << "http://localhost:8080/"
                                                 << "http://localhost:8080/" << true;
        QTest::newRow("plain http on IPv6 loopback") << "http://[::1]:8080/"
                                                     << "http://[::1]:8080/" << true;
        QTest::newRow("loopback, but another name for it") << "http://localhost:8080/"
                                                           << "http://127.0.0.1:8080/" << false;
        QTest::newRow("127.x is all loopback") << "http://127.1.2.3/"
                                               << "http://127.1.2.3/" << true;
        QTest::newRow("a name that merely starts so") << "http://127.0.0.1.example/"
                                                      << "http://127.0.0.1.example/" << false;
    }
    void mayReceiveCredentials()
    {
        QFETCH(QString, asking);
        QFETCH(QString, requested);
        QFETCH(bool, give);
        QCOMPARE(::mayReceiveCredentials(QUrl(asking), QUrl(requested)), give);
    }

    void isConfiguredProxy_data()
    {
        const QNetworkProxy configured(QNetworkProxy::HttpProxy, QStringLiteral("proxy.example"), 3128);
        QTest::addColumn<QNetworkProxy>("asking");
        QTest::addColumn<QList<QNetworkProxy>>("proxies");
        QTest::addColumn<bool>("give");
        QTest::newRow("the configured one") << configured << QList<QNetworkProxy>{configured} << true;
        QTest::newRow("another port") << QNetworkProxy(QNetworkProxy::HttpProxy, "proxy.example", 8080)
                                      << QList<QNetworkProxy>{configured} << false;
        QTest::newRow("another host") << QNetworkProxy(QNetworkProxy::HttpProxy, "evil.example", 3128)
                                      << QList<QNetworkProxy>{configured} << false;
        QTest::newRow("none configured")
            << configured << QList<QNetworkProxy>{QNetworkProxy(QNetworkProxy::NoProxy)} << false;
        QTest::newRow("second of two")
            << configured << QList<QNetworkProxy>{QNetworkProxy(QNetworkProxy::NoProxy), configured} << true;
        QTest::newRow("asking without a name")
            << QNetworkProxy(QNetworkProxy::HttpProxy, "", 3128) << QList<QNetworkProxy>{configured} << false;
    }
    void isConfiguredProxy()
    {
        QFETCH(QNetworkProxy, asking);
        QFETCH(QList<QNetworkProxy>, proxies);
        QFETCH(bool, give);
        QCOMPARE(::isConfiguredProxy(asking, proxies), give);
    }

    void isUnknownAuthority_data()
    {
        QTest::addColumn<QList<QSslError>>("errors");
        QTest::addColumn<bool>("unknown");
        QTest::newRow("none") << QList<QSslError>() << false;
        QTest::newRow("self-signed") << QList<QSslError>{QSslError(QSslError::SelfSignedCertificate)} << true;
        QTest::newRow("self-signed in chain")
            << QList<QSslError>{QSslError(QSslError::SelfSignedCertificateInChain)} << true;
        QTest::newRow("no local issuer")
            << QList<QSslError>{QSslError(QSslError::UnableToGetLocalIssuerCertificate)} << true;
        QTest::newRow("no issuer") << QList<QSslError>{QSslError(QSslError::UnableToGetIssuerCertificate)}
                                   << true;
        QTest::newRow("first certificate unverifiable")
            << QList<QSslError>{QSslError(QSslError::UnableToVerifyFirstCertificate)} << true;
        QTest::newRow("name mismatch") << QList<QSslError>{QSslError(QSslError::HostNameMismatch)} << false;
        QTest::newRow("expired") << QList<QSslError>{QSslError(QSslError::CertificateExpired)} << false;
        QTest::newRow("revoked") << QList<QSslError>{QSslError(QSslError::CertificateRevoked)} << false;
        QTest::newRow("expired and self-signed")
            << QList<QSslError>{QSslError(QSslError::CertificateExpired),
                                QSslError(QSslError::SelfSignedCertificate)}
            << true;
    }
    void isUnknownAuthority()
    {
        QFETCH(QList<QSslError>, errors);
        QFETCH(bool, unknown);
        QCOMPARE(::isUnknownAuthority(errors), unknown);
    }
};

QTEST_GUILESS_MAIN(TestDownloadRules)
#include "tst_download_rules.moc"
