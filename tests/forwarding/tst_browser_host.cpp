#include "ui/browser/browser_host.h"

#include <QSignalSpy>
#include <QTest>
#include <QWebEngineView>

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
};

QTEST_MAIN(TestBrowserHost)
#include "tst_browser_host.moc"
