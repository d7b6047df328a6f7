// Which ends of the service's work are told on the desktop, once per entry in a run, and what a notice says.

#include "common/settings.h"
#include "core/failure_notices.h"
#include "core/texting_service.h"
#include "model/entry.h"
#include "support/fixed_clock.h"
#include "support/test_home.h"

#include <QTest>

namespace {

const QLocale kLocale(QLocale::English, QLocale::UnitedKingdom);
const QDateTime kMoment(QDate(2026, 3, 10), QTime(14, 5, 9));
const QString kText = QStringLiteral("Weather today: rain");
const QString kAddress = QStringLiteral("https://news.example/weather?city=x");

class RecordingNotifier final : public DesktopNotifier
{
public:
    void show(const DesktopNotice& notice) override { shown.append(notice); }
    QList<DesktopNotice> shown;
};

WorkOutcome outcome(WorkOutcome::Kind kind, int row, const QString& result, bool succeeded,
                    const QString& text = kText, const QString& address = kAddress)
{
    WorkOutcome o;
    o.kind = kind;
    o.time = kMoment;
    o.row = row;
    o.webText = row >= 0 ? text : QString();
    o.pageAddress = row >= 0 ? address : QString();
    o.result = result;
    o.message = kind == WorkOutcome::Forwarding ? text + QStringLiteral(": 12 mm") : QString();
    o.succeeded = succeeded;
    return o;
}

Settings switchedTo(const QString& value)
{
    Settings settings;
    settings.NotifyFailures = value;
    return settings;
}

Entry entry(const QString& text, const QString& address)
{
    Entry e;
    e[WebText] = text;
    e[PageAddress] = address;
    return e;
}

} // namespace

Q_DECLARE_METATYPE(WorkOutcome::Kind)

class TestFailureNotices : public QObject
{
    Q_OBJECT

private slots:
    void outcome_isToldWhenItIsAnEntrysFailure_data()
    {
        QTest::addColumn<WorkOutcome::Kind>("kind");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("result");
        QTest::addColumn<bool>("succeeded");
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("summary"); // empty: nothing told
        QTest::addColumn<QString>("doing");

        const auto R = WorkOutcome::Retrieval;
        const auto F = WorkOutcome::Forwarding;
        QTest::newRow("retrieval failed") << R << 0 << "Retrieve Failure" << false << "1"
                                          << "Retrieve Failure"
                                          << "Retrieval";
        QTest::newRow("retrieval failed, later row") << R << 7 << "Retrieve Failure" << false << "1"
                                                     << "Retrieve Failure"
                                                     << "Retrieval";
        QTest::newRow("retrieval worked") << R << 0 << "" << true << "1"
                                          << ""
                                          << "";
        QTest::newRow("browser failure") << F << 0 << "Browser Failure" << false << "1"
                                         << "Browser Failure"
                                         << "Forwarding";
        QTest::newRow("page timeout") << F << 2 << "Page Timeout" << false << "1"
                                      << "Page Timeout"
                                      << "Forwarding";
        QTest::newRow("a script's own failure") << F << 0 << "Timeout" << false << "1"
                                                << "Timeout"
                                                << "Forwarding";
        QTest::newRow("failure without a result") << F << 0 << "" << false << "1"
                                                  << "Forwarding Failure"
                                                  << "Forwarding";
        QTest::newRow("sent") << F << 0 << "Suceeded" << true << "1"
                              << ""
                              << "";
        QTest::newRow("stopped by the user") << F << 0 << "User Abort" << false << "1"
                                             << ""
                                             << "";
        QTest::newRow("sent by hand, failed") << F << -1 << "Browser Failure" << false << "1"
                                              << ""
                                              << "";
        QTest::newRow("sent by hand, worked") << F << -1 << "Suceeded" << true << "1"
                                              << ""
                                              << "";
        QTest::newRow("switched off") << R << 0 << "Retrieve Failure" << false << "0"
                                      << ""
                                      << "";
        QTest::newRow("switch damaged: 2") << F << 0 << "Browser Failure" << false << "2"
                                           << ""
                                           << "";
        QTest::newRow("switch damaged: a word") << F << 0 << "Browser Failure" << false << "yes"
                                                << ""
                                                << "";
        QTest::newRow("switch empty") << F << 0 << "Browser Failure" << false << ""
                                      << ""
                                      << "";
        QTest::newRow("switch on, with blanks") << F << 0 << "Browser Failure" << false << " 1"
                                                << "Browser Failure"
                                                << "Forwarding";
    }
    void outcome_isToldWhenItIsAnEntrysFailure()
    {
        QFETCH(WorkOutcome::Kind, kind);
        QFETCH(int, row);
        QFETCH(QString, result);
        QFETCH(bool, succeeded);
        QFETCH(QString, setting);
        QFETCH(QString, summary);
        QFETCH(QString, doing);
        const Settings settings = switchedTo(setting);
        RecordingNotifier notifier;
        FailureNotices notices(settings, notifier, kLocale);

        const bool told = notices.workEnded(outcome(kind, row, result, succeeded));

        QCOMPARE(told, !summary.isEmpty());
        QCOMPARE(notifier.shown.size(), summary.isEmpty() ? 0 : 1);
        if (summary.isEmpty())
            return;
        QCOMPARE(notifier.shown[0].summary, summary);
        QCOMPARE(notifier.shown[0].body,
                 "\"Weather today: rain\" (news.example)\n" + doing + " at 10/03/2026 14:05:09");
    }

    void sameEntry_isToldOncePerRun_otherEntriesEachOnce_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("told");
        QTest::newRow("the same entry again") << kText << kAddress << false;
        QTest::newRow("the same text on another page") << kText << "https://other.example/weather" << true;
        QTest::newRow("another text on the same page") << "Wind" << kAddress << true;
    }
    void sameEntry_isToldOncePerRun_otherEntriesEachOnce()
    {
        QFETCH(QString, text);
        QFETCH(QString, address);
        QFETCH(bool, told);
        const Settings settings = switchedTo("1");
        RecordingNotifier notifier;
        FailureNotices notices(settings, notifier, kLocale);
        QVERIFY(notices.workEnded(outcome(WorkOutcome::Retrieval, 0, "Retrieve Failure", false)));

        // Another kind of failure, in another row (the entry moved), counts as the same entry when the text and
        // the address are the same.
        QCOMPARE(
            notices.workEnded(outcome(WorkOutcome::Forwarding, 3, "Browser Failure", false, text, address)),
            told);
        QCOMPARE(notifier.shown.size(), told ? 2 : 1);
        // And it too is told only once.
        QVERIFY(!notices.workEnded(outcome(WorkOutcome::Forwarding, 1, "Page Timeout", false, text, address)));
    }

    void failureWhileSwitchedOff_isToldOnceSwitchedOn()
    {
        Settings settings = switchedTo("0");
        RecordingNotifier notifier;
        FailureNotices notices(settings, notifier, kLocale);
        QVERIFY(!notices.workEnded(outcome(WorkOutcome::Retrieval, 0, "Retrieve Failure", false)));
        settings.NotifyFailures = "1";
        QVERIFY(notices.workEnded(outcome(WorkOutcome::Retrieval, 0, "Retrieve Failure", false)));
        QCOMPARE(notifier.shown.size(), 1);
    }

    void notice_namesTheEntryShortly_andHoldsNoSecret()
    {
        WorkOutcome o =
            outcome(WorkOutcome::Forwarding, 0, "Browser Failure", false,
                    "  A very long text\nover lines that goes on and on, well past forty characters",
                    "https://ann:s3cret@news.example:8443/private/page?token=abc");
        o.message = "the message typed";
        const std::optional<DesktopNotice> notice = failureNotice(o, kLocale);
        QVERIFY(notice);
        QCOMPARE(notice->body, "\"A very long text over lines that goes on\u2026\" (news.example)\n"
                               "Forwarding at 10/03/2026 14:05:09");
        for (const char* secret : {"ann", "s3cret", "token", "private", "8443", "message typed"})
            QVERIFY2(!notice->body.contains(secret) && !notice->summary.contains(secret), secret);
    }

    void notice_cutsBetweenCharacters()
    {
        // 39 letters and then a character outside the basic plane: the cut keeps it whole.
        const QString text = QString(39, u'a') + QString::fromUcs4(U"\U0001F327 and more");
        const std::optional<DesktopNotice> notice =
            failureNotice(outcome(WorkOutcome::Retrieval, 0, "Retrieve Failure", false, text), kLocale);
        QVERIFY(notice);
        QVERIFY(notice->body.startsWith(u'"' + QString(39, u'a') + QString::fromUcs4(U"\U0001F327\u2026\"")));
    }

    void followedService_tellsItsFailures_butNotTheUsersStop()
    {
        TestHome home;
        Settings settings = switchedTo("1");
        const FixedClock clock(kMoment);
        TextingService service(settings, clock);
        service.model().setEntries({entry(kText, kAddress), entry("Wind", kAddress), entry("Tide", kAddress)});
        RecordingNotifier notifier;
        FailureNotices notices(settings, notifier, kLocale);
        notices.follow(service);
        const auto ended = [&](WorkOutcome::Kind kind, const QString& result, const QString& text,
                               bool stopped) {
            WorkOutcome o = outcome(kind, 0, result, false, text);
            o.stopped = stopped;
            emit service.workEnded(o);
        };

        // A download the user's stop ended fails like any other, and is not told; nor does it count as told.
        ended(WorkOutcome::Retrieval, "Retrieve Failure", kText, true);
        QCOMPARE(notifier.shown.size(), 0);
        ended(WorkOutcome::Retrieval, "Retrieve Failure", kText, false);
        QCOMPARE(notifier.shown.size(), 1);
        // The same for a forwarding, whatever its result says.
        ended(WorkOutcome::Forwarding, "Browser Failure", "Wind", true);
        QCOMPARE(notifier.shown.size(), 1);
        ended(WorkOutcome::Forwarding, "Browser Failure", "Wind", false);
        QCOMPARE(notifier.shown.size(), 2);
        QCOMPARE(notifier.shown[1].summary, "Browser Failure");
    }

    void deletedEntry_addedAgain_isANewEntry()
    {
        TestHome home;
        Settings settings = switchedTo("1");
        const FixedClock clock(kMoment);
        TextingService service(settings, clock);
        service.model().setEntries({entry("Wind", kAddress), entry(kText, kAddress)});
        RecordingNotifier notifier;
        FailureNotices notices(settings, notifier, kLocale);
        notices.follow(service);
        const auto fail = [&](int row) {
            emit service.workEnded(outcome(WorkOutcome::Retrieval, row, "Retrieve Failure", false));
        };

        fail(1);
        QCOMPARE(notifier.shown.size(), 1);
        // Another entry deleted: this one is still known.
        QVERIFY(service.deleteEntry(0));
        fail(0);
        QCOMPARE(notifier.shown.size(), 1);
        // Deleted and added again: a new entry, whose failure is told.
        QVERIFY(service.deleteEntry(0));
        QVERIFY(service.addEntry(entry(kText, kAddress)));
        fail(0);
        QCOMPARE(notifier.shown.size(), 2);
        // The list read again without it forgets it too.
        service.model().setEntries({});
        service.model().setEntries({entry(kText, kAddress)});
        fail(0);
        QCOMPARE(notifier.shown.size(), 3);
    }
};

QTEST_GUILESS_MAIN(TestFailureNotices)
#include "tst_failure_notices.moc"
