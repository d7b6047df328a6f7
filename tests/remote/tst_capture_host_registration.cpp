/*
 * Tests the registration of the browser capture host with Chromium, Google Chrome and Firefox.
 * captureHostPlaces gives the three manifest places, captureHostManifest builds one place's JSON,
 * and registerCaptureHost writes the manifests either only where missing or always. The
 * install-capture-host command of quillmote-tool is also run as a separate process and checked
 * through userCaptureHostPlaces. Each test works in its own temporary home, with a small shell
 * script that exits at once standing in for the host executable, so the tests share no files.
 */
#include "remote/capture_host_registration.h"
#include "support/test_home.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// An unopenable or missing file gives empty bytes, which the callers treat like an absent
// manifest.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A damaged or missing manifest parses to an empty object, so value("path") is then an empty
// string and the comparison fails plainly instead of crashing.
QJsonObject readManifest(const QString& path)
{
    return QJsonDocument::fromJson(readAll(path)).object();
}

// Parent folders are made first so a manifest can be written into a browser folder that does not
// exist yet; true only when the open succeeds and every byte is written.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// All three places use the same manifest file name; the tests compare these paths with the
// registration's written list.
QString manifestIn(const CaptureHostPlace& place)
{
    return place.manifestFolder + QStringLiteral("/app.quillmote.capture.json");
}

} // namespace

class TestCaptureHostRegistration : public QObject
{
    Q_OBJECT

    // An executable that stands for the capture host.
    QString makeHost(const QString& folder, const QString& name = QStringLiteral("quillmote-capture-host"))
    {
        const QString path = folder + u'/' + name;
        writeFile(path, "#!/bin/sh\nexit 0\n");
        // Owner read, write and execute make the script a runnable file, so a manifest naming it
        // points at a host that is there.
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return path;
    }

private slots:
    void manifests_nameOurExtensionAlone()
    {
        // With home /home/ann and config /home/ann/.config, the two Chromium-family folders hang
        // off the config folder and the Firefox folder hangs off home itself.
        const QList<CaptureHostPlace> places = captureHostPlaces("/home/ann", "/home/ann/.config");
        QCOMPARE(places.size(), 3);
        QCOMPARE(places[0].manifestFolder, "/home/ann/.config/chromium/NativeMessagingHosts");
        QCOMPARE(places[1].manifestFolder, "/home/ann/.config/google-chrome/NativeMessagingHosts");
        QCOMPARE(places[2].manifestFolder, "/home/ann/.mozilla/native-messaging-hosts");
        // Only the Firefox place carries the flag, and the flag picks allowed_extensions over
        // allowed_origins in the manifest.
        QVERIFY(places[2].firefox && !places[0].firefox && !places[1].firefox);

        // A Chromium-family manifest names the extension by its origin, with the trailing slash,
        // and has no allowed_extensions key.
        const QJsonObject chromium = captureHostManifest("/opt/q/bin/quillmote-capture-host", places[0]);
        QCOMPARE(chromium.value("name").toString(), "app.quillmote.capture");
        QCOMPARE(chromium.value("type").toString(), "stdio");
        QCOMPARE(chromium.value("path").toString(), "/opt/q/bin/quillmote-capture-host");
        QCOMPARE(chromium.value("allowed_origins").toArray(),
                 QJsonArray{"chrome-extension://dkialjampgggjdnmboojhpcfpalbddpj/"});
        QVERIFY(!chromium.contains("allowed_extensions"));
        const QJsonObject firefox = captureHostManifest("/opt/q/bin/quillmote-capture-host", places[2]);
        QCOMPARE(firefox.value("allowed_extensions").toArray(), QJsonArray{"capture@quillmote.app"});
        QVERIFY(!firefox.contains("allowed_origins"));
    }

    // At start the program registers itself only with browsers the user has run, and never replaces a
    // registration that names a host that is still there.
    void whereMissing_data()
    {
        // Index i of the names list matches place i, in the order checked by the first test.
        QTest::addColumn<QStringList>("browsersRun");   // chromium, chrome, firefox
        QTest::addColumn<QString>("existing");          // what the Chromium manifest held before
        QTest::addColumn<QStringList>("expectWritten"); // the same names
        QTest::newRow("no browser run yet") << QStringList{} << "" << QStringList{};
        QTest::newRow("Chromium only") << QStringList{"chromium"} << "" << QStringList{"chromium"};
        QTest::newRow("all three") << QStringList{"chromium", "chrome", "firefox"} << ""
                                   << QStringList{"chromium", "chrome", "firefox"};
        // Here the Chromium manifest names otherHost, an executable that exists, so Chromium is
        // skipped and only Firefox gets a manifest.
        QTest::newRow("another host of ours is registered and there")
            << QStringList{"chromium", "firefox"} << "live" << QStringList{"firefox"};
        QTest::newRow("the registered host is gone")
            << QStringList{"chromium"} << "gone" << QStringList{"chromium"};
        QTest::newRow("the manifest is damaged")
            << QStringList{"chromium"} << "damaged" << QStringList{"chromium"};
        QTest::newRow("the manifest names a relative path")
            << QStringList{"chromium"} << "relative" << QStringList{"chromium"};
    }
    void whereMissing()
    {
        QFETCH(QStringList, browsersRun);
        QFETCH(QString, existing);
        QFETCH(QStringList, expectWritten);
        QTemporaryDir home;
        const QList<CaptureHostPlace> places = captureHostPlaces(home.path(), home.path() + "/.config");
        const QStringList names = {"chromium", "chrome", "firefox"};
        // Creating a browser's own folder is what counts as the user having run that browser.
        for (int i = 0; i < 3; ++i) {
            if (browsersRun.contains(names[i]))
                QVERIFY(QDir().mkpath(places[i].browserFolder));
        }
        const QString host = makeHost(home.path());
        // A second executable in the same home, distinct from host, for the "live" row.
        const QString otherHost = makeHost(home.path(), "other-build-host");
        QByteArray before;
        if (existing == u"live")
            before = "{\"name\":\"app.quillmote.capture\",\"path\":\"" + otherHost.toUtf8() +
                     "\",\"type\":\"stdio\"}";
        else if (existing == u"gone")
            before = "{\"name\":\"app.quillmote.capture\",\"path\":\"/nowhere/quillmote-capture-host\"}";
        else if (existing == u"damaged")
            before = "{\"name\":\"app.quil";
        else if (existing == u"relative")
            before = "{\"path\":\"other-build-host\"}";
        if (!before.isEmpty())
            QVERIFY(writeFile(manifestIn(places[0]), before));

        // WhereMissing writes only for browsers whose folder exists and whose manifest does not
        // name a host that is present.
        const CaptureHostRegistration done = registerCaptureHost(host, places, CaptureHostUpdate::WhereMissing);

        QVERIFY2(done.errors.isEmpty(), qPrintable(done.errors.join('\n')));
        QStringList written;
        for (int i = 0; i < 3; ++i) {
            // written holds manifest paths; every one of them must now name the new host.
            const bool wrote = done.written.contains(manifestIn(places[i]));
            if (wrote) {
                written.append(names[i]);
                QCOMPARE(readManifest(manifestIn(places[i])).value("path").toString(), host);
            }
            // A browser the user never ran gets no folder of ours.
            if (!browsersRun.contains(names[i]))
                QVERIFY(!QFileInfo::exists(places[i].browserFolder));
        }
        // Walking places 0 to 2 keeps the names in place order, so the comparison also checks
        // which browsers were skipped.
        QCOMPARE(written, expectWritten);
        // A live registration is left byte for byte as it was.
        if (existing == u"live")
            QCOMPARE(readAll(manifestIn(places[0])), before);
    }

    // The tool's command writes all three, whether the browsers have run or not, and replaces what is there.
    void always_writesEveryManifest_andTellsWhatFailed()
    {
        QTemporaryDir home;
        const QList<CaptureHostPlace> places = captureHostPlaces(home.path(), home.path() + "/.config");
        const QString host = makeHost(home.path());
        // The old Chromium manifest names /bin/sh, an existing executable, yet Always replaces it.
        QVERIFY(writeFile(manifestIn(places[0]), "{\"path\":\"/bin/sh\"}"));
        // Where Google Chrome's folder should be there is a file: that manifest cannot be written.
        QVERIFY(writeFile(places[1].browserFolder, "not a folder"));

        // Always also creates the Firefox folder, which was never made in this home.
        const CaptureHostRegistration done = registerCaptureHost(host, places, CaptureHostUpdate::Always);

        // Chrome is missing from written because its folder path is blocked by a file; the other
        // two are still written, in place order.
        QCOMPARE(done.written, (QStringList{manifestIn(places[0]), manifestIn(places[2])}));
        QCOMPARE(done.errors.size(), 1);
        // The error text names the folder that could not be made.
        QVERIFY2(done.errors[0].contains(places[1].manifestFolder), qPrintable(done.errors[0]));
        QCOMPARE(readManifest(manifestIn(places[0])).value("path").toString(), host);
        QCOMPARE(readManifest(manifestIn(places[2])).value("allowed_extensions").toArray(),
                 QJsonArray{"capture@quillmote.app"});
    }

    void toolCommand_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("origin"); // the Chromium manifest's origin; empty when none is written
        QTest::newRow("our extension")
            << QStringList{} << 0 << "chrome-extension://dkialjampgggjdnmboojhpcfpalbddpj/";
        QTest::newRow("an extension loaded under another ID")
            << QStringList{"--extension-id", "abcdefghijklmnopabcdefghijklmnop"} << 0
            << "chrome-extension://abcdefghijklmnopabcdefghijklmnop/";
        QTest::newRow("an ID that could widen the origin")
            << QStringList{"--extension-id", "abcdefghijklmnopabcdefghijklmnop/*"} << 2 << "";
        // Extension IDs may use only the letters a to p.
        QTest::newRow("a letter outside a to p")
            << QStringList{"--extension-id", "zbcdefghijklmnopabcdefghijklmnop"} << 2 << "";
        QTest::newRow("no ID after the option") << QStringList{"--extension-id"} << 2 << "";
    }
    void toolCommand()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, origin);
        // The checks below expect userCaptureHostPlaces to lie under this home's path while it
        // lives.
        TestHome home;
        // QUILLMOTE_BIN_DIR names the folder of the built tool and host; the manifests must point
        // at the host there.
        const QString bin = qEnvironmentVariable("QUILLMOTE_BIN_DIR");
        QProcess tool;
        tool.start(bin + "/quillmote-tool", QStringList{"install-capture-host"} + args);
        // The tool gets 30 seconds to finish before the test fails.
        QVERIFY(tool.waitForFinished(30000));
        QCOMPARE(tool.exitCode(), exitCode);
        const QList<CaptureHostPlace> places = userCaptureHostPlaces();
        QVERIFY(places[0].manifestFolder.startsWith(home.path()));
        QVERIFY(places[2].manifestFolder.startsWith(home.path()));
        // A refused run leaves no manifest in any of the three places.
        if (origin.isEmpty()) {
            for (const CaptureHostPlace& place : places)
                QVERIFY(!QFileInfo::exists(manifestIn(place)));
            return;
        }
        // Each manifest written is named on a line of its own.
        const QStringList told =
            QString::fromUtf8(tool.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        // One line per place: the command writes all three even though no browser folder was
        // created.
        QCOMPARE(told.size(), places.size());
        for (const CaptureHostPlace& place : places) {
            QVERIFY(told.contains(manifestIn(place)));
            const QJsonObject manifest = readManifest(manifestIn(place));
            QCOMPARE(manifest.value("path").toString(), bin + "/quillmote-capture-host");
            // Firefox manifests have no allowed_origins, so only the Chromium-family origin is
            // checked.
            if (!place.firefox)
                QCOMPARE(manifest.value("allowed_origins").toArray(), QJsonArray{origin});
        }
    }
};

// Runs with a QCoreApplication and no GUI.
QTEST_GUILESS_MAIN(TestCaptureHostRegistration)
#include "tst_capture_host_registration.moc"
