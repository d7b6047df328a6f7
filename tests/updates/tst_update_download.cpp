/*
 * Checks the parts of the update download that need no network. These are the transfer figures and
 * their labels, half-even rounding and whole-second timing. They also include the server address
 * rules and environment overrides, the per-mode request paths, the download context, the failure
 * messages, and the Ok/Cancel finish over a temporary folder. Each data-driven slot pairs a _data
 * table with a body that fetches every column and compares it. A slot that sets an environment
 * variable unsets it before returning, so later slots see the build's values.
 */
#include "common/settings.h"
#include "model/date_text.h"
#include "support/fixed_clock.h"
#include "support/folder_files.h"
#include "updates/update_download.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using Files = FolderFiles;

class TestUpdateDownload : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives bytes received, Content-Length and whole seconds elapsed, then the expected
    // rate, seconds left and both labels. The rate is bytes times eight over the seconds: 4000
    // bytes in 2 s gives 32000 / 2 = 16000. The time left is (10000 − 4000) × 8 / 16000 = 3.
    // Amounts are bytes times eight over a thousand, so 4000 and 10000 bytes show as 32 and 80 KB.
    void transferFigures_data()
    {
        QTest::addColumn<qint64>("received");
        QTest::addColumn<qint64>("length");
        QTest::addColumn<qint64>("elapsed");
        // Bytes times eight per whole second, rounded half to even.
        QTest::addColumn<qint64>("rate");
        QTest::addColumn<qint64>("timeLeft");
        QTest::addColumn<QString>("rateText");
        QTest::addColumn<QString>("amountText");
        QTest::newRow("4000 of 10000 bytes in 2 s") << 4000LL << 10000LL << 2LL << 16000LL << 3LL << "16 KB/Sec"
                                                    << "3 sec (32 KB of 80 KB copied)";
        // With zero elapsed seconds no rate can be worked out, so a fresh TransferFigures keeps
        // its zero rate and zero time left.
        QTest::newRow("first second: nothing to go by yet")
            << 4000LL << 10000LL << 0LL << 0LL << 0LL << "0 KB/Sec"
            << "0 sec (32 KB of 80 KB copied)";
        // A length of 0 gives no time left even with a known rate, and the total shows as 0 KB.
        QTest::newRow("no Content-Length: total 0 KB, no time left")
            << 4000LL << 0LL << 2LL << 16000LL << 0LL << "16 KB/Sec"
            << "0 sec (32 KB of 0 KB copied)";
        QTest::newRow("nothing yet") << 0LL << 0LL << 0LL << 0LL << 0LL << "0 KB/Sec"
                                     << "0 sec (0 KB of 0 KB copied)";
        // 3 bytes × 8 / 16 s = 1.5, rounded half to even to 2; the time left is (100 − 3) × 8 / 2
        // = 388, and 24 / 1000 = 0.024 shows as 0 KB.
        QTest::newRow("rate 1.5 rounds to 2") << 3LL << 100LL << 16LL << 2LL << 388LL << "0 KB/Sec"
                                              << "388 sec (0 KB of 0.8 KB copied)";
        // 5 × 8 / 16 = 2.5 also rounds to 2, its even neighbour; the time left is 95 × 8 / 2 =
        // 380.
        QTest::newRow("rate 2.5 rounds to 2") << 5LL << 100LL << 16LL << 2LL << 380LL << "0 KB/Sec"
                                              << "380 sec (0 KB of 0.8 KB copied)";
        // The time left rounds the same way: 1000 × 8 / 16000 = 0.5 gives 0, 3000 × 8 / 16000 =
        // 1.5 gives 2 and 5000 × 8 / 16000 = 2.5 gives 2.
        QTest::newRow("time left 0.5 rounds to 0") << 4000LL << 5000LL << 2LL << 16000LL << 0LL << "16 KB/Sec"
                                                   << "0 sec (32 KB of 40 KB copied)";
        QTest::newRow("time left 1.5 rounds to 2") << 4000LL << 7000LL << 2LL << 16000LL << 2LL << "16 KB/Sec"
                                                   << "2 sec (32 KB of 56 KB copied)";
        QTest::newRow("time left 2.5 rounds to 2") << 4000LL << 9000LL << 2LL << 16000LL << 2LL << "16 KB/Sec"
                                                   << "2 sec (32 KB of 72 KB copied)";
        // 2124 × 8 = 16992 per second. The rate label drops the remainder to 16 rather than
        // rounding to 17, while the amount 16.992 rounds to a tenth, 17.0, and shows without its
        // decimal.
        QTest::newRow("rate label: whole thousands only")
            << 2124LL << 2124LL << 1LL << 16992LL << 0LL << "16 KB/Sec"
            << "0 sec (17 KB of 17 KB copied)";
        // 4560 × 8 / 3 = 12160; the amounts 36.48 and 36.504 both round to 36.5, and the 24 bits
        // still to come at that rate round to 0 seconds.
        QTest::newRow("one decimal, shortest form") << 4560LL << 4563LL << 3LL << 12160LL << 0LL << "12 KB/Sec"
                                                    << "0 sec (36.5 KB of 36.5 KB copied)";
        // 12 × 8 / 1000 = 0.096 rounds up to 0.1, while 96 per second still labels as 0 KB/Sec.
        QTest::newRow("amounts round to a tenth") << 12LL << 0LL << 1LL << 96LL << 0LL << "0 KB/Sec"
                                                  << "0 sec (0.1 KB of 0 KB copied)";
    }
    // The figures start default-built, so each row is one step from zero; both labels are worked
    // from the figures plus the same received and length values.
    void transferFigures()
    {
        QFETCH(qint64, received);
        QFETCH(qint64, length);
        QFETCH(qint64, elapsed);
        QFETCH(qint64, rate);
        QFETCH(qint64, timeLeft);
        QFETCH(QString, rateText);
        QFETCH(QString, amountText);
        TransferFigures figures;
        advanceTransferFigures(figures, received, length, elapsed);
        QCOMPARE(figures.rate, rate);
        QCOMPARE(figures.timeLeft, timeLeft);
        QCOMPARE(transferRateText(figures), rateText);
        QCOMPARE(transferAmountText(figures, received, length), amountText);
    }

    // Two steps from figures that already hold values, both with zero elapsed seconds.
    void transferFigures_keepTheirLastValueWhileTheyCannotBeWorkedOut()
    {
        // No whole second has passed: the rate stays, and the time left is worked out with it.
        TransferFigures figures{16000, 3};
        // 4000 bytes still to come at the kept rate: 4000 × 8 / 16000 = 2 seconds.
        advanceTransferFigures(figures, 6000, 10000, 0);
        QCOMPARE(figures.rate, 16000LL);
        QCOMPARE(figures.timeLeft, 2LL);
        // No rate yet: the time left stays as well.
        figures = {0, 7};
        // With a rate of 0 the time left cannot be divided out, so the old 7 is kept rather than
        // reset.
        advanceTransferFigures(figures, 6000, 10000, 0);
        QCOMPARE(figures.rate, 0LL);
        QCOMPARE(figures.timeLeft, 7LL);
    }

    // Ties go to the even neighbour for both signs: 0.5 → 0, 1.5 → 2, 2.5 → 2, −1.5 → −2, −2.5 →
    // −2. Other values round to the nearest, so 12/5 = 2.4 → 2 and 13/5 = 2.6 → 3.
    void roundHalfEven_data()
    {
        QTest::addColumn<qint64>("numerator");
        QTest::addColumn<qint64>("denominator");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("0.5") << 1LL << 2LL << 0LL;
        QTest::newRow("1.5") << 3LL << 2LL << 2LL;
        QTest::newRow("2.5") << 5LL << 2LL << 2LL;
        QTest::newRow("2.4") << 12LL << 5LL << 2LL;
        QTest::newRow("2.6") << 13LL << 5LL << 3LL;
        QTest::newRow("-1.5") << -3LL << 2LL << -2LL;
        QTest::newRow("-2.5") << -5LL << 2LL << -2LL;
        QTest::newRow("exact") << 16000LL << 1000LL << 16LL;
    }
    void roundHalfEven()
    {
        QFETCH(qint64, numerator);
        QFETCH(qint64, denominator);
        QFETCH(qint64, expected);
        // The global-scope qualifier picks the free function rather than this slot of the same
        // name.
        QCOMPARE(::roundHalfEven(numerator, denominator), expected);
    }

    // The start sits 900 ms into its second, so the count follows changes of the clock's second,
    // not elapsed milliseconds divided by 1000.
    void elapsedWholeSeconds_countsSecondsOfTheClock()
    {
        const QDateTime start(QDate(2024, 3, 1), QTime(10, 0, 0, 900));
        // 10:00:00.950 is still the start's second, so 0.
        QCOMPARE(::elapsedWholeSeconds(start, start.addMSecs(50)), 0LL);
        // 150 ms later, but on the next second of the clock.
        QCOMPARE(::elapsedWholeSeconds(start, start.addMSecs(150)), 1LL);
        // 10:00:02.900 is two seconds of the clock later.
        QCOMPARE(::elapsedWholeSeconds(start, start.addMSecs(2000)), 2LL);
    }

    // Only an https address made of a host, an optional port and an optional trailing slash is
    // taken, after surrounding blanks are trimmed; the download address is that base plus
    // /download. Plain http is refused even on the loopback address, and so are a login, any path
    // or query, a missing or other scheme, and empty text.
    void updateServerAddress_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("downloadAddress"); // empty when refused
        QTest::newRow("host") << "https://update.quillmote.example"
                              << "https://update.quillmote.example/download";
        QTest::newRow("host, port and slash") << "https://127.0.0.1:8443/"
                                              << "https://127.0.0.1:8443/download";
        QTest::newRow("blanks around") << "  https://updates.example  "
                                       << "https://updates.example/download";
        QTest::newRow("plain http") << "http://update.quillmote.example"
                                    << "";
        QTest::newRow("plain http on this machine") << "http://127.0.0.1:8080"
                                                    << "";
        QTest::newRow("a login in the address") << "https://bob:pw@update.quillmote.example"
                                                << "";
        QTest::newRow("a path") << "https://update.quillmote.example/files"
                                << "";
        QTest::newRow("a query") << "https://update.quillmote.example/?x=1"
                                 << "";
        QTest::newRow("no scheme") << "update.quillmote.example"
                                   << "";
        QTest::newRow("another scheme") << "ftp://update.quillmote.example"
                                        << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    void updateServerAddress()
    {
        QFETCH(QString, text);
        QFETCH(QString, downloadAddress);
        const UpdateServerAddress address = ::updateServerAddress(text);
        // An empty expected download address marks a refused row, so validity must match it.
        QCOMPARE(address.isValid(), !downloadAddress.isEmpty());
        if (address.isValid())
            QCOMPARE(updateDownloadAddress(address.base), downloadAddress);
        else
            QVERIFY(!address.refusal.isEmpty());
    }

    // With the variable unset, the address compiled into the build is used. A set variable
    // replaces it, and an invalid one makes the result invalid rather than falling back to the
    // build's address.
    void configuredUpdateServer_environmentOverridesTheBuild()
    {
        qunsetenv(kUpdateServerVariable);
        QCOMPARE(updateDownloadAddress(configuredUpdateServer().base),
                 QStringLiteral(QUILLMOTE_UPDATE_SERVER "/download"));
        qputenv(kUpdateServerVariable, "https://127.0.0.1:4443");
        QCOMPARE(updateDownloadAddress(configuredUpdateServer().base),
                 QStringLiteral("https://127.0.0.1:4443/download"));
        qputenv(kUpdateServerVariable, "http://127.0.0.1:4443");
        QVERIFY(!configuredUpdateServer().isValid());
        // Unset again so later slots see the build's address.
        qunsetenv(kUpdateServerVariable);
    }

    // Both provider modes fetch the same bundle, and the request path is the file name under
    // /download; None has neither a path nor a file name.
    void requestPathAndFile_perMode_data()
    {
        QTest::addColumn<UpdateMode>("mode");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("file");
        QTest::newRow("providers") << UpdateMode::Providers << "/download/providers.txt"
                                   << "providers.txt";
        QTest::newRow("wizard providers") << UpdateMode::WizardProviders << "/download/providers.txt"
                                          << "providers.txt";
        QTest::newRow("templates") << UpdateMode::Templates << "/download/QuillmoteTemplates.txt"
                                   << "QuillmoteTemplates.txt";
        QTest::newRow("none") << UpdateMode::None << ""
                              << "";
    }
    void requestPathAndFile_perMode()
    {
        QFETCH(UpdateMode, mode);
        QFETCH(QString, path);
        QFETCH(QString, file);
        QCOMPARE(updateRequestPath(mode), path);
        QCOMPARE(updateFileName(mode), file);
    }

    // The CA file is named only through the environment variable. Unset, it gives no certificates
    // and no reason; a path that cannot be read gives none and a reason naming the path.
    void caCertificates_fromTheEnvironmentOnly()
    {
        QTemporaryDir dir;
        qunsetenv(kUpdateCaFileVariable);
        QString whyNot;
        QVERIFY(updateCaCertificates(&whyNot).isEmpty());
        QVERIFY(whyNot.isEmpty());

        // A name inside the fresh temporary folder, so no such file exists.
        const QString unreadable = dir.filePath(QStringLiteral("none.pem"));
        qputenv(kUpdateCaFileVariable, QFile::encodeName(unreadable));
        QVERIFY(updateCaCertificates(&whyNot).isEmpty());
        QVERIFY(whyNot.contains(unreadable));
        qunsetenv(kUpdateCaFileVariable);
    }

    // Checks the fixed reading pace (8-byte blocks with a 500 µs pause), the 30 s timeout and both
    // flags, and that the login list puts the update-server login before the page login.
    void downloadContext_readsSlowlyAndOffersBothLogins()
    {
        Settings settings;
        settings.UpdateServerUserName = QStringLiteral("updates");
        settings.UpdateServerPassword = QStringLiteral("u-pw");
        settings.HttpAuthUserName = QStringLiteral("page");
        settings.HttpAuthPassword = QStringLiteral("p-pw");
        const DownloadContext context = updateDownloadContext(settings, {});
        QCOMPARE(context.blockSize, 8);
        QCOMPARE(context.pause, std::chrono::microseconds(500));
        QCOMPARE(context.timeoutMs, 30000);
        QVERIFY(context.notOnServerRule);
        QVERIFY(context.interactive);
        const QList<std::pair<QString, QString>> logins{{"updates", "u-pw"}, {"page", "p-pw"}};
        QCOMPARE(serverLogins(context), logins);
    }

    // The step phrase depends on how the download ended and on the network error. For the refused
    // connection and the missing login, the phrase comes from the error code and the error text is
    // empty; in the other two rows the given error text ends the phrase, with a full stop added.
    void failureMessage_namesTheStepAndTheReason_data()
    {
        QTest::addColumn<int>("end");
        QTest::addColumn<QNetworkReply::NetworkError>("error");
        QTest::addColumn<QString>("errorText");
        QTest::addColumn<QString>("middle");
        QTest::newRow("refused") << int(DownloadEnd::SendFailed) << QNetworkReply::ConnectionRefusedError << ""
                                 << "Connecting to the update server failed: the connection was refused.";
        QTest::newRow("login") << int(DownloadEnd::SendFailed) << QNetworkReply::AuthenticationRequiredError
                               << ""
                               << "The update server did not answer the request: the server asks for a login "
                                  "(401) that was not given or not accepted.";
        QTest::newRow("bad address") << int(DownloadEnd::SendFailed) << QNetworkReply::ProtocolUnknownError
                                     << "no update was asked for"
                                     << "The request to the update server could not be made: no update was "
                                        "asked for.";
        QTest::newRow("read") << int(DownloadEnd::ReadFailed) << QNetworkReply::RemoteHostClosedError
                              << "Connection closed"
                              << "Reading the file from the update server failed: Connection closed.";
    }
    void failureMessage_namesTheStepAndTheReason()
    {
        QFETCH(int, end);
        QFETCH(QNetworkReply::NetworkError, error);
        QFETCH(QString, errorText);
        QFETCH(QString, middle);
        DownloadOutcome outcome;
        outcome.end = DownloadEnd(end);
        outcome.error = error;
        outcome.errorText = errorText;
        QCOMPARE(failedStepText(outcome), middle);
        // The full message wraps the step phrase between a fixed first and last line, joined by
        // carriage returns.
        QCOMPARE(downloadFailureMessage(outcome),
                 QStringLiteral("Error: Download failure,\r") + middle +
                     QStringLiteral("\rCheck network connection then try again later."));
    }

    // Ok keeps the new files and drops the backups; Cancel brings the backups back under their own names.
    void finish_perModeAndButton_data()
    {
        QTest::addColumn<UpdateMode>("mode");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<Files>("after");
        QTest::addColumn<UpdateMode>("modeAfter");
        QTest::addColumn<QString>("failed");
        // Provider Ok: the SMS backups (.old) are gone and the downloaded scripts stay, including
        // C, which had no backup; the templates pair is left as it was.
        const Files providersOk{{"SMS A Logon Script.txt", "new A\r\n"},
                                {"SMS C Logon Script.txt", "new C\r\n"},
                                {"providers.txt", "bundle"},
                                {"QuillmoteTemplates.old", "old templates"},
                                {"QuillmoteTemplates.txt", "new templates"}};
        // Provider Cancel: A is back to its old text, B returns under its .txt name, C, which had
        // no backup, is removed, and the templates pair is untouched.
        const Files providersCancel{{"SMS A Logon Script.txt", "old A\r\n"},
                                    {"SMS B Logon Script.txt", "old B\r\n"},
                                    {"providers.txt", "bundle"},
                                    {"QuillmoteTemplates.old", "old templates"},
                                    {"QuillmoteTemplates.txt", "new templates"}};
        // Ok keeps the mode and records "0" as failed; Cancel resets the mode to None and records
        // "1".
        QTest::newRow("providers, Ok")
            << UpdateMode::Providers << true << providersOk << UpdateMode::Providers << "0";
        QTest::newRow("wizard providers, Ok")
            << UpdateMode::WizardProviders << true << providersOk << UpdateMode::WizardProviders << "0";
        QTest::newRow("providers, Cancel")
            << UpdateMode::Providers << false << providersCancel << UpdateMode::None << "1";
        QTest::newRow("wizard providers, Cancel")
            << UpdateMode::WizardProviders << false << providersCancel << UpdateMode::None << "1";
        // Templates Ok drops only the templates backup; the SMS files keep both kinds.
        QTest::newRow("templates, Ok") << UpdateMode::Templates << true
                                       << Files{{"SMS A Logon Script.old", "old A\r\n"},
                                                {"SMS A Logon Script.txt", "new A\r\n"},
                                                {"SMS B Logon Script.old", "old B\r\n"},
                                                {"SMS C Logon Script.txt", "new C\r\n"},
                                                {"providers.txt", "bundle"},
                                                {"QuillmoteTemplates.txt", "new templates"}}
                                       << UpdateMode::Templates << "0";
        // Templates Cancel puts the old templates text back under the .txt name and removes the
        // .old file.
        QTest::newRow("templates, Cancel") << UpdateMode::Templates << false
                                           << Files{{"SMS A Logon Script.old", "old A\r\n"},
                                                    {"SMS A Logon Script.txt", "new A\r\n"},
                                                    {"SMS B Logon Script.old", "old B\r\n"},
                                                    {"SMS C Logon Script.txt", "new C\r\n"},
                                                    {"providers.txt", "bundle"},
                                                    {"QuillmoteTemplates.txt", "old templates"}}
                                           << UpdateMode::None << "1";
    }
    void finish_perModeAndButton()
    {
        QFETCH(UpdateMode, mode);
        QFETCH(bool, ok);
        QFETCH(Files, after);
        QFETCH(UpdateMode, modeAfter);
        QFETCH(QString, failed);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        // Backups taken before the download, and what the download wrote: both kinds are there, so each
        // row also shows that the other kind is left alone.
        writeFolderFiles(folder.path(), {{"SMS A Logon Script.old", "old A\r\n"},
                                         {"SMS B Logon Script.old", "old B\r\n"},
                                         {"SMS A Logon Script.txt", "new A\r\n"},
                                         {"SMS C Logon Script.txt", "new C\r\n"},
                                         {"providers.txt", "bundle"},
                                         {"QuillmoteTemplates.old", "old templates"},
                                         {"QuillmoteTemplates.txt", "new templates"}});

        UpdateState state{mode, UpdateCaller::Interactive, true};
        Settings settings;
        settings.LastUpdate = QStringLiteral("earlier");
        // The flag starts as the opposite of what each button should leave, so the row shows it
        // being written.
        settings.UpdateFailed = ok ? QStringLiteral("1") : QStringLiteral("0");
        // A fixed clock on a whole second, so the stored date text can be compared exactly.
        const FixedClock clock(QDateTime(QDate(2024, 5, 17), QTime(14, 30, 5)));
        // A fixed locale, so the date text does not depend on the machine's settings.
        const QLocale locale(QLocale::English, QLocale::UnitedKingdom);
        if (ok)
            finishUpdateOk(state, settings, clock, locale, folder.path());
        else
            finishUpdateCancel(state, settings, clock, locale, folder.path(), 0);

        QCOMPARE(folderFiles(folder.path()), after);
        QCOMPARE(state.mode, modeAfter);
        // Both buttons record the finish time as LastUpdate, replacing "earlier".
        QCOMPARE(settings.LastUpdate, generalDateText(clock.now(), locale));
        // Reading the text back gives the same time, so nothing down to the second is lost in the
        // text.
        QCOMPARE(readDateText(settings.LastUpdate, locale), clock.now());
        QCOMPARE(settings.UpdateFailed, failed);
    }
};

// A core application is enough, since no widget is built.
QTEST_GUILESS_MAIN(TestUpdateDownload)
#include "tst_update_download.moc"
