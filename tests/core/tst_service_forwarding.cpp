// The texting service's road for one due text, with a browser that only records what is typed into it: the
// page is really downloaded and stripped, the anchor found, the message played and the outcome kept.

#include "common/run_state.h"
#include "common/settings.h"
#include "core/sent_messages_log.h"
#include "core/texting_service.h"
#include "forwarding/script_interpreter.h"
#include "model/date_text.h"
#include "model/selections_file.h"
#include "support/fixed_clock.h"
#include "support/folder_files.h"
#include "support/page_server.h"
#include "support/test_home.h"

#include <QFile>
#include <QTest>

#include <functional>

namespace {

const QDateTime kMoment(QDate(2026, 12, 16), QTime(10, 15, 0));

// A browser whose pages load at the next pass of the event loop and whose keys are recorded.
class RecordingBrowser final : public ForwardingBrowser
{
public:
    // Each address is recorded in order and a load is marked pending;
    // RecordingWindow::processEvents completes it at its next pass, so the "sent" row expects
    // "about:blank" first and then the script's provider address.
    void navigate(const QString& address) override
    {
        visited.append(address);
        loading = true;
    }
    void stopLoading() override { loading = false; }
    // Reports 1 while a load is pending and 4 once processEvents has cleared it, so any wait on
    // the ready state ends after one pass of the event loop.
    int readyState() override { return loading ? 1 : 4; }
    // The text is recorded before onType runs, so the text that triggers the stop in the "stop"
    // row is itself in typed.
    void TypeValue(const QString& text) override
    {
        typed.append(text);
        if (onType)
            onType(text);
    }
    // Other keys leave loading unchanged, so only Enter makes the next processEvents deliver a
    // page.
    void PressKey(ScriptKey key) override
    {
        // Enter sends the form: a page comes.
        if (key == ScriptKey::Enter)
            loading = true;
    }
    qint16 flushCredentials() override { return 1; }

    // Every address given to navigate, in call order.
    QStringList visited;
    // Every text typed, in order; the "sent" row expects user name, password, destination and
    // message.
    QStringList typed;
    // True from a navigate or an Enter until the next processEvents.
    bool loading = false;
    // Empty by default, in which case TypeValue only records.
    std::function<void(const QString&)> onType;
};

// The window's side of a forwarding, reduced to the service's status and progress and the page watch.
class RecordingWindow final : public ForwardingWindow
{
public:
    // Holds references only: the service and browser must outlive the window, which each test
    // ensures by declaring them first.
    RecordingWindow(TextingService& service, RecordingBrowser& browser) : m_service(service), m_browser(browser)
    {}
    // Status and progress go straight to the service, so service.statusText() shows what the
    // forwarding code wrote.
    QString statusText() const override { return m_service.statusText(); }
    void setStatusText(const QString& text) override { m_service.setStatusText(text); }
    void setProgress(int value) override { m_service.setProgress(value); }
    void setEntryButtonsEnabled(bool) override {}
    bool isMinimized() const override { return false; }
    void showNormal() override {}
    void showMinimized() override {}
    void showNormalCaption() override {}
    void showSendingArea() override {}
    void stopSendingTimers() override {}
    void showEntryList() override {}
    void setPageTimerRunning(bool) override {}
    // The only window action with an effect besides status and progress: it stops the service's
    // own tick.
    void stopServiceTick() override { m_service.serviceTick().stop(); }
    // The watch whose PageLoaded flag processEvents raises when a pending load completes.
    PageWatch& pageWatch() override { return m_watch; }
    void setEntryField(int row, int field, const QString& text) override
    {
        m_service.setEntryField(row, field, text);
    }
    // m_passes is never reset, so the 1000 passes are a budget for the whole life of the window,
    // not for each page.
    void processEvents() override
    {
        // A page that would never come is cut short as a failure of its own.
        if (++m_passes > 1000)
            throw ForwardingFailure{"endless wait"};
        // A pending load completes here: clearing loading turns readyState to 4 and PageLoaded is
        // raised, so each navigate or Enter costs exactly one pass.
        if (m_browser.loading) {
            m_browser.loading = false;
            m_watch.PageLoaded = true;
        }
    }
    // Both return at once, so the forwarding runs with no real waiting.
    void pause(int, const RunState*) override {}
    void sleep(int) override {}

private:
    TextingService& m_service;
    RecordingBrowser& m_browser;
    PageWatch m_watch;
    int m_passes = 0;
};

// Builds an entry that is not yet retrieved or forwarded, with status "New", cycle "1" and one
// time; the tests vary only the anchor text and the page address.
Entry entry(const QString& anchor, const QString& address)
{
    Entry e;
    e[WebText] = anchor;
    e[PageAddress] = address;
    e[Retrieved] = "Not Yet";
    e[Forwarded] = "Not Yet";
    e[Status] = "New";
    e[RetrievalCycle] = "1";
    e[Time1] = "8:00:00 AM";
    return e;
}

} // namespace

// m_pages serves the pages of every test and row; it is started once in initTestCase and stopped
// in cleanupTestCase.
class TestServiceForwarding : public QObject
{
    Q_OBJECT

    PageServer m_pages;

    // Writes a CRLF logon script into the test home's install folder, replacing any earlier one,
    // and returns its path, or an empty string when the file cannot be opened. The order of its
    // sections, user name, password, destination and message, is the order of browser.typed that
    // the "sent" row expects.
    QString writeScript(const TestHome& home)
    {
        const QString path = home.installDir() + "/SMS Test Logon Script.txt";
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return {};
        file.write(
            "[Provider]\r\nhttps://sms.example/logon\r\n[UserName]\r\nVK_TAB\r\n[Password]\r\nVK_SUBMIT\r\n"
            "[Destination]\r\nVK_TAB\r\n[Message]\r\nVK_SUBMIT\r\n");
        return path;
    }

private slots:
    void initTestCase()
    {
        // start returns an error text, empty on success, and QVERIFY2 prints it when it is not
        // empty.
        const QString started = m_pages.start();
        QVERIFY2(started.isEmpty(), qPrintable(started));
    }
    void cleanupTestCase() { m_pages.stop(); }

    // how picks the scenario; status is the result text that both the forwarding outcome and the
    // paged entry's Status must carry.
    void pagedEntry_isForwarded_stamped_andSaved_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("status");
        QTest::newRow("sent") << "sent"
                              << "Suceeded";
        QTest::newRow("stopped while the password is typed") << "stop"
                                                             << "User Abort";
        QTest::newRow("no browser lent") << "no browser"
                                         << "Browser Failure";
    }
    void pagedEntry_isForwarded_stamped_andSaved()
    {
        QFETCH(QString, how);
        QFETCH(QString, status);
        TestHome home;
        Settings settings;
        settings.UserName = "Ann";
        settings.Password = "pw";
        settings.Destination = "021 555";
        settings.Provider = writeScript(home);
        QVERIFY(!settings.Provider.isEmpty());
        const FixedClock clock(kMoment);
        TextingService service(settings, clock);
        RecordingBrowser browser;
        RecordingWindow window(service, browser);
        // In the "no browser" row the service gets neither window nor browser, which must end the
        // forwarding as "Browser Failure".
        if (how != u"no browser")
            service.setForwarding(&window, &browser);
        // The hook stops the service the moment the password is typed, so the message itself is
        // never typed.
        if (how == u"stop")
            browser.onType = [&](const QString& text) {
                if (text == u"pw")
                    service.StopTextingService();
            };
        // The anchor "Latest news" sits in the second paragraph, whose whole text is the message
        // expected in the forwarding outcome.
        const QString address =
            m_pages.page("<html><body><p>Weather</p><p>Latest news: rain tomorrow</p></body></html>");
        // The first entry is a decoy on another page: only row 1 is paged, which the check on row
        // 0 below confirms.
        service.model().setEntries(
            {entry("Weather", m_pages.page("<p>other</p>")), entry("Latest news", address)});
        QList<WorkOutcome> outcomes;
        connect(&service, &TextingService::workEnded, this, [&](const WorkOutcome& o) {
            // Reported before the entry shows the result.
            QCOMPARE(service.entries()[1][Status], "New");
            // Outcomes are collected in emission order, so index 0 is the retrieval and index 1
            // the forwarding.
            outcomes.append(o);
        });

        // The paging cursor starts on the first entry: the next one is the second.
        service.Page_Next();

        // Retrieval succeeds in every row, and a forwarding outcome follows it even when the
        // service is stopped or has no browser.
        QCOMPARE(outcomes.size(), 2);
        QCOMPARE(outcomes[0].kind, WorkOutcome::Retrieval);
        QVERIFY(outcomes[0].succeeded);
        QCOMPARE(outcomes[1].kind, WorkOutcome::Forwarding);
        QCOMPARE(outcomes[1].row, 1);
        QCOMPARE(outcomes[1].webText, "Latest news");
        QCOMPARE(outcomes[1].pageAddress, address);
        QCOMPARE(outcomes[1].result, status);
        QCOMPARE(outcomes[1].message, "Latest news: rain tomorrow");
        // Of the three rows only "sent" succeeds and only "stop" is marked stopped; "no browser"
        // is neither.
        QCOMPARE(outcomes[1].succeeded, how == u"sent");
        QCOMPARE(outcomes[1].stopped, how == u"stop");
        QCOMPARE(outcomes[1].time, kMoment);

        const Entry& paged = service.entries()[1];
        QCOMPARE(paged[Status], status);
        // Retrieved is stamped in every row, since the retrieval succeeded before the forwarding
        // was tried.
        QCOMPARE(readDateText(paged[Retrieved], QLocale::system()), std::optional<QDateTime>(kMoment));
        if (how == u"sent") {
            QCOMPARE(browser.visited, (QStringList{"about:blank", "https://sms.example/logon"}));
            QCOMPARE(browser.typed, (QStringList{"Ann", "pw", "021 555", "Latest news: rain tomorrow"}));
            QCOMPARE(readDateText(paged[Forwarded], QLocale::system()), std::optional<QDateTime>(kMoment));
        } else {
            // Forwarded stays "Not Yet" whenever the forwarding did not succeed; in the "stop" row
            // the user name and password were still typed, but not the message.
            QCOMPARE(paged[Forwarded], "Not Yet");
            QVERIFY(!browser.typed.contains("Latest news: rain tomorrow"));
        }
        QCOMPARE(service.entries()[0][Status], "New"); // the other entry was not paged
        QCOMPARE(service.runState().Activity, int(ActivityIdle));
        QVERIFY(!service.isWorking());
        // The outcome is on disk as soon as the slot is done.
        QVERIFY(!service.hasUnsavedChanges());
        // The list is read back from disk and compared field by field with what the service shows;
        // Forwarded is compared through readDateText on both sides.
        const SelectionsLoad onDisk =
            LoadWebsiteLinks(selectionsFilePath(), service.systemDateOrder(), QLocale::system());
        QCOMPARE(onDisk.entries.size(), 2);
        QCOMPARE(onDisk.entries[1][Status], status);
        QCOMPARE(readDateText(onDisk.entries[1][Forwarded], QLocale::system()),
                 readDateText(paged[Forwarded], QLocale::system()));
    }

    // An entry whose page cannot be fetched: Page_All must report the retrieval failure and never
    // start a forwarding.
    void failedRetrieval_isReported_andNothingForwarded()
    {
        TestHome home;
        Settings settings;
        settings.Provider = writeScript(home);
        const FixedClock clock(kMoment);
        TextingService service(settings, clock);
        RecordingBrowser browser;
        RecordingWindow window(service, browser);
        service.setForwarding(&window, &browser);
        // Nobody listens on port 1.
        const QString missing = QStringLiteral("http://127.0.0.1:1/page");
        service.model().setEntries({entry("Weather", missing)});
        QList<WorkOutcome> outcomes;
        connect(&service, &TextingService::workEnded, this, [&](const WorkOutcome& o) { outcomes.append(o); });

        service.Page_All();

        // A single outcome, the retrieval: no forwarding outcome follows, and nothing is typed.
        QCOMPARE(outcomes.size(), 1);
        QCOMPARE(outcomes[0].kind, WorkOutcome::Retrieval);
        QCOMPARE(outcomes[0].row, 0);
        QCOMPARE(outcomes[0].result, "Retrieve Failure");
        QVERIFY(!outcomes[0].succeeded);
        QVERIFY(!outcomes[0].stopped);
        QCOMPARE(outcomes[0].pageAddress, missing);
        QVERIFY(browser.typed.isEmpty());
        QCOMPARE(service.entries()[0][Status], "Retrieve Failure");
    }

    // A message forwarded by hand with ForwardMessage, which returns the result text; the
    // outcome's row of -1 and empty web text mark it as belonging to no entry.
    void messageSentByHand_belongsToNoEntry()
    {
        TestHome home;
        Settings settings;
        settings.UserName = "Ann";
        settings.Password = "pw";
        const FixedClock clock(kMoment);
        TextingService service(settings, clock);
        RecordingBrowser browser;
        RecordingWindow window(service, browser);
        service.setForwarding(&window, &browser);
        // An entry is present so that a by-hand message can be seen to leave every entry alone.
        service.model().setEntries({entry("Weather", m_pages.page("<p>Weather</p>"))});
        QList<WorkOutcome> outcomes;
        connect(&service, &TextingService::workEnded, this, [&](const WorkOutcome& o) { outcomes.append(o); });

        QCOMPARE(service.ForwardMessage(writeScript(home), "a test"), "Suceeded");

        QCOMPARE(outcomes.size(), 1);
        QCOMPARE(outcomes[0].row, -1);
        QVERIFY(outcomes[0].webText.isEmpty());
        QCOMPARE(outcomes[0].message, "a test");
        QVERIFY(outcomes[0].succeeded);
    }

    // What the sent-messages log keeps of a scheduled forwarding that worked and of a message by hand that
    // failed: one line each, and nothing of the logon details the script typed.
    void forwardings_areLoggedOneLineEach_withoutTheLogonDetails()
    {
        TestHome home;
        Settings settings;
        settings.UserName = "ann-user-7731";
        settings.Password = "pw-S3cr3t-0815";
        settings.Destination = "021 555 0199";
        settings.Provider = writeScript(home);
        const FixedClock clock(kMoment);
        TextingService service(settings, clock);
        SentMessagesLog log;
        // After follow, the log writes the service's outcomes to "Sent Messages.txt" in the
        // install folder, which is read below.
        log.follow(service);
        RecordingBrowser browser;
        RecordingWindow window(service, browser);
        service.setForwarding(&window, &browser);
        const QString address =
            m_pages.page("<html><body><p>Weather</p><p>Latest news: rain tomorrow</p></body></html>");
        service.model().setEntries(
            {entry("Weather", m_pages.page("<p>other</p>")), entry("Latest news", address)});

        service.Page_Next();
        // This proves the password really went through the browser, so its absence from the log
        // below means something.
        QVERIFY(browser.typed.contains("pw-S3cr3t-0815"));
        // Without window and browser the by-hand message fails with "Browser Failure", which gives
        // the log's failed line.
        service.setForwarding(nullptr, nullptr);
        QCOMPARE(service.ForwardMessage(settings.Provider, "a test"), "Browser Failure");

        const QByteArray bytes = fileBytes(home.installDir() + "/Sent Messages.txt");
        // The service's moment in local time, with the local offset.
        const int offset = kMoment.offsetFromUtc();
        // The offset becomes a sign and HH:mm: an offset of -18000 seconds gives qAbs 18000, which
        // is 05:00, so "-05:00"; an offset of 0 gives "+00:00".
        const QByteArray time = "2026-12-16T10:15:00" + QByteArray(offset < 0 ? "-" : "+") +
                                QTime(0, 0).addSecs(qAbs(offset)).toString("HH:mm").toUtf8();
        // The file ends with a newline, so splitting two lines yields three parts, the last one
        // empty.
        const QList<QByteArray> lines = bytes.split('\n');
        QCOMPARE(lines.size(), 3);
        // Tab-separated fields: time, web text, page address, result, message.
        QCOMPARE(lines[0],
                 time + "\tLatest news\t" + address.toUtf8() + "\tSuceeded\tLatest news: rain tomorrow");
        // A by-hand line carries "(test message)" in place of the web text and an empty page
        // address.
        QCOMPARE(lines[1], time + "\t(test message)\t\tBrowser Failure\ta test");
        QVERIFY(lines[2].isEmpty());
        // None of the user name, password or destination may appear anywhere in the file.
        for (const QString& secret : {settings.UserName, settings.Password, settings.Destination})
            QVERIFY2(!bytes.contains(secret.toUtf8()), qPrintable(secret));
        // Newest first when read back.
        const SentMessagesRead read = log.read();
        // records[0] is the by-hand failure, written last; records[1] is the scheduled success.
        QCOMPARE(read.records.size(), 2);
        QCOMPARE(read.records[0].message, "a test");
        QVERIFY(!read.records[0].succeeded());
        QVERIFY(read.records[1].succeeded());
    }
};

QTEST_GUILESS_MAIN(TestServiceForwarding)
#include "tst_service_forwarding.moc"
