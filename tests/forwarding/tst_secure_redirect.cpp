// A secure page that sends the browser on to an insecure one is refused. The browser of this test trusts the
// simulator's self-signed certificate (QTWEBENGINE_CHROMIUM_FLAGS), so that the secure page loads at all.

#include "forwarding/browser_host.h"
#include "forwarding/browser_supervision.h"
#include "forwarding/script_interpreter.h"
#include "sms_simulator.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWebEngineView>

class TestSecureRedirect : public QObject
{
    Q_OBJECT

private:
    SmsSimulator m_sim;

private slots:
    void initTestCase()
    {
        const QString started = m_sim.start();
        QVERIFY2(started.isEmpty(), qPrintable(started));
    }

    void secureToInsecureRedirect_isRefused_andDoesNotCountAsLoaded()
    {
        QWidget area;
        area.resize(600, 400);
        area.show();
        BrowserHost host(&area);
        QTimer timer2;
        PageWatch watch;
        BrowserSupervision supervision(host, timer2, watch);
        QSignalSpy complete(&host, &BrowserHost::pageComplete);
        QSignalSpy problems(&host, &BrowserHost::securityProblem);

        // The secure page itself loads.
        host.navigate(QUrl(m_sim.https("/logon")));
        QTRY_VERIFY_WITH_TIMEOUT(complete.size() == 1, 20000);
        QVERIFY(complete[0][1].toBool());
        QVERIFY(watch.PageLoaded);
        QVERIFY(problems.isEmpty());

        // From a page that is not secure itself (as every forwarding starts from the blank page), straight to
        // the secure address that redirects.
        host.navigate(QUrl("about:blank"));
        QTRY_VERIFY_WITH_TIMEOUT(complete.size() == 2, 20000);
        watch.PageLoaded = false;
        m_sim.takeRequests();
        host.navigate(QUrl(m_sim.https("/to-http")));
        QTRY_VERIFY_WITH_TIMEOUT(!problems.isEmpty(), 20000);
        QVERIFY(problems[0][0].toString().contains(m_sim.http("/logon")));
        QTest::qWait(1000);
        QVERIFY(!watch.PageLoaded);
        // The secure page was asked for; the insecure one it pointed to never was.
        const QStringList requests = m_sim.takeRequests();
        QVERIFY(requests.contains("GET /to-http cookie=no"));
        QVERIFY2(requests.filter("/logon").isEmpty(), qPrintable(requests.join(", ")));
    }

    // Whatever sends the browser there, a page that is no provider's is never shown: the logins are typed
    // into the page in front.
    void pageOfAnotherKind_isRefused_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("a data page") << "data:text/html,<form><input autofocus></form>";
        QTest::newRow("a local file") << "file:///etc/hostname";
        QTest::newRow("plain http elsewhere") << "http://sms.invalid/logon";
    }
    void pageOfAnotherKind_isRefused()
    {
        QFETCH(QString, address);
        QWidget area;
        area.resize(600, 400);
        area.show();
        BrowserHost host(&area);
        QTimer timer2;
        PageWatch watch;
        BrowserSupervision supervision(host, timer2, watch);
        QSignalSpy problems(&host, &BrowserHost::securityProblem);
        host.navigate(QUrl(m_sim.http("/logon")));
        QTRY_VERIFY_WITH_TIMEOUT(watch.PageLoaded, 20000);
        watch.PageLoaded = false;
        host.navigate(QUrl(address));
        QTRY_VERIFY_WITH_TIMEOUT(!problems.isEmpty(), 20000);
        QTest::qWait(500);
        QVERIFY(!watch.PageLoaded);
        QCOMPARE(host.view()->url(), QUrl(m_sim.http("/logon")));
    }
};

QTEST_MAIN(TestSecureRedirect)
#include "tst_secure_redirect.moc"
