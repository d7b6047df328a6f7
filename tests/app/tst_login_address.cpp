/*
 * Table-driven test of where a login start address may point: https to any host, or plain http
 * only to a loopback address, and nothing else. Each row is checked against startAddressRefusal,
 * whose empty result means the address is allowed, and against isLoginAddress on the parsed URL.
 */
#include "common/login_address.h"

#include <QTest>

// Where the user's logins may go, without a network.
class TestLoginAddress : public QObject
{
    Q_OBJECT

private slots:
    void startAddressRefusal_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("https") << "https://sms.provider.example/logon" << true;
        QTest::newRow("https with a port") << "https://sms.provider.example:8443/logon?x=1" << true;
        QTest::newRow("https in capitals") << "HTTPS://SMS.PROVIDER.EXAMPLE/" << true;
        QTest::newRow("http on 127.0.0.1") << "http://127.0.0.1:8743/logon" << true;
        QTest::newRow("http on another 127 address") << "http://127.3.2.1/logon" << true;
        QTest::newRow("http on localhost") << "http://localhost:8743/logon" << true;
        QTest::newRow("http on ::1") << "http://[::1]:8743/logon" << true;
        QTest::newRow("http to another computer") << "http://sms.provider.example/logon" << false;
        QTest::newRow("http to a private address") << "http://10.0.0.1/logon" << false;
        // Host names that merely begin with a loopback address or with localhost are ordinary
        // names, so plain http to them is refused.
        QTest::newRow("http to a name that starts like loopback") << "http://127.0.0.1.example/" << false;
        QTest::newRow("http to localhost's look-alike") << "http://localhost.example/" << false;
        QTest::newRow("a data page") << "data:text/html,<form><input name=p></form>" << false;
        QTest::newRow("a local file") << "file:///home/user/page.html" << false;
        QTest::newRow("script") << "javascript:alert(1)" << false;
        QTest::newRow("ftp") << "ftp://files.example/" << false;
        QTest::newRow("https without a host") << "https:///logon" << false;
        QTest::newRow("no scheme") << "sms.provider.example/logon" << false;
        QTest::newRow("blank page") << "about:blank" << false;
        // Empty and blank-only texts are refused, whatever the URL parser makes of them.
        QTest::newRow("empty (a script without header)") << "" << false;
        QTest::newRow("blanks only") << "   " << false;
    }
    void startAddressRefusal()
    {
        QFETCH(QString, address);
        QFETCH(bool, allowed);
        const QString refusal = ::startAddressRefusal(address);
        QCOMPARE(refusal.isEmpty(), allowed);
        // isLoginAddress must agree with the refusal, and must never be true for an address that
        // is empty once trimmed.
        QCOMPARE(isLoginAddress(QUrl(address)), allowed && !address.trimmed().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestLoginAddress)
#include "tst_login_address.moc"
