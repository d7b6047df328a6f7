#include "common/run_state.h"
#include "ui/browser/browser_host.h"
#include "ui/browser/key_sender.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QWebEngineView>

namespace {

// A page whose one field has the keyboard focus, as a provider's logon page has.
const QUrl kFieldPage(
    QStringLiteral("data:text/html,<input id=field><script>document.getElementById('field').focus()</script>"));

// Navigates and waits for the page to finish; false when it does not within the test's patience.
bool load(BrowserHost& host, const QUrl& address)
{
    QSignalSpy complete(&host, &BrowserHost::pageComplete);
    host.navigate(address);
    return complete.wait(20000) || !complete.isEmpty();
}

QString fieldValue(BrowserHost& host)
{
    QString value;
    bool done = false;
    host.view()->page()->runJavaScript(QStringLiteral("document.getElementById('field').value"),
                                       [&](const QVariant& v) {
                                           value = v.toString();
                                           done = true;
                                       });
    if (!QTest::qWaitFor([&] { return done; }, 10000))
        return QStringLiteral("(the page did not answer)");
    return value;
}

// The run state of the service that sends through the browser.
RunState& runState()
{
    static RunState state;
    return state;
}

// Marks a forwarding as running for as long as it lives, as the script player does.
struct ForwardingRuns
{
    ForwardingRuns() { runState().Activity = ActivityForward; }
    ~ForwardingRuns() { runState().Activity = ActivityIdle; }
    ForwardingRuns(const ForwardingRuns&) = delete;
    ForwardingRuns& operator=(const ForwardingRuns&) = delete;
};

enum class Busy { Forwarding, PageLoading, PageWait };

} // namespace

Q_DECLARE_METATYPE(Busy)

class TestBrowserHost : public QObject
{
    Q_OBJECT

private slots:
    void view_isCreatedOnFirstUse_andFillsTheArea()
    {
        QWidget area;
        area.resize(400, 300);
        area.show();
        BrowserHost host(&area);
        QCOMPARE(host.readyState(), BrowserHost::Uninitialized);
        QVERIFY(!host.isCreated());
        host.stop(); // nothing to stop yet, and nothing is created for it
        QVERIFY(!host.isCreated());

        QSignalSpy complete(&host, &BrowserHost::pageComplete);
        host.navigate(QUrl("data:text/html,<p>one</p>"));
        QVERIFY(host.isCreated());
        QCOMPARE(host.view()->parentWidget(), &area);
        QTRY_VERIFY_WITH_TIMEOUT(!complete.isEmpty() && complete.last().at(0).toUrl().scheme() == "data",
                                 20000);
        QCOMPARE(host.readyState(), BrowserHost::Complete);
        QCOMPARE(host.view()->geometry(), area.contentsRect());
        area.resize(500, 200);
        QTRY_COMPARE(host.view()->geometry(), area.contentsRect());
    }

    void pageDialogs_areAnsweredWithoutAPerson()
    {
        QWidget area;
        area.resize(300, 200);
        area.show();
        BrowserHost host(&area);
        QSignalSpy dialogs(&host, &BrowserHost::pageDialog);
        QSignalSpy complete(&host, &BrowserHost::pageComplete);
        host.navigate(
            QUrl("data:text/html,<script>alert('hello'); document.title = confirm('sure?') ? 'yes' : 'no';"
                 "</script>"));
        QTRY_VERIFY_WITH_TIMEOUT(complete.size() >= 1 && dialogs.size() >= 2, 20000);
        QCOMPARE(dialogs.at(0).at(0).toString(), "alert");
        QCOMPARE(dialogs.at(0).at(1).toString(), "hello");
        QCOMPARE(dialogs.at(1).at(0).toString(), "confirm");
        QTRY_COMPARE(host.view()->title(), "yes");
    }

    void idleBrowser_isLetGo_andTheNextUseMakesAWorkingOne()
    {
        QWidget area;
        area.resize(400, 300);
        area.show();
        BrowserHost host(&area);
        KeySender keys(host);
        host.setRunState(&runState());
        host.setReleaseDelay(50);

        // Used as a forwarding uses it, with the forwarding running all the while: a page, key strokes into
        // its field. However long its steps take, the browser is not let go under it.
        {
            ForwardingRuns forwarding;
            QVERIFY(load(host, kFieldPage));
            keys.TypeValue(QStringLiteral("Ab+1"));
            // The key strokes keep their order, but the script that reads the field may overtake the last.
            QTRY_COMPARE_WITH_TIMEOUT(fieldValue(host), "Ab+1", 10000);
        }
        QPointer<QWebEngineView> firstView = host.view();
        const qint64 renderer = firstView->page()->renderProcessPid();
        QVERIFY(renderer > 0);

        // Left alone, it is let go: the view goes, and the page's renderer process ends with it.
        QTRY_VERIFY_WITH_TIMEOUT(!host.isCreated(), 20000);
        QCOMPARE(host.readyState(), BrowserHost::Uninitialized);
        QTRY_VERIFY_WITH_TIMEOUT(firstView.isNull(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(QStringLiteral("/proc/%1").arg(renderer)), 20000);

        // The next use makes it again, as the first did: in the area, filling it; pages load, keys arrive.
        {
            ForwardingRuns forwarding;
            QVERIFY(host.isAvailable());
            QVERIFY(load(host, kFieldPage));
            QVERIFY(host.isCreated());
            QVERIFY(host.view() != firstView);
            QCOMPARE(host.view()->parentWidget(), &area);
            QCOMPARE(host.view()->geometry(), area.contentsRect());
            QCOMPARE(host.readyState(), BrowserHost::Complete);
            keys.TypeValue(QStringLiteral("again {x}"));
            QTRY_COMPARE_WITH_TIMEOUT(fieldValue(host), "again {x}", 10000);
            QCOMPARE(host.flushCredentials(), 1);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!host.isCreated(), 20000);
    }

    void busyBrowser_isKept_untilItIsIdle_data()
    {
        QTest::addColumn<Busy>("busy");
        QTest::newRow("a forwarding runs") << Busy::Forwarding;
        QTest::newRow("a page loads") << Busy::PageLoading;
        QTest::newRow("a wait for the page") << Busy::PageWait;
    }

    void busyBrowser_isKept_untilItIsIdle()
    {
        QFETCH(Busy, busy);
        QWidget area;
        area.resize(300, 200);
        area.show();
        BrowserHost host(&area);
        // Only the calls below let it go.
        host.setRunState(&runState());
        host.setReleaseDelay(-1);
        QVERIFY(load(host, kFieldPage));
        QPointer<QWebEngineView> view = host.view();

        bool keptWhileBusy = false;
        switch (busy) {
        case Busy::Forwarding: {
            ForwardingRuns forwarding;
            keptWhileBusy = !host.releaseIfIdle();
            break;
        }
        case Busy::PageLoading: {
            // A server that takes the connection and never answers: the page loads until it is stopped.
            QTcpServer silent;
            QVERIFY(silent.listen(QHostAddress::LocalHost));
            host.navigate(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(silent.serverPort())));
            QTRY_COMPARE_WITH_TIMEOUT(host.readyState(), BrowserHost::Loading, 20000);
            keptWhileBusy = !host.releaseIfIdle();
            host.stop();
            QTRY_COMPARE_WITH_TIMEOUT(host.readyState(), BrowserHost::Complete, 20000);
            break;
        }
        case Busy::PageWait: {
            // Asked from inside the wait, as the idle timer would be.
            bool asked = false;
            QTimer::singleShot(0, &host, [&] {
                asked = true;
                keptWhileBusy = !host.releaseIfIdle();
            });
            QVERIFY(host.syncWithPage(10000));
            QVERIFY(asked);
            break;
        }
        }
        QVERIFY(keptWhileBusy);
        QVERIFY(host.isCreated());
        QCOMPARE(host.view(), view.data());

        QVERIFY(host.releaseIfIdle());
        QVERIFY(!host.isCreated());
        QTRY_VERIFY_WITH_TIMEOUT(view.isNull(), 20000);
    }
};

QTEST_MAIN(TestBrowserHost)
#include "tst_browser_host.moc"
