/*
 * Runs Retrieve and testRetrieval against pages served by a local PageServer and against an
 * unreachable address, with a RecordingHost standing in for the main window. Each test starts from
 * a reset shared RunState and from download and stripped-text files holding old contents, so a
 * failed retrieval shows up as files left as they were. The checks cover the files written, the
 * progress values in order, the caption applied, the status text put back, and the date stamp from
 * a FixedClock, which appears in Real mode only. They also cover the stop flag being cleared.
 */
#include "common/run_state.h"
#include "model/date_text.h"
#include "retrieval/find_text.h"
#include "retrieval/retrieve.h"
#include "support/fixed_clock.h"
#include "support/page_server.h"
#include "support/unreachable_address.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The run state the texting service hands to the jobs it starts.
RunState& runState()
{
    // One instance serves the whole run; init() assigns a fresh RunState before each test, so
    // flags from one test do not reach the next.
    static RunState state;
    return state;
}

// The main window as a retrieval sees it, recording what was done to it.
class RecordingHost final : public RetrieveHost, public StatusLine, public ProgressIndicator
{
public:
    StatusLine& statusLine() override { return *this; }
    ProgressIndicator& progressIndicator() override { return *this; }
    // Records the status text at the moment the caption is applied, which is how the tests see
    // "Status: Retrieving" although status has its earlier value again afterwards.
    void applyCaption() override { captions.append(status); }
    void stampRetrieved(const QString& text) override { stamps.append(text); }
    QString statusText() const override { return status; }
    void setStatusText(const QString& text) override { status = text; }
    void setProgress(int value) override { progress.append(value); }

    // This is the starting status that Retrieve is expected to restore.
    QString status = QStringLiteral("Status: Monitoring...");
    QStringList captions;
    QStringList stamps;
    QList<int> progress;
};

QByteArray readFile(const QString& path)
{
    QFile file(path);
    // A missing file reads as "<missing>", which differs from every expected content, including an
    // empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // QVERIFY returns only from writeFile, so a failed open is reported but init() goes on.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

} // namespace

// Retrievals against tests/servers/page_server.py on 127.0.0.1.
class TestRetrieve : public QObject
{
    Q_OBJECT

private:
    QString page(const QByteArray& html) const { return m_server.page(html); }
    // The options are built anew on each call, but m_dir, the clock and the locale are shared, so
    // the paths and the stamp text agree between the call to Retrieve and the checks.
    RetrieveOptions options()
    {
        RetrieveOptions o;
        o.run = &runState();
        o.downloadedFile = m_dir.filePath("HTMLDownloaded.txt");
        o.strippedFile = m_dir.filePath("HTMLStripped.txt");
        o.clock = &m_clock;
        o.locale = QLocale(QLocale::English, QLocale::UnitedKingdom);
        return o;
    }

    PageServer m_server;
    QTemporaryDir m_dir;
    // A fixed time makes the Real-mode stamp text known in advance.
    FixedClock m_clock{QDateTime(QDate(2026, 12, 16), QTime(9, 30, 5))};

private slots:
    void initTestCase()
    {
        // start() returns an error text, which is empty when the server is up.
        const QString started = m_server.start();
        QVERIFY2(started.isEmpty(), qPrintable(started));
    }
    void cleanupTestCase() { m_server.stop(); }
    void init()
    {
        // Old contents in both files let a failed retrieval be told apart from one that wrote
        // them.
        runState() = RunState{};
        writeFile(options().downloadedFile, "old download");
        writeFile(options().strippedFile, "old stripped text\r\n");
    }

    void retrieve_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("reachable");
        QTest::newRow("real, success") << int(RetrieveMode::Real) << true;
        QTest::newRow("real, failure still stamps") << int(RetrieveMode::Real) << false;
        QTest::newRow("test only, success") << int(RetrieveMode::TestOnly) << true;
        QTest::newRow("test only, failure") << int(RetrieveMode::TestOnly) << false;
    }
    void retrieve()
    {
        QFETCH(int, mode);
        QFETCH(bool, reachable);
        // The script carries the text/javascript type, so it goes with its code. The CR LF and tab
        // around it fold with the blank before café into one space, and &nbsp; becomes a space.
        const QByteArray html =
            "<html><body><p>Hello&nbsp;<b>World</b></p>\r\n\t<script type=\"text/javascript\">"
            "var a=1;</script> caf\xc3\xa9</body></html>";
        RecordingHost host;
        const bool ok =
            Retrieve(reachable ? page(html) : unreachableAddress(), RetrieveMode(mode), host, options());
        QCOMPARE(ok, reachable);
        QCOMPARE(host.captions, QStringList{"Status: Retrieving"});
        QCOMPARE(host.status, "Status: Monitoring...");
        QCOMPARE(runState().Activity, int(ActivityIdle));
        if (reachable) {
            QCOMPARE(readFile(options().downloadedFile), html);
            // The stripped file is the stripped page followed by CR LF.
            QCOMPARE(readFile(options().strippedFile), QByteArray("Hello World caf\xc3\xa9\r\n"));
            // The values arrive in this order, 10, 40, 20, 30; an unreachable page stops after 10.
            QCOMPARE(host.progress, (QList<int>{10, 40, 20, 30}));
        } else {
            QCOMPARE(readFile(options().downloadedFile), QByteArray("old download"));
            QCOMPARE(readFile(options().strippedFile), QByteArray("old stripped text\r\n"));
            QCOMPARE(host.progress, QList<int>{10});
        }
        // Real mode stamps even when the retrieval fails; TestOnly never stamps.
        if (RetrieveMode(mode) == RetrieveMode::Real)
            QCOMPARE(host.stamps, QStringList{generalDateText(m_clock.now(), options().locale)});
        else
            QVERIFY(host.stamps.isEmpty());
    }

    void pageThatStripsToNothing_leavesJustTheLineEnd()
    {
        RecordingHost host;
        QVERIFY(Retrieve(page("<html><head><title></title></head></html>"), RetrieveMode::TestOnly, host,
                         options()));
        // A page that strips to nothing still gets a file, holding only the line end.
        QCOMPARE(readFile(options().strippedFile), QByteArray("\r\n"));
    }

    void stopRequest_putsTheStatusBack()
    {
        RecordingHost host;
        host.status = "Status: Refresh";
        // With the stop flag set before the call, Retrieve returns false, restores "Status:
        // Refresh", clears the flag, stamps once and leaves the stripped file alone.
        runState().StopRequested = true;
        QVERIFY(!Retrieve(page("<p>never read</p>"), RetrieveMode::Real, host, options()));
        QCOMPARE(host.status, "Status: Refresh");
        QVERIFY(!runState().StopRequested);
        QCOMPARE(host.stamps.size(), 1);
        QCOMPARE(readFile(options().strippedFile), QByteArray("old stripped text\r\n"));
    }

    void testRetrieval_data()
    {
        QTest::addColumn<bool>("reachable");
        QTest::addColumn<QString>("anchor");
        QTest::addColumn<QString>("expected");
        QTest::newRow("found") << true << "latest news"
                               << "Latest news: the river rose by two metres overnight.";
        QTest::newRow("not found") << true << "nothing like it" << textNotLocatedMessage();
        // An unreachable page gives "Retrieve Failure", not the not-located message.
        QTest::newRow("unreachable") << false << "latest news"
                                     << "Retrieve Failure";
    }
    void testRetrieval()
    {
        QFETCH(bool, reachable);
        QFETCH(QString, anchor);
        QFETCH(QString, expected);
        RecordingHost host;
        const QByteArray html = "<h1>Site</h1><p>Latest news: the river rose by two metres overnight.</p>";
        const TestRetrievalResult result =
            ::testRetrieval(reachable ? page(html) : unreachableAddress(), anchor, host, options());
        // What would be sent: the stripped-text file's line end is not part of it.
        QCOMPARE(result.text, expected);
        // retrieved follows whether the page was reachable, seconds is 0 in every row, and
        // testRetrieval never stamps.
        QCOMPARE(result.retrieved, reachable);
        QCOMPARE(result.seconds, 0);
        QVERIFY(host.stamps.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestRetrieve)
#include "tst_retrieve.moc"
