/*
 * Checks downloadToFile and DownloadPage against a Python page server that runs as a child process
 * for the whole test case. initTestCase must run first: it reads the server's READY line to get
 * the HTTP port, the HTTPS port and the path of the certificate the server made. init then resets
 * the shared state before each test: the target file holds kOldContent, no boxes are recorded, the
 * status line reads "Status: Retrieving", StopRequested is false and the request log is drained.
 * Each test then compares the outcome, the bytes in the target file, the recorded boxes and the
 * request lines the server printed, including the Authorization and Proxy-Authorization values
 * each request carried.
 */
#include "common/run_state.h"
#include "common/wait.h"
#include "common/window_interfaces.h"
#include "retrieval/download_page.h"
#include "support/recording_messages.h"

#include <QFile>
#include <QNetworkProxy>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// The run state the texting service hands to the jobs it starts.
RunState& runState()
{
    // One RunState for the whole test case, reached from the tests and from the timer lambda in
    // the stop test. A stop left set would end every later download early, which is why init
    // clears StopRequested before each test.
    static RunState state;
    return state;
}

// The bytes the page server sends for /bytes/<n>?seed=<k> (and, with seed 0, /close, /chunked, /slow).
QByteArray pattern(int n, int seed = 0)
{
    // Byte i is (i*7 + seed) mod 256; with seed 3 the bytes start 3, 10, 17, and i = 37 gives 262
    // mod 256 = 6. Because 7 is odd, any 256 bytes in a row hold every value once, so the
    // 9000-byte row covers all byte values. n = 0 gives an empty array.
    QByteArray bytes(n, '\0');
    for (int i = 0; i < n; ++i)
        bytes[i] = static_cast<char>((i * 7 + seed) % 256);
    return bytes;
}

// Keeps the status text in memory so the stop test can see what the download wrote. It starts at
// the value init restores.
class RecordingStatus final : public StatusLine
{
public:
    QString statusText() const override { return text; }
    void setStatusText(const QString& value) override { text = value; }
    QString text = QStringLiteral("Status: Retrieving");
};

// A file that cannot be opened reads as "<missing>". A deleted target therefore fails comparisons
// against both kOldContent and the empty page, instead of passing as an empty body.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The QVERIFY and QCOMPARE here record a failure and return from this helper only; the calling
// test goes on after it.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Written to the target before every test. Every path that does not store a page is checked to
// leave exactly these bytes in place.
const QByteArray kOldContent = "the previous download, which must survive a failed one";

// Builds the header value the server logs. For basic("alice", "s3cret:x") it base64-encodes the
// UTF-8 of "alice:s3cret:x", so a colon inside the password ends up in the encoded text.
QString basic(const QString& user, const QString& password)
{
    return QStringLiteral("Basic ") + QString::fromLatin1((user + u':' + password).toUtf8().toBase64());
}

} // namespace

// Lets DownloadEnd be used as a QTest data column and fetched with QFETCH.
Q_DECLARE_METATYPE(DownloadEnd)

// Downloads against tests/servers/page_server.py on 127.0.0.1.
class TestDownloadPage : public QObject
{
    Q_OBJECT

private:
    // The ports are only known after initTestCase has parsed the server's READY line.
    QString http(const QString& path) const
    {
        return QStringLiteral("http://127.0.0.1:%1").arg(m_httpPort) + path;
    }
    QString https(const QString& path) const
    {
        return QStringLiteral("https://127.0.0.1:%1").arg(m_httpsPort) + path;
    }
    // The file every test downloads into, inside the temporary directory that is also handed to
    // the server.
    QString target() const { return m_dir.filePath(QStringLiteral("HTMLDownloaded.txt")); }

    // The request lines the server logged since the last call: "<target> auth=<…> proxy-auth=<…>".
    QStringList takeRequests()
    {
        // Keeps reading until 20 ms pass without new output, so lines the server printed just
        // after answering are still collected.
        while (m_server.waitForReadyRead(20)) {
        }
        // Output is added to m_log and split into lines. Only lines that start with "REQUEST " are
        // kept, with that eight-character prefix removed. m_log is cleared at the end, so the next
        // call sees only newer requests.
        m_log += QString::fromUtf8(m_server.readAllStandardOutput());
        QStringList requests;
        for (const QString& line : m_log.split(u'\n', Qt::SkipEmptyParts)) {
            if (line.startsWith(u"REQUEST "))
                requests.append(line.mid(8));
        }
        m_log.clear();
        return requests;
    }

    // The Authorization each logged request carried ("-" for none); every request must be for `path`.
    QStringList takeAuthorizations(const QString& path)
    {
        // Any request for another path ends the scan and returns a one-item list naming it. That
        // list cannot equal the expected one, so the mismatch shows in the QCOMPARE failure.
        QStringList seen;
        for (const QString& request : takeRequests()) {
            if (!request.startsWith(path + u' '))
                return {QStringLiteral("unexpected request: ") + request};
            // Adding 6 skips " auth=". The value runs up to " proxy-auth=", so
            // "/auth/alice/s3cret:x auth=- proxy-auth=-" yields "-".
            const qsizetype from = request.indexOf(u" auth=") + 6;
            seen.append(request.mid(from, request.indexOf(u" proxy-auth=") - from));
        }
        return seen;
    }

    // The page server process. Its stdout carries the READY line and then one REQUEST line per
    // request.
    QProcess m_server;
    QTemporaryDir m_dir;
    // Stdout gathered by takeRequests that has not yet been split into requests.
    QString m_log;
    int m_httpPort = 0;
    int m_httpsPort = 0;
    // Path of the server's certificate. Tests add it as a trusted authority for HTTPS with a
    // trusted connection.
    QString m_certificate;
    // Records the message boxes a download shows when it is interactive and has a messages target.
    RecordingMessages m_messages;
    RecordingStatus m_status;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
        // Without python3 the server cannot start, and every test would fail on a connection error
        // instead.
        QVERIFY2(!python.isEmpty(), "python3 is needed for the page server");
        const QString script =
            qEnvironmentVariable("QUILLMOTE_SOURCE_DIR") + QStringLiteral("/tests/servers/page_server.py");
        QVERIFY2(QFile::exists(script), qPrintable(script));
        // Keeping stderr apart stops server diagnostics from mixing into the READY and REQUEST
        // lines parsed from stdout. On a bad READY line, stderr is printed with the failure.
        m_server.setProcessChannelMode(QProcess::SeparateChannels);
        m_server.start(python, {script, m_dir.path()});
        QVERIFY(m_server.waitForStarted());
        // Making the certificate takes a moment.
        while (!m_server.canReadLine() && m_server.state() == QProcess::Running)
            m_server.waitForReadyRead(20000);
        const QString ready = QString::fromUtf8(m_server.readLine()).trimmed();
        // Expected form: "READY <http port> <https port> <certificate path>", exactly four fields
        // separated by spaces.
        const QStringList fields = ready.split(u' ');
        QVERIFY2(fields.size() == 4 && fields[0] == u"READY",
                 qPrintable(ready + u' ' + QString::fromUtf8(m_server.readAllStandardError())));
        m_httpPort = fields[1].toInt();
        m_httpsPort = fields[2].toInt();
        m_certificate = fields[3];
    }

    void cleanupTestCase()
    {
        // Closes the server's stdin first and gives it five seconds to exit; only after that is it
        // killed.
        m_server.closeWriteChannel();
        if (!m_server.waitForFinished(5000)) {
            m_server.kill();
            m_server.waitForFinished();
        }
    }

    // Runs before every test function, including once per data row.
    void init()
    {
        m_messages.shown.clear();
        m_status.text = QStringLiteral("Status: Retrieving");
        runState().StopRequested = false;
        writeFile(target(), kOldContent);
        // Drains requests left over from the previous test, so later takeRequests calls count only
        // this test's requests.
        takeRequests();
    }

    void requestHeaders_agentAndHeadersInOrder_noCredentialsUnasked()
    {
        // /echo answers with the request it received. The credentials are set, but the server
        // never answers 401 here, so no Authorization line may appear.
        DownloadContext context;
        context.run = &runState();
        context.authUser = QStringLiteral("alice");
        context.authPassword = QStringLiteral("secret");
        // The fragment "#part" must not reach the server, while the percent-encoded query is sent
        // as written.
        QVERIFY(DownloadPage(http(QStringLiteral("/echo?q=a%20b#part")), target(), context));

        const QStringList lines = QString::fromLatin1(readFile(target())).split(QStringLiteral("\r\n"));
        QCOMPARE(lines.value(0), QStringLiteral("GET /echo?q=a%20b HTTP/1.1"));
        QVERIFY2(lines.contains(QStringLiteral("Host: 127.0.0.1:%1").arg(m_httpPort)),
                 "the explicit port is used");
        QVERIFY(lines.contains(QStringLiteral("User-Agent: http sample")));
        const qsizetype language = lines.indexOf(QStringLiteral("Accept-Language: en"));
        const qsizetype connection = lines.indexOf(QStringLiteral("Connection: Keep-Alive"));
        const qsizetype type = lines.indexOf(QStringLiteral("Content-Type: application/octet-stream"));
        // The index of the language header must be above 0, which places it after the request
        // line. Connection and Content-Type must follow it in that order.
        QVERIFY2(language > 0 && connection > language && type > connection, qPrintable(lines.join(u'|')));
        for (const QString& line : lines)
            QVERIFY2(!line.startsWith(u"Authorization", Qt::CaseInsensitive), qPrintable(line));
    }

    void answers_storedByteForByte_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("404 page") << "/status/404" << 404
                                  << QByteArray("<html><body>status 404 page</body></html>");
        QTest::newRow("500 page") << "/status/500" << 500
                                  << QByteArray("<html><body>status 500 page</body></html>");
        QTest::newRow("400 page") << "/status/400" << 400
                                  << QByteArray("<html><body>status 400 page</body></html>");
        QTest::newRow("no Content-Length, read to the close") << "/close/5000" << 200 << pattern(5000);
        QTest::newRow("chunked, no Content-Length") << "/chunked/4500" << 200 << pattern(4500);
        QTest::newRow("4040-byte page") << "/bytes/4040" << 200 << pattern(4040);
        QTest::newRow("all byte values") << "/bytes/9000?seed=3" << 200 << pattern(9000, 3);
        QTest::newRow("empty page") << "/bytes/0" << 200 << QByteArray();
        // The redirect target is percent-encoded once in the query, so the server redirects to
        // /bytes/300?seed=5.
        QTest::newRow("redirect on the same server")
            << "/redirect?to=%2Fbytes%2F300%3Fseed%3D5" << 200 << pattern(300, 5);
        // Encoded twice: the first redirect decodes to /redirect?to=%2Fbytes%2F20, which then
        // leads to /bytes/20, read with seed 0.
        QTest::newRow("redirect to a redirect")
            << "/redirect?to=%2Fredirect%3Fto%3D%252Fbytes%252F20" << 200 << pattern(20);
    }
    void answers_storedByteForByte()
    {
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        DownloadContext context;
        context.run = &runState();
        // With interactive set and a messages target, any box the download showed would be
        // recorded. The 4xx and 5xx pages must still be stored with no box.
        context.interactive = true; // no page answer is a reason for a box
        context.messages = &m_messages;
        qint64 largestBlock = 0;
        qint64 last = 0;
        // Tracks the largest jump between successive received counts, which is the size of the
        // largest block read. For example, reports of 4096 then 4500 give a block of 404.
        context.progress = [&](qint64 received, qint64) {
            largestBlock = qMax(largestBlock, received - last);
            last = received;
        };

        const DownloadOutcome outcome = downloadToFile(http(path), target(), context);
        QCOMPARE(outcome.end, DownloadEnd::Stored);
        QCOMPARE(outcome.httpStatus, status);
        QCOMPARE(readFile(target()), body);
        QCOMPARE(outcome.bytesReceived, qint64(body.size()));
        QVERIFY2(largestBlock <= kDownloadBlockSize, qPrintable(QString::number(largestBlock)));
        QVERIFY(m_messages.shown.isEmpty());
    }

    void notOnServerRule_onlyWhenAsked_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("interactive");
        QTest::addColumn<bool>("stored");
        // Only a body of exactly 4040 bytes, with the rule switched on, counts as not on the
        // server. The neighbouring lengths 4039 and 4041 download as usual.
        QTest::newRow("4040, interactive: box, nothing stored") << 4040 << true << false;
        QTest::newRow("4040, unattended: no box, nothing stored") << 4040 << false << false;
        QTest::newRow("4039 downloads") << 4039 << true << true;
        QTest::newRow("4041 downloads") << 4041 << true << true;
    }
    void notOnServerRule_onlyWhenAsked()
    {
        QFETCH(int, length);
        QFETCH(bool, interactive);
        QFETCH(bool, stored);
        DownloadContext context;
        context.run = &runState();
        context.notOnServerRule = true;
        context.interactive = interactive;
        context.messages = &m_messages;

        const DownloadOutcome outcome =
            downloadToFile(http(QStringLiteral("/bytes/%1").arg(length)), target(), context);
        if (stored) {
            QCOMPARE(outcome.end, DownloadEnd::Stored);
            QCOMPARE(readFile(target()), pattern(length));
            QVERIFY(m_messages.shown.isEmpty());
            return;
        }
        QCOMPARE(outcome.end, DownloadEnd::NotOnServer);
        QCOMPARE(readFile(target()), kOldContent);
        // The box comes only when interactive. Either way the old file stays.
        QCOMPARE(m_messages.shown.size(), interactive ? 1 : 0);
        if (interactive) {
            QCOMPARE(m_messages.shown[0].text, QString::fromUtf16(kNotOnServerMessage));
            QCOMPARE(m_messages.shown[0].title, QStringLiteral("Error"));
            QCOMPARE(m_messages.shown[0].icon, MsgIcon::Exclamation);
            QCOMPARE(m_messages.shown[0].buttons, MsgButtons::OkCancel);
        }
    }

    void shorterPage_leavesNoTraceOfLonger()
    {
        // A default-built context with no run state, messages or status.
        const DownloadContext context;
        QVERIFY(DownloadPage(http(QStringLiteral("/bytes/5000?seed=1")), target(), context));
        QCOMPARE(readFile(target()), pattern(5000, 1));
        // The file must be cut to the new length. Writing 100 bytes over the 5000 without
        // truncating would leave the last 4900 old bytes in the file.
        QVERIFY(DownloadPage(http(QStringLiteral("/bytes/100?seed=2")), target(), context));
        QCOMPARE(readFile(target()), pattern(100, 2));
    }

    void emptyFilePath_readsTheBody_returnsFalse()
    {
        // With no path the body is still read in full (3000 bytes) but not stored. Both this call
        // and the DownloadPage call below reach the server, which the count of 2 confirms.
        const DownloadOutcome outcome = downloadToFile(http(QStringLiteral("/bytes/3000")), QString(), {});
        QCOMPARE(outcome.end, DownloadEnd::NotStored);
        QCOMPARE(outcome.bytesReceived, qint64(3000));
        QVERIFY(!DownloadPage(http(QStringLiteral("/bytes/3000")), QString(), {}));
        QCOMPARE(takeRequests().size(), 2);
    }

    void failures_leaveTheFileUntouched_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<DownloadEnd>("end");
        QTest::newRow("body breaks off") << http(QStringLiteral("/truncated/10000")) << DownloadEnd::ReadFailed;
        QTest::newRow("body stalls past the time-out")
            << http(QStringLiteral("/stall/5")) << DownloadEnd::ReadFailed;
        QTest::newRow("not an http address")
            << QStringLiteral("ftp://127.0.0.1:%1/bytes/10").arg(m_httpPort) << DownloadEnd::SendFailed;
        QTest::newRow("local file") << QString(u"file://" + target()) << DownloadEnd::SendFailed;
        // Finds a local port that nothing listens on: listen on any free port, read it, then close
        // the server.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 unused = closed.serverPort();
        closed.close();
        QTest::newRow("connection refused")
            << QStringLiteral("http://127.0.0.1:%1/").arg(unused) << DownloadEnd::SendFailed;
    }
    void failures_leaveTheFileUntouched()
    {
        QFETCH(QString, address);
        QFETCH(DownloadEnd, end);
        DownloadContext context;
        context.run = &runState();
        // A short step time-out so the stalling row ends as ReadFailed quickly.
        context.timeoutMs = 1000;
        context.interactive = true;
        context.messages = &m_messages;
        const DownloadOutcome outcome = downloadToFile(address, target(), context);
        QCOMPARE(outcome.end, end);
        // The boolean wrapper must report failure for the same address, and the file must stay
        // intact after both attempts.
        QVERIFY(!DownloadPage(address, target(), context));
        QCOMPARE(readFile(target()), kOldContent);
        QVERIFY(m_messages.shown.isEmpty());
    }

    void selfSignedCertificate_refused_data()
    {
        QTest::addColumn<bool>("interactive");
        QTest::newRow("interactive: Invalid CA") << true;
        QTest::newRow("unattended: no box") << false;
    }
    void selfSignedCertificate_refused()
    {
        QFETCH(bool, interactive);
        DownloadContext context;
        context.run = &runState();
        context.interactive = interactive;
        context.messages = &m_messages;
        // The server's certificate is not trusted by default, so the handshake fails before any
        // request is sent. When interactive, the failure shows as an "Invalid CA" box titled
        // "Quillmote".
        const DownloadOutcome outcome = downloadToFile(https(QStringLiteral("/bytes/10")), target(), context);
        QCOMPARE(outcome.end, DownloadEnd::SendFailed);
        QCOMPARE(outcome.error, QNetworkReply::SslHandshakeFailedError);
        QCOMPARE(readFile(target()), kOldContent);
        QVERIFY2(takeRequests().isEmpty(), "no request goes out over a refused connection");
        QCOMPARE(m_messages.shown.size(), interactive ? 1 : 0);
        if (interactive) {
            QCOMPARE(m_messages.shown[0].text, QStringLiteral("Invalid CA"));
            QCOMPARE(m_messages.shown[0].title, QStringLiteral("Quillmote"));
            QCOMPARE(m_messages.shown[0].icon, MsgIcon::None);
            QCOMPARE(m_messages.shown[0].buttons, MsgButtons::Ok);
        }
    }

    // With the test server's certificate trusted, https works and redirects are followed unless they leave
    // https for plain http.
    void trustedCertificate_redirectsNeverDowngrade_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("stored");
        // Whole addresses are percent-encoded so they fit into the server's to= query parameter.
        const QString toHttp = QUrl::toPercentEncoding(http(QStringLiteral("/bytes/64")));
        const QString toHttps = QUrl::toPercentEncoding(https(QStringLiteral("/bytes/64")));
        QTest::newRow("https page") << https(QStringLiteral("/bytes/64")) << true;
        QTest::newRow("https to https") << https(QStringLiteral("/redirect?to=") + toHttps) << true;
        QTest::newRow("http to https") << http(QStringLiteral("/redirect?to=") + toHttps) << true;
        QTest::newRow("https to http refused") << https(QStringLiteral("/redirect?to=") + toHttp) << false;
    }
    void trustedCertificate_redirectsNeverDowngrade()
    {
        QFETCH(QString, address);
        QFETCH(bool, stored);
        // Trust is changed process-wide and put back right after the download, before any
        // comparison. A failing QCOMPARE therefore cannot leave the certificate trusted for later
        // tests.
        const QSslConfiguration original = QSslConfiguration::defaultConfiguration();
        QSslConfiguration trusting = original;
        trusting.addCaCertificates(QSslCertificate::fromPath(m_certificate));
        QSslConfiguration::setDefaultConfiguration(trusting);
        DownloadContext context;
        context.run = &runState();
        context.interactive = true;
        context.messages = &m_messages;
        const DownloadOutcome outcome = downloadToFile(address, target(), context);
        QSslConfiguration::setDefaultConfiguration(original);

        QCOMPARE(outcome.end, stored ? DownloadEnd::Stored : DownloadEnd::SendFailed);
        QCOMPARE(readFile(target()), stored ? pattern(64) : kOldContent);
        QVERIFY(m_messages.shown.isEmpty());
        if (!stored) {
            // A redirect from HTTPS to HTTP must end with InsecureRedirectError, and the server
            // must never log a request for the plain HTTP page.
            QCOMPARE(outcome.error, QNetworkReply::InsecureRedirectError);
            for (const QString& request : takeRequests())
                QVERIFY2(!request.startsWith(u"/bytes"), "the plain http page is never asked for");
        }
    }

    void serverCredentials_sentOnlyAfter401_once_data()
    {
        QTest::addColumn<QString>("userInfo"); // written into the page address
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("stored");
        QTest::addColumn<QStringList>("authorizations"); // as the server saw them, request by request
        // Expected log: the first request carries no Authorization ("-"). The 401 answer brings
        // one retry with alice's Basic value.
        QTest::newRow("right credentials")
            << ""
            << "alice"
            << "s3cret:x" << true << QStringList{"-", basic("alice", "s3cret:x")};
        // A wrong password is tried once. The second 401 ends the download instead of starting
        // another retry.
        QTest::newRow("wrong credentials: sent once, second 401 fails")
            << ""
            << "alice"
            << "wrong" << false << QStringList{"-", basic("alice", "wrong")};
        // With no user there is nothing to offer, so the first 401 ends it after a single request.
        QTest::newRow("no credentials: the 401 fails") << ""
                                                       << ""
                                                       << "" << false << QStringList{"-"};
        // The user info in the address ("bob:pass@") must not be sent. The server sees alice's
        // credentials from the context.
        QTest::newRow("credentials in the address are not used")
            << "bob:pass@"
            << "alice"
            << "s3cret:x" << true << QStringList{"-", basic("alice", "s3cret:x")};
    }
    void serverCredentials_sentOnlyAfter401_once()
    {
        QFETCH(QString, userInfo);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(bool, stored);
        QFETCH(QStringList, authorizations);
        DownloadContext context;
        context.run = &runState();
        context.authUser = user;
        context.authPassword = password;
        const QString address = QStringLiteral("http://") + userInfo +
                                QStringLiteral("127.0.0.1:%1/auth/alice/s3cret:x").arg(m_httpPort);
        QCOMPARE(DownloadPage(address, target(), context), stored);
        QCOMPARE(readFile(target()), stored ? QByteArray("welcome") : kOldContent);

        // Compares the whole sequence, so an extra retry or a request for another path also fails
        // the test.
        QCOMPARE(takeAuthorizations(QStringLiteral("/auth/alice/s3cret:x")), authorizations);
    }

    // The server's own login (the update server's account) goes first, the page login to the next request
    // for a login; each at most once.
    void serverLogins_theServersOwnFirst_thenThePageLogin_data()
    {
        QTest::addColumn<QString>("connectPassword");
        QTest::addColumn<QString>("authPassword");
        QTest::addColumn<bool>("stored");
        QTest::addColumn<QStringList>("authorizations");
        const QString right = basic("alice", "s3cret:x");
        // connectUser and connectPassword go with the first retry after a 401. authUser and
        // authPassword go with the next one. Each login is offered at most once.
        QTest::newRow("own login right") << "s3cret:x"
                                         << "" << true << QStringList{"-", right};
        QTest::newRow("own login refused, page login right")
            << "wrong"
            << "s3cret:x" << true << QStringList{"-", basic("alice", "wrong"), right};
        QTest::newRow("both refused") << "wrong1"
                                      << "wrong2" << false
                                      << QStringList{"-", basic("alice", "wrong1"), basic("alice", "wrong2")};
        // When both logins are the same, only one retry goes out, so the second 401 ends the
        // download.
        QTest::newRow("the same login is offered once")
            << "wrong"
            << "wrong" << false << QStringList{"-", basic("alice", "wrong")};
    }
    void serverLogins_theServersOwnFirst_thenThePageLogin()
    {
        QFETCH(QString, connectPassword);
        QFETCH(QString, authPassword);
        QFETCH(bool, stored);
        QFETCH(QStringList, authorizations);
        DownloadContext context;
        context.run = &runState();
        context.connectUser = QStringLiteral("alice");
        context.connectPassword = connectPassword;
        // An empty page password also leaves the page user empty, so rows without a page login
        // offer only the server's own login.
        context.authUser = authPassword.isEmpty() ? QString() : QStringLiteral("alice");
        context.authPassword = authPassword;
        QCOMPARE(DownloadPage(http(QStringLiteral("/auth/alice/s3cret:x")), target(), context), stored);
        QCOMPARE(readFile(target()), stored ? QByteArray("welcome") : kOldContent);
        QCOMPARE(takeAuthorizations(QStringLiteral("/auth/alice/s3cret:x")), authorizations);
    }

    // A certificate authority given with the download is trusted for that download alone.
    void extraCertificateAuthority_trustedForThisDownloadOnly()
    {
        const QList<QSslCertificate> serverCa = QSslCertificate::fromPath(m_certificate);
        // The server's certificate file must hold exactly one certificate, which is then given to
        // this download alone.
        QCOMPARE(serverCa.size(), 1);
        DownloadContext context;
        context.run = &runState();
        context.extraCaCertificates = serverCa;
        const DownloadOutcome trusted = downloadToFile(https(QStringLiteral("/bytes/64")), target(), context);
        QCOMPARE(trusted.end, DownloadEnd::Stored);
        QCOMPARE(readFile(target()), pattern(64));

        // The process-wide default must not have gained the certificate. The download that follows
        // without it must be refused again and leave the old file.
        QVERIFY(!QSslConfiguration::defaultConfiguration().caCertificates().contains(serverCa[0]));
        writeFile(target(), kOldContent);
        context.extraCaCertificates.clear();
        const DownloadOutcome refused = downloadToFile(https(QStringLiteral("/bytes/64")), target(), context);
        QCOMPARE(refused.end, DownloadEnd::SendFailed);
        QCOMPARE(refused.error, QNetworkReply::SslHandshakeFailedError);
        QCOMPARE(readFile(target()), kOldContent);
    }

    // Without a file the body comes back with the outcome, and the callbacks see the answer and each block.
    void noFile_bodyReturned_answerAndProgressReported()
    {
        DownloadContext context;
        context.run = &runState();
        // Eight-byte blocks with a 500 microsecond pause between them, so 100 bytes take at least
        // 100/8 = 12 progress calls.
        context.blockSize = 8;
        context.pause = std::chrono::microseconds(500);
        QList<std::pair<int, qint64>> answers;
        qint64 lastReceived = -1;
        int passes = 0;
        context.answered = [&](int status, qint64 length) { answers.append({status, length}); };
        context.progress = [&](qint64 received, qint64 length) {
            // Each progress call checks that the answer was reported once before any block, and
            // that it announced a length of 100.
            QVERIFY(answers.size() == 1 && length == 100);
            lastReceived = received;
            ++passes;
        };
        const DownloadOutcome outcome = downloadToFile(http(QStringLiteral("/bytes/100")), QString(), context);
        QCOMPARE(outcome.end, DownloadEnd::NotStored);
        QCOMPARE(outcome.body, pattern(100));
        QCOMPARE(answers, (QList<std::pair<int, qint64>>{{200, 100}}));
        QCOMPARE(lastReceived, 100);
        QVERIFY2(passes >= 100 / 8, "read 8 bytes at a time");
        // No path was given, so the target keeps the old content and the body arrives only in the
        // outcome.
        QCOMPARE(readFile(target()), kOldContent);
    }

    // The page server also acts as a proxy that wants its own login. The page's host is only a name in the
    // request line: the proxy answers for it, nothing is looked up.
    void proxyCredentials_sentOnlyAfter407_once_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("stored");
        QTest::addColumn<int>("requests");
        QTest::newRow("right credentials") << "proxypass" << true << 2;
        QTest::newRow("wrong credentials: sent once") << "wrong" << false << 2;
    }
    void proxyCredentials_sentOnlyAfter407_once()
    {
        QFETCH(QString, password);
        QFETCH(bool, stored);
        QFETCH(int, requests);
        // Every request in the process goes through the page server acting as a proxy. The host in
        // the address is only a name in the request line, and the proxy setting is restored before
        // any comparison.
        QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"),
                                                         static_cast<quint16>(m_httpPort)));
        DownloadContext context;
        context.run = &runState();
        context.authUser = QStringLiteral("proxyuser");
        context.authPassword = password;
        const bool result = DownloadPage(QStringLiteral("http://pages.invalid/bytes/50"), target(), context);
        QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::DefaultProxy));
        QCOMPARE(result, stored);
        QCOMPARE(readFile(target()), stored ? pattern(50) : kOldContent);

        const QStringList seen = takeRequests();
        // Two requests in both rows. The first carries no Proxy-Authorization, and the 407 answer
        // brings one retry with proxyuser's Basic value. A wrong password is not tried a second
        // time.
        QCOMPARE(seen.size(), requests);
        QVERIFY2(seen[0].endsWith(u"proxy-auth=-"), qPrintable(seen[0]));
        QVERIFY2(seen[1].endsWith(u"proxy-auth=" + basic(QStringLiteral("proxyuser"), password)),
                 qPrintable(seen[1]));
    }

    // The login goes to the address the user gave, not to wherever a redirect leads.
    void serverCredentials_notSentAfterARedirectLeavesTheHost()
    {
        DownloadContext context;
        context.run = &runState();
        context.authUser = QStringLiteral("alice");
        context.authPassword = QStringLiteral("s3cret:x");
        // Both names are this machine, but they are two hosts to a browser and to us.
        const QString elsewhere = QStringLiteral("http://localhost:%1/auth/alice/s3cret:x").arg(m_httpPort);
        const QString address =
            http(QStringLiteral("/redirect?to=") + QString::fromLatin1(QUrl::toPercentEncoding(elsewhere)));
        const DownloadOutcome outcome = downloadToFile(address, target(), context);
        QCOMPARE(outcome.end, DownloadEnd::SendFailed);
        // The other host answers 401. Without credentials to send, the download ends with
        // AuthenticationRequiredError and every logged request shows auth=-.
        QCOMPARE(outcome.error, QNetworkReply::AuthenticationRequiredError);
        QCOMPARE(readFile(target()), kOldContent);
        for (const QString& request : takeRequests())
            QVERIFY2(request.contains(u" auth=- "), qPrintable(request));
    }

    void tooLargeOrTooLong_endsWithinTheLimits_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("end");
        QTest::addColumn<QNetworkReply::NetworkError>("error");
        // With a 100000-byte limit, an announced length of 300000 must end as TooLarge. The
        // chunked and endless rows have no length and must end once the received bytes pass the
        // limit.
        QTest::newRow("announced length over the limit")
            << "/bytes/300000" << int(DownloadEnd::TooLarge) << QNetworkReply::UnknownContentError;
        QTest::newRow("no length, body grows over the limit")
            << "/chunked/300000" << int(DownloadEnd::TooLarge) << QNetworkReply::UnknownContentError;
        QTest::newRow("endless body") << "/endless" << int(DownloadEnd::TooLarge)
                                      << QNetworkReply::UnknownContentError;
        // Every byte comes well within the step time-out; only the whole download's deadline ends it.
        QTest::newRow("a byte every 50 ms")
            << "/trickle/50" << int(DownloadEnd::ReadFailed) << QNetworkReply::TimeoutError;
    }
    void tooLargeOrTooLong_endsWithinTheLimits()
    {
        QFETCH(QString, path);
        QFETCH(int, end);
        QFETCH(QNetworkReply::NetworkError, error);
        DownloadContext context;
        context.run = &runState();
        context.sizeLimit = 100000;
        // A 1500 ms limit for the whole download. The trickle row sends a byte every 50 ms, which
        // never trips the per-step time-out, so only this deadline ends it, as ReadFailed with
        // TimeoutError.
        context.deadlineMs = 1500;
        const DownloadOutcome outcome = downloadToFile(http(path), target(), context);
        QCOMPARE(int(outcome.end), end);
        QCOMPARE(outcome.error, error);
        // Reading may go past the limit by at most one block before the download ends.
        QVERIFY(outcome.bytesReceived <= context.sizeLimit + context.blockSize);
        QCOMPARE(readFile(target()), kOldContent);
        // Every one of these ends must come with a non-empty reason text.
        QVERIFY(!downloadFailureReason(outcome).isEmpty());
    }

    void bodyAtTheLimit_isStored()
    {
        DownloadContext context;
        context.run = &runState();
        // A body of exactly 5000 bytes is within the limit. The 5001-byte body without a length is
        // TooLarge and leaves the file as the first download wrote it, pattern(5000), not
        // kOldContent.
        context.sizeLimit = 5000;
        QCOMPARE(downloadToFile(http(QStringLiteral("/bytes/5000")), target(), context).end,
                 DownloadEnd::Stored);
        QCOMPARE(readFile(target()), pattern(5000));
        QCOMPARE(downloadToFile(http(QStringLiteral("/close/5001")), target(), context).end,
                 DownloadEnd::TooLarge);
        QCOMPARE(readFile(target()), pattern(5000));
    }

    void stop_duringSlowBody_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("StopRequested after a block") << "after block";
        QTest::newRow("StopRequested while waiting for the next block") << "while waiting";
        QTest::newRow("the caller's abort") << "abort";
    }
    // Stops a slow download in three ways: setting StopRequested from the progress callback,
    // setting it from a timer during a wait, or through the caller's abortRequested.
    // blocksAfterStop counts blocks reported after the stop, which must be none.
    void stop_duringSlowBody()
    {
        QFETCH(QString, how);
        bool aborted = false;
        int blocksAfterStop = 0;
        DownloadContext context;
        context.run = &runState();
        context.status = &m_status;
        context.progress = [&](qint64 received, qint64 length) {
            QCOMPARE(length, qint64(20000));
            if (runState().StopRequested || aborted)
                ++blocksAfterStop;
            else if (received > 0 && how == u"after block")
                runState().StopRequested = true;
            else if (received > 0 && how == u"abort")
                aborted = true;
        };
        if (how == u"abort")
            context.abortRequested = [&] { return aborted; };
        if (how == u"while waiting")
            QTimer::singleShot(300, [] { runState().StopRequested = true; });

        // 200 blocks of 100 bytes, 50 ms apart: ten seconds unless stopped.
        const DownloadOutcome outcome =
            downloadToFile(http(QStringLiteral("/slow/200/100/50")), target(), context);
        QCOMPARE(outcome.end, DownloadEnd::Stopped);
        QCOMPARE(blocksAfterStop, 0);
        QVERIFY(outcome.bytesReceived < 20000);
        QCOMPARE(readFile(target()), kOldContent);
        // After a stop, the download is expected to have cleared StopRequested again.
        QVERIFY(!runState().StopRequested);
        // Only a stop through StopRequested writes "Status: Stopped". The caller's abort leaves
        // the status line as it was.
        QCOMPARE(m_status.text,
                 how == u"abort" ? QStringLiteral("Status: Retrieving") : QStringLiteral("Status: Stopped"));
    }
};

QTEST_GUILESS_MAIN(TestDownloadPage)
#include "tst_download_page.moc"
