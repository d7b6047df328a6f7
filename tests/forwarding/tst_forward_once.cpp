// A due text reaches the phone once, and a text that does not arrive is never called sent: forwardings through
// the real main window and its embedded browser, against simulated providers whose message field sends the
// form on Enter, whose sign-in is slow or never ends, and whose sending ends on a confirmation page.

#include "common/run_state.h"
#include "common/settings.h"
#include "model/date_text.h"
#include "provider_script_file.h"
#include "schedule/due_slots.h"
#include "sms_simulator.h"
#include "support/fixed_clock.h"
#include "support/page_server.h"
#include "support/test_home.h"
#include "support/test_program.h"
#include "ui/browser/browser_host.h"
#include "ui/frm_list.h"
#include "ui/message_box.h"

#include <QTest>
#include <QWebEngineView>

namespace {

const QString kSavedStatus = QStringLiteral("Status: Monitoring...");

// A page whose anchor stands less than 160 characters before its end.
const QString kClosingWords = QStringLiteral("Closing words: the market closed higher today.");
const QByteArray kShortPage = "<html><body><h1>Markets</h1><p>" + kClosingWords.toUtf8() + "</p></body></html>";

// A provider whose logon form is sent with Enter in the password field (VK_RETURN), and whose send page is
// then filled in as on the simulator's own script; the message is sent with `sendKey`.
QStringList returnLogonScript(const QString& start, const QString& sendKey)
{
    return {"[Provider]", start,           "[UserName]", "VK_TAB",    "[Password]", "VK_RETURN",
            "VK_TAB",     "[Destination]", "VK_TAB",     "[Message]", "PAUSE",      sendKey};
}

Entry entry(const QString& anchor, const QString& address, const QString& time)
{
    Entry e;
    e[WebText] = anchor;
    e[PageAddress] = address;
    e[Retrieved] = "Not Yet";
    e[Forwarded] = "Not Yet";
    e[Status] = "New";
    e[RetrievalCycle] = "1";
    e[Time1] = time;
    return e;
}

} // namespace

class TestForwardOnce : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<TestMainWindow> m_window;
    FixedClock m_clock{QDateTime(QDate::currentDate(), QTime(9, 5, 0))};
    PageServer m_pages;
    int m_scripts = 0;

    TestMainWindow& window() { return *m_window; }

    QString writeScript(const QStringList& lines)
    {
        return writeProviderScriptFile(m_home->installDir(), QStringLiteral("Once %1").arg(++m_scripts), lines);
    }

    QString forward(const QString& scriptPath, const QString& message)
    {
        window().service().setStatusText(kSavedStatus);
        // The entry of the due slot being forwarded is the first.
        return window().service().ForwardMessage(scriptPath, message, 0);
    }

    QString pageText()
    {
        QString text;
        bool done = false;
        window().browser()->view()->page()->toPlainText([&](const QString& t) {
            text = t;
            done = true;
        });
        if (!QTest::qWaitFor([&] { return done; }, 10000))
            return QStringLiteral("(the page did not answer)");
        return text;
    }

private slots:
    void initTestCase()
    {
        const QString started = m_pages.start();
        QVERIFY2(started.isEmpty(), qPrintable(started));
        m_home = std::make_unique<TestHome>();
        MessageBox::reset();
        appSettings() = Settings{};
        appSettings().ShowWizard = "1";
        appSettings().FirstStartDate = m_clock.now().addDays(-10);
        m_window = std::make_unique<TestMainWindow>();
        window().setClock(&m_clock);
        window().show();
        QVERIFY(QTest::qWaitForWindowExposed(&window()));
    }

    void cleanupTestCase()
    {
        m_window.reset();
        m_home.reset();
        m_pages.stop();
    }

    void init()
    {
        appSettings().UserName = "Ann.Smith";
        appSettings().Password = "Pa55+word";
        appSettings().Destination = "+64 21 555 0100";
        window().service().runState().StopRequested = false;
        window().pageTimer().setInterval(1000);
        Entry plain;
        plain[WebText] = "plain";
        plain[Forwarded] = "Not Yet";
        window().service().model().setEntries({plain});
    }

    void extractAtTheEndOfItsPage_deliveredOnceWhole_notSentAgain()
    {
        // The simulator's own script, as shipped: a PAUSE after the message gives a form sent early the time
        // to show its confirmation page before the last VK_SUBMIT.
        SmsSimulator sim;
        const QString started = sim.start({"--message-field", "line", "--write-script", m_home->installDir()});
        QVERIFY2(started.isEmpty(), qPrintable(started));
        appSettings().Provider = m_home->installDir() + "/SMS Local Simulator Logon Script.txt";
        // A page that never comes would end the sending soon: a line end typed into the message field used to
        // send the form early and leave the last VK_SUBMIT waiting.
        window().pageTimer().setInterval(250);
        window().service().model().setEntries({entry("closing words", m_pages.page(kShortPage), "9:00:00 AM")});

        window().service().RefreshList();
        QList<QJsonObject> messages = sim.messages();
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0]["message"].toString(), kClosingWords);
        QCOMPARE(window().entries()[0][Status], "Suceeded");
        QVERIFY(readDateText(window().entries()[0][Forwarded], QLocale::system()).has_value());
        QVERIFY(pageText().contains("has been sent"));

        // The next run inside the slot's fifteen minutes finds it sent.
        m_clock.advanceSecs(70);
        window().service().RefreshList();
        QCOMPARE(sim.messages().size(), 1);
        QCOMPARE(window().entries()[0][Status], "Suceeded");
        QCOMPARE(sim.takeRequests().filter("POST /send"), QStringList{"POST /send cookie=yes"});
        window().service().model().setEntries({});
    }

    void slowSignInBehindVkReturn_waitedFor_messageDelivered()
    {
        SmsSimulator sim;
        const QString started = sim.start({"--signin-delay", "3"});
        QVERIFY2(started.isEmpty(), qPrintable(started));
        const QString message = QStringLiteral("Sent after a slow sign-in");
        QCOMPARE(forward(writeScript(returnLogonScript(sim.http("/logon"), "VK_SUBMIT")), message), "Suceeded");
        const QList<QJsonObject> messages = sim.messages();
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0]["message"].toString(), message);
        QCOMPARE(messages[0]["destination"].toString(), "+64 21 555 0100");
        QCOMPARE(messages[0]["password"].toString(), "Pa55+word");
        QVERIFY(pageText().contains("has been sent"));
        QVERIFY(window().entries()[0][Forwarded] != u"Not Yet");
        QCOMPARE(window().statusText(), kSavedStatus);
    }

    void signInThatNeverCompletes_pageTimeout_notSucceeded_data()
    {
        QTest::addColumn<QString>("sendKey");
        QTest::newRow("message sent with VK_SUBMIT") << "VK_SUBMIT";
        QTest::newRow("message sent with VK_RETURN") << "VK_RETURN";
    }
    void signInThatNeverCompletes_pageTimeout_notSucceeded()
    {
        QFETCH(QString, sendKey);
        SmsSimulator sim;
        const QString started = sim.start({"--signin-delay", "600"});
        QVERIFY2(started.isEmpty(), qPrintable(started));
        window().pageTimer().setInterval(50);
        QCOMPARE(forward(writeScript(returnLogonScript(sim.http("/logon"), sendKey)), "never"), "Page Timeout");
        QVERIFY(sim.messages().isEmpty());
        QCOMPARE(window().entries()[0][Forwarded], "Not Yet");
        QCOMPARE(window().statusText(), kSavedStatus);
        QCOMPARE(window().service().runState().Activity, int(ActivityIdle));
        QVERIFY(!window().pageTimer().isActive());
        QStringList requests;
        QTRY_VERIFY((requests += sim.takeRequests()).contains("POST /logon cookie=no"));
        QVERIFY2(requests.filter("/send").isEmpty(), qPrintable(requests.join(", ")));
    }

    void simulatorsOwnScript_deliversThroughEitherMessageField_data()
    {
        QTest::addColumn<QString>("field");
        QTest::newRow("one line: Enter sends the form") << "line";
        QTest::newRow("several lines: Enter is a new line") << "area";
    }
    void simulatorsOwnScript_deliversThroughEitherMessageField()
    {
        QFETCH(QString, field);
        const QString folder = m_home->path() + "/" + field;
        QVERIFY(QDir().mkpath(folder));
        SmsSimulator sim;
        const QString started = sim.start({"--message-field", field, "--write-script", folder});
        QVERIFY2(started.isEmpty(), qPrintable(started));
        const QString message = QStringLiteral("Through the %1 field").arg(field);
        QCOMPARE(forward(folder + "/SMS Local Simulator Logon Script.txt", message), "Suceeded");
        const QList<QJsonObject> messages = sim.messages();
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0]["message"].toString(), message);
        QVERIFY(pageText().contains("has been sent"));
    }
};

QTEST_MAIN(TestForwardOnce)
#include "tst_forward_once.moc"
