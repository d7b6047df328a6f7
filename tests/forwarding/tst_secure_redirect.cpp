// A secure page that sends the browser on to an insecure one is refused. The browser of this test trusts the
// simulator's self-signed certificate (QTWEBENGINE_CHROMIUM_FLAGS), so that the secure page loads at all.

#include "forwarding/script_interpreter.h"
#include "sms_simulator.h"
#include "support/page_server.h"
#include "ui/browser/browser_host.h"
#include "ui/browser/browser_supervision.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWebEngineView>

namespace {

// The browser in a window of its own, its notifications turned into the page watch as in a forwarding.
struct ShownBrowser
{
    ShownBrowser()
    {
        area.resize(600, 400);
        area.show();
    }
    QWidget area;
    BrowserHost host{&area};
    QTimer timer2;
    PageWatch watch;
    BrowserSupervision supervision{host, timer2, watch};
    QSignalSpy complete{&host, &BrowserHost::pageComplete};
    QSignalSpy problems{&host, &BrowserHost::securityProblem};
};

} // namespace

class TestSecureRedirect : public QObject
{
    Q_OBJECT

private:
    SmsSimulator m_sim;
    PageServer m_pages;

private slots:
    void initTestCase()
    {
        QString started = m_sim.start();
        QVERIFY2(started.isEmpty(), qPrintable(started));
        started = m_pages.start();
        QVERIFY2(started.isEmpty(), qPrintable(started));
    }

    void secureToInsecureRedirect_isRefused_andDoesNotCountAsLoaded()
    {
        ShownBrowser browser;
        BrowserHost& host = browser.host;
        PageWatch& watch = browser.watch;
        QSignalSpy& complete = browser.complete;
        QSignalSpy& problems = browser.problems;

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

    // When a provider's page sends the browser on to a page that is no provider's, that page is never
    // shown: the logins are typed into the page in front. Plain http to another computer is refused by us;
    // data: and file: pages the engine itself refuses to reach from a web page, and that must stay so.
    void pageOfAnotherKind_isNeverShown_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("refusedByUs");
        QTest::newRow("plain http elsewhere") << "http://sms.invalid/logon" << true;
        QTest::newRow("a data page") << "data:text/html,<form><input autofocus></form>" << false;
        QTest::newRow("a local file") << "file:///etc/hostname" << false;
    }
    void pageOfAnotherKind_isNeverShown()
    {
        QFETCH(QString, target);
        QFETCH(bool, refusedByUs);
        ShownBrowser browser;
        BrowserHost& host = browser.host;
        QSignalSpy& complete = browser.complete;
        QSignalSpy& problems = browser.problems;
        host.navigate(QUrl(m_pages.http(QStringLiteral("/redirect?to=") +
                                        QString::fromLatin1(QUrl::toPercentEncoding(target)))));
        if (refusedByUs)
            QTRY_VERIFY_WITH_TIMEOUT(!problems.isEmpty(), 20000);
        QTest::qWait(1500);
        const QString scheme = QUrl(target).scheme();
        for (const QList<QVariant>& page : std::as_const(complete))
            QVERIFY(
                !(page[1].toBool() && page[0].toUrl().scheme() == scheme && page[0].toUrl() == QUrl(target)));
        QVERIFY(host.view()->url() != QUrl(target));
    }
};

QTEST_MAIN(TestSecureRedirect)
#include "tst_secure_redirect.moc"
