// The automatic update: which checks update, what the service does around an update, and what is left of
// the scripts and the settings afterwards. The update dialog is a stand-in that writes what a download
// would have written, or nothing.

#include "common/settings.h"
#include "core/automatic_update.h"
#include "core/texting_service.h"
#include "model/date_text.h"
#include "support/fixed_clock.h"
#include "support/folder_files.h"
#include "updates/provider_bundle.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopedValueRollback>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Day counts for the update interval are taken from this first start.
const QDateTime kFirstStart(QDate(2026, 11, 2), QTime(9, 0)); // a Monday
// The clock in Fixture starts at midday, so whole-day steps in either direction stay on distinct
// dates.
const QDateTime kNoon(QDate(2026, 12, 16), QTime(12, 0));

const QString kOldScript = QStringLiteral("SMS Old Provider Logon Script.txt");
const QString kNewScript = QStringLiteral("SMS New Provider Logon Script.txt");
// The fixture writes these old bytes, and the failure tests expect them back when an update does
// not take.
const QByteArray kOldScriptText = "[Provider]\r\nhttps://old.example/\r\n";
const QByteArray kOldTemplates = "old templates\r\n";

// Stands in for the update dialog: for each attempt either writes what a download writes (and says so) or
// fails; it can also be told to act as a user who presses Cancel.
class FakeUpdateDialog final : public UpdateDialogRunner
{
public:
    // The service reference lets the fake read the service's tick, status and run state while the
    // dialog runs.
    FakeUpdateDialog(TextingService& service, QString folder) : m_service(service), m_folder(std::move(folder))
    {}

    // Records the service's state at the time of the call, then either fails, leaving fileSaved
    // unset, or writes the new file and sets fileSaved. UpdateInProgress is cleared on both paths.
    // When userCancels is set after a download, the set-aside files are put back and the mode
    // becomes None.
    void runUpdateDialog(UpdateState& state) override
    {
        // m_open is true only for the length of this call, so updateOpen reports a dialog open
        // while any nested ticks run inside it.
        const QScopedValueRollback open(m_open, true);
        modes.append(state.mode);
        callers.append(state.caller);
        tickOnDuringDialog.append(m_service.serviceTick().isActive());
        statusDuringDialog.append(m_service.statusText());
        inProgressDuringDialog.append(m_service.runState().UpdateInProgress);
        // Records whether the old script is still under its own name; the success test expects
        // false, showing that the old scripts were set aside before the dialog.
        scriptsVisibleDuringDialog.append(QFile::exists(m_folder + u'/' + kOldScript));
        if (duringDialog)
            duringDialog();
        const bool providers = isProviderUpdate(state.mode);
        // The mode chooses which of the two arrival switches applies to this attempt.
        if (!(providers ? providersArrive : templatesArrive)) {
            m_service.runState().UpdateInProgress = false;
            return;
        }
        if (providers)
            writeFileBytes(m_folder + u'/' + kNewScript, "[Provider]\r\nhttps://new.example/\r\n");
        else
            writeFileBytes(m_folder + u'/' + QString::fromUtf16(kTemplatesName), "new templates\r\n");
        state.fileSaved = true;
        m_service.runState().UpdateInProgress = false;
        if (userCancels) {
            if (providers)
                RestoreProviderScripts(m_folder);
            else
                RestoreTemplates(m_folder, 0);
            state.mode = UpdateMode::None;
        }
    }

    // userUpdateOpen stands for an update dialog that the user opened, which the check must wait
    // for.
    bool updateOpen() const override { return m_open || userUpdateOpen; }

    // Switches a test sets before calling check, followed by records appended once per dialog
    // call, in call order, providers before templates.
    bool providersArrive = true;
    bool userUpdateOpen = false;
    bool templatesArrive = true;
    bool userCancels = false;
    std::function<void()> duringDialog;
    QList<UpdateMode> modes;
    QList<UpdateCaller> callers;
    QList<bool> tickOnDuringDialog;
    QStringList statusDuringDialog;
    QList<bool> inProgressDuringDialog;
    QList<bool> scriptsVisibleDuringDialog;

private:
    TextingService& m_service;
    QString m_folder;
    bool m_open = false;
};

// A service with its settings, a folder with one provider script and the templates, and the update.
struct Fixture
{
    // Makes an update due: automatic updates on ("1"), interval 1 day, last update yesterday.
    // UpdateFailed starts at "1" so that a test can see it reset to "0". The files are written and
    // the provider reload counter hooked up before the service starts.
    Fixture()
    {
        settings.FirstStartDate = kFirstStart;
        settings.AutomaticUpdates = QStringLiteral("1");
        settings.UpdatesCheckInterval = QStringLiteral("1");
        // LastUpdate is written in the same date text and locale that the update reads, one day
        // before the clock's noon.
        settings.LastUpdate = generalDateText(clock.now().addDays(-1), service.locale());
        settings.UpdateFailed = QStringLiteral("1");
        writeFileBytes(path(kOldScript), kOldScriptText);
        writeFileBytes(path(QString::fromUtf16(kTemplatesName)), kOldTemplates);
        update.setProvidersReplaced([this] { ++menuReloads; });
        // Starting the service turns the tick on and sets status "Starting", the state the tests
        // expect to find again after an update.
        service.StartTextingService();
    }

    QString path(const QString& name) const { return folder.path() + u'/' + name; }
    QStringList files() const { return QDir(folder.path()).entryList(QDir::Files, QDir::Name); }
    QString todayText() const { return generalDateText(clock.now(), service.locale()); }

    // The declaration order matters: clock comes before service, and service and folder before
    // dialog and update, because each later member's constructor takes the earlier ones.
    QTemporaryDir folder;
    Settings settings;
    FixedClock clock{kNoon};
    TextingService service{settings, clock};
    FakeUpdateDialog dialog{service, folder.path()};
    AutomaticUpdate update{service, dialog, folder.path()};
    int menuReloads = 0;
};

// Holds a file open in another process until the object ends.
class OpenElsewhere
{
public:
    // The shell opens the file, passed as $0, on descriptor 3, prints "ready" and then blocks
    // reading stdin, which keeps the file open.
    explicit OpenElsewhere(const QString& path)
    {
        m_process.start(QStringLiteral("sh"),
                        {QStringLiteral("-c"), QStringLiteral("exec 3<\"$0\"; echo ready; read x"), path});
        m_process.waitForReadyRead(10000);
        // ready is true only if the first output within 10 seconds begins with "ready", proving
        // the file is already held open.
        m_ready = m_process.readAll().startsWith("ready");
    }
    ~OpenElsewhere()
    {
        // Closing stdin ends the shell's read, so it exits and releases the file; it is killed if
        // it has not exited within 5 seconds.
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
    }
    bool ready() const { return m_ready; }

private:
    QProcess m_process;
    bool m_ready = false;
};

} // namespace

class TestAutomaticUpdate : public QObject
{
    Q_OBJECT

private slots:
    // Days since the first start are rounded to a whole number, with halves rounded to even, and
    // the day is due when that number is a multiple of the interval. Sunday 21:00 is 6.5 days and
    // rounds to 6, not due. A second later it rounds to 7, due. Exactly 7.5 rounds to 8, not due.
    // Interval 1.5 on day 3 is due, since 3 / 1.5 = 2. An interval of 0 or below is never due.
    void updateDay_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<double>("interval");
        QTest::addColumn<bool>("due");
        const QDateTime sunday(QDate(2026, 11, 8), QTime(21, 0));
        QTest::newRow("first start itself") << kFirstStart << 7.0 << true;
        QTest::newRow("6.5 days round to 6") << sunday << 7.0 << false;
        QTest::newRow("a second later: 7") << sunday.addSecs(1) << 7.0 << true;
        QTest::newRow("Sunday morning: 6") << QDateTime(QDate(2026, 11, 8), QTime(9, 0)) << 7.0 << false;
        QTest::newRow("Monday morning: 7") << QDateTime(QDate(2026, 11, 9), QTime(9, 0)) << 7.0 << true;
        QTest::newRow("just before 7.5") << sunday.addDays(1).addSecs(-1) << 7.0 << true;
        QTest::newRow("7.5 rounds to 8") << sunday.addDays(1) << 7.0 << false;
        QTest::newRow("two weeks") << kFirstStart.addDays(14) << 7.0 << true;
        QTest::newRow("interval 1, any day") << kFirstStart.addDays(23).addSecs(3600) << 1.0 << true;
        QTest::newRow("interval 31, day 30") << kFirstStart.addDays(30) << 31.0 << false;
        QTest::newRow("interval 31, day 62") << kFirstStart.addDays(62) << 31.0 << true;
        QTest::newRow("interval 1.5, day 3") << kFirstStart.addDays(3) << 1.5 << true;
        QTest::newRow("interval 0") << kFirstStart.addDays(3) << 0.0 << false;
        QTest::newRow("negative interval") << kFirstStart.addDays(3) << -1.0 << false;
        // Seven days before the first start is -7, also a multiple of 7, so it counts as due.
        QTest::newRow("first start ahead") << kFirstStart.addDays(-7) << 7.0 << true;
    }
    void updateDay()
    {
        QFETCH(QDateTime, now);
        QFETCH(double, interval);
        QFETCH(bool, due);
        QCOMPARE(isUpdateDay(kFirstStart, now, interval), due);
    }

    // A day counts as later only when the last update fell on an earlier calendar date. Midnight
    // today and any later time today are not later, and neither is tomorrow.
    void laterDay_data()
    {
        QTest::addColumn<QDateTime>("last");
        QTest::addColumn<bool>("later");
        QTest::newRow("yesterday evening") << QDateTime(kNoon.date().addDays(-1), QTime(23, 59, 59)) << true;
        QTest::newRow("today at midnight") << QDateTime(kNoon.date(), QTime(0, 0)) << false;
        QTest::newRow("today, later") << QDateTime(kNoon.date(), QTime(23, 0)) << false;
        QTest::newRow("tomorrow") << kNoon.addDays(1) << false;
        QTest::newRow("unreadable") << QDateTime() << true;
    }
    void laterDay()
    {
        QFETCH(QDateTime, last);
        QFETCH(bool, later);
        // An invalid QDateTime in the data stands for an unreadable last update, passed as
        // nullopt; it counts as later, so it never blocks an update.
        QCOMPARE(isLaterDay(kNoon, last.isValid() ? std::optional<QDateTime>(last) : std::nullopt), later);
    }

    // The tick count rises even while automatic updates are off. Only the 301st tick checks, and
    // it resets the count to 0, giving the providers' dialog and then the templates'.
    void checksOnEvery301stTick()
    {
        Fixture f;
        f.settings.AutomaticUpdates = QStringLiteral("0");
        for (int tick = 0; tick < 300; ++tick)
            f.update.onTick();
        QCOMPARE(f.update.tickCount(), 300);
        f.settings.AutomaticUpdates = QStringLiteral("1");
        f.update.onTick();
        QCOMPARE(f.update.tickCount(), 0);
        QCOMPARE(f.dialog.modes, (QList<UpdateMode>{UpdateMode::Providers, UpdateMode::Templates}));
        // The next 300 ticks check nothing, even on a day that would be due.
        f.settings.LastUpdate = generalDateText(kNoon.addDays(-1), f.service.locale());
        for (int tick = 0; tick < 300; ++tick)
            f.update.onTick();
        QCOMPARE(f.dialog.modes.size(), 2);
        f.update.onTick();
        QCOMPARE(f.dialog.modes.size(), 4);
    }

    void successfulUpdate_replacesAndNotes()
    {
        Fixture f;
        f.update.check();

        // Both dialogs are started as Automatic, and while they ran the tick was off, the status
        // read Stopped and UpdateInProgress was true.
        QCOMPARE(f.dialog.callers, (QList<UpdateCaller>{UpdateCaller::Automatic, UpdateCaller::Automatic}));
        // The dialog ran with the service stopped and its commands shut out, the old files set aside.
        QCOMPARE(f.dialog.tickOnDuringDialog, (QList<bool>{false, false}));
        QCOMPARE(f.dialog.statusDuringDialog,
                 (QStringList{QStringLiteral("Status: Stopped"), QStringLiteral("Status: Stopped")}));
        QCOMPARE(f.dialog.inProgressDuringDialog, (QList<bool>{true, true}));
        QCOMPARE(f.dialog.scriptsVisibleDuringDialog.first(), false);

        // After success only the templates and the new script remain; the old script is gone, the
        // provider menus were reloaded once, today is noted and UpdateFailed is cleared.
        QCOMPARE(f.files(), (QStringList{QString::fromUtf16(kTemplatesName), kNewScript}));
        QCOMPARE(fileBytes(f.path(QString::fromUtf16(kTemplatesName))), QByteArray("new templates\r\n"));
        QCOMPARE(f.menuReloads, 1);
        QCOMPARE(f.settings.LastUpdate, f.todayText());
        QCOMPARE(f.settings.UpdateFailed, QStringLiteral("0"));
        QCOMPARE(f.update.failures(), 0);
        QVERIFY(f.service.serviceTick().isActive());
        // The service is started again, so the status reads "Starting" rather than the earlier
        // state.
        QCOMPARE(f.service.statusText(), QStringLiteral("Status: Starting"));
        QVERIFY(!f.service.runState().UpdateInProgress);

        // Once a day: the next check of the same day does nothing.
        f.clock.advanceSecs(301);
        f.update.check();
        QCOMPARE(f.dialog.modes.size(), 2);
    }

    void failedUpdate_keepsPreviousFiles_data()
    {
        QTest::addColumn<bool>("providersArrive");
        QTest::addColumn<bool>("templatesArrive");
        QTest::addColumn<bool>("userCancels");
        QTest::newRow("providers fail") << false << true << false;
        QTest::newRow("templates fail") << true << false << false;
        QTest::newRow("both fail") << false << false << false;
        QTest::newRow("user cancels after the download") << true << true << true;
    }
    void failedUpdate_keepsPreviousFiles()
    {
        QFETCH(bool, providersArrive);
        QFETCH(bool, templatesArrive);
        QFETCH(bool, userCancels);
        Fixture f;
        f.dialog.providersArrive = providersArrive;
        f.dialog.templatesArrive = templatesArrive;
        f.dialog.userCancels = userCancels;
        const QString lastUpdate = f.settings.LastUpdate;
        // UpdateFailed is set to "0" first, to show that a single failed check does not set it.
        f.settings.UpdateFailed = QStringLiteral("0");
        f.update.check();

        // The templates are tried whatever became of the providers.
        QCOMPARE(f.dialog.modes, (QList<UpdateMode>{UpdateMode::Providers, UpdateMode::Templates}));
        // A failed check counts one failure and leaves LastUpdate as it was, so a later check of
        // the same day tries again.
        QCOMPARE(f.update.failures(), 1);
        QCOMPARE(f.settings.LastUpdate, lastUpdate);
        QCOMPARE(f.settings.UpdateFailed, QStringLiteral("0"));
        // For "templates fail", providersKept is false: the menu is reloaded once, the new script
        // replaces the old, and the old templates stay. A cancel after the download keeps both old
        // files.
        const bool providersKept = !providersArrive || userCancels;
        const bool templatesKept = !templatesArrive || userCancels;
        QCOMPARE(f.menuReloads, providersKept ? 0 : 1);
        QCOMPARE(QFile::exists(f.path(kNewScript)), !providersKept);
        QCOMPARE(fileBytes(f.path(kOldScript)), providersKept ? kOldScriptText : QByteArray("<missing>"));
        QCOMPARE(fileBytes(f.path(QString::fromUtf16(kTemplatesName))),
                 templatesKept ? kOldTemplates : QByteArray("new templates\r\n"));
        // No backup is left behind either way.
        QCOMPARE(QDir(f.folder.path()).entryList({QStringLiteral("*.old")}, QDir::Files), QStringList());
        QVERIFY(f.service.serviceTick().isActive());
    }

    void threeFailures_thenGivesUpForTheDay()
    {
        Fixture f;
        f.dialog.providersArrive = false;
        // Each check runs both dialogs and counts one failure, so three checks give 6 dialog calls
        // and 3 failures.
        for (int attempt = 1; attempt <= 3; ++attempt) {
            f.update.check();
            QCOMPARE(f.update.failures(), attempt);
            f.clock.advanceSecs(301);
        }
        QCOMPARE(f.dialog.modes.size(), 6);
        f.settings.UpdateFailed = QStringLiteral("0");
        // The fourth check of the day opens no dialog. It resets failures to 0, sets UpdateFailed
        // to "1" and notes today as the last update, which blocks every further check that day.
        f.update.check();
        QCOMPARE(f.dialog.modes.size(), 6);
        QCOMPARE(f.update.failures(), 0);
        QCOMPARE(f.settings.UpdateFailed, QStringLiteral("1"));
        QCOMPARE(f.settings.LastUpdate, f.todayText());
        // Nothing more today; the next day starts again with no failure counted.
        f.clock.advanceSecs(301);
        f.update.check();
        QCOMPARE(f.dialog.modes.size(), 6);
        // kNoon plus one day less 11 hours is 01:00 on the next date: a later day, so the update
        // runs again and its success resets UpdateFailed to "0".
        f.clock.set(kNoon.addDays(1).addSecs(-11 * 3600));
        f.dialog.providersArrive = true;
        f.update.check();
        QCOMPARE(f.dialog.modes.size(), 8);
        QCOMPARE(f.settings.UpdateFailed, QStringLiteral("0"));
    }

    void noUpdate_data()
    {
        QTest::addColumn<QString>("automaticUpdates");
        QTest::addColumn<QString>("interval");
        QTest::addColumn<int>("lastUpdateDaysAgo");
        // Only "1" turns automatic updates on; "2" acts as off. An interval of "weekly" cannot be
        // read and "0" is never due, so neither updates.
        QTest::newRow("updates off") << "0"
                                     << "1" << 5;
        QTest::newRow("updates neither on nor off") << "2"
                                                    << "1" << 5;
        QTest::newRow("last update today") << "1"
                                           << "1" << 0;
        QTest::newRow("not an interval day") << "1"
                                             << "7" << 5; // 44 days since the first start
        QTest::newRow("unreadable interval") << "1"
                                             << "weekly" << 5;
        QTest::newRow("interval 0") << "1"
                                    << "0" << 5;
    }
    void noUpdate()
    {
        QFETCH(QString, automaticUpdates);
        QFETCH(QString, interval);
        QFETCH(int, lastUpdateDaysAgo);
        Fixture f;
        f.settings.AutomaticUpdates = automaticUpdates;
        f.settings.UpdatesCheckInterval = interval;
        f.settings.LastUpdate = generalDateText(kNoon.addDays(-lastUpdateDaysAgo), f.service.locale());
        const Settings before = f.settings;
        // The service is stopped before the check, to show that a check which does not update
        // leaves it stopped.
        f.service.StopTextingService();
        f.update.check();
        QVERIFY(f.dialog.modes.isEmpty());
        QCOMPARE(f.settings.LastUpdate, before.LastUpdate);
        QCOMPARE(f.settings.UpdateFailed, before.UpdateFailed);
        // The service keeps its state.
        QVERIFY(!f.service.serviceTick().isActive());
        QCOMPARE(f.service.statusText(), QStringLiteral("Status: Stopped"));
    }

    void unreadableLastUpdate_doesNotHoldTheUpdateBack()
    {
        Fixture f;
        // An unreadable LastUpdate counts as an earlier day, as in laterDay, so the update runs
        // and then notes today.
        f.settings.LastUpdate = QStringLiteral("the day before yesterday");
        f.update.check();
        QCOMPARE(f.dialog.modes.size(), 2);
        QCOMPARE(f.settings.LastUpdate, f.todayText());
    }

    void workInProgress_leavesServiceAlone_data()
    {
        QTest::addColumn<int>("activity");
        QTest::newRow("run") << int(ActivityRun);
        QTest::newRow("retrieval") << int(ActivityRetrieve);
        QTest::newRow("forwarding") << int(ActivityForward);
    }
    void workInProgress_leavesServiceAlone()
    {
        QFETCH(int, activity);
        Fixture f;
        // While a run, retrieval or forwarding is in progress, the check opens no dialog, counts
        // no failure, and leaves the tick and status as it found them.
        f.service.serviceTick().stop(); // as during a run
        f.service.setStatusText(QStringLiteral("Status: Monitoring.."));
        f.service.runState().Activity = activity;
        f.update.check();
        QVERIFY(f.dialog.modes.isEmpty());
        QCOMPARE(f.update.failures(), 0);
        QVERIFY(!f.service.serviceTick().isActive());
        QCOMPARE(f.service.statusText(), QStringLiteral("Status: Monitoring.."));
        // Once idle, the next check updates.
        f.service.runState().Activity = ActivityIdle;
        f.update.check();
        QCOMPARE(f.dialog.modes.size(), 2);
    }

    void updateStartedByTheUser_postponesTheCheck()
    {
        Fixture f;
        // An update dialog opened by the user postpones the check without counting a failure and
        // without stopping the service.
        f.dialog.userUpdateOpen = true;
        f.update.check();
        QVERIFY(f.dialog.modes.isEmpty());
        QCOMPARE(f.update.failures(), 0);
        QVERIFY(f.service.serviceTick().isActive());
        f.dialog.userUpdateOpen = false;
        f.update.check();
        QCOMPARE(f.dialog.modes.size(), 2);
    }

    void scriptInUse_postponesWithoutFailure()
    {
        Fixture f;
        f.service.StopTextingService();
        // With the old script held open by another process, the check opens no dialog, counts no
        // failure and leaves the script's bytes unchanged.
        const OpenElsewhere editor(f.path(kOldScript));
        QVERIFY(editor.ready());
        f.update.check();
        QVERIFY(f.dialog.modes.isEmpty());
        QCOMPARE(f.update.failures(), 0);
        QCOMPARE(fileBytes(f.path(kOldScript)), kOldScriptText);
        // The service is started again all the same.
        QVERIFY(f.service.serviceTick().isActive());
        QCOMPARE(f.service.statusText(), QStringLiteral("Status: Starting"));
    }

    void stoppedService_runsAgainAfterwards()
    {
        Fixture f;
        // Stopping the service sets StopRequested; pressing Start during the dialog leaves the
        // tick off while the dialog is open.
        f.service.StopTextingService();
        QVERIFY(f.service.runState().StopRequested);
        // While the update works, the user's Start does nothing.
        f.dialog.duringDialog = [&f] { f.service.StartTextingService(); };
        f.update.check();
        QCOMPARE(f.dialog.tickOnDuringDialog, (QList<bool>{false, false}));
        QVERIFY(f.service.serviceTick().isActive());
        QCOMPARE(f.service.statusText(), QStringLiteral("Status: Starting"));
        // The old stop would otherwise end the restarted service's first download.
        QVERIFY(!f.service.runState().StopRequested);
    }

    void ticksDuringTheDialog_areNotCounted()
    {
        Fixture f;
        // A count of 300 makes the next tick the 301st, which starts a check.
        f.update.setTickCount(300);
        int nested = 0;
        // These nested ticks run inside each dialog. Because updateOpen is true, they neither
        // start a check nor add to the count. nested ends as 2 because the templates' dialog, the
        // second call, writes it last.
        f.dialog.duringDialog = [&] {
            for (int tick = 0; tick < 700; ++tick)
                f.update.onTick();
            nested = f.dialog.modes.size();
        };
        f.update.onTick();
        QCOMPARE(nested, 2); // the templates' dialog: no check started inside the providers' one
        QCOMPARE(f.dialog.modes.size(), 2);
        // The nested ticks were not counted, so the count is 0 after the outer check.
        QCOMPARE(f.update.tickCount(), 0);
    }
};

QTEST_GUILESS_MAIN(TestAutomaticUpdate)
#include "tst_automatic_update.moc"
