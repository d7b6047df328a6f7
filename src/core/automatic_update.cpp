#include "core/automatic_update.h"

#include "common/clock.h"
#include "common/numeric_value.h"
#include "common/settings.h"
#include "core/texting_service.h"
#include "model/date_text.h"
#include "updates/provider_bundle.h"

#include <cmath>

namespace {

// The check runs when the counter has reached this and the tick comes once more: every 301st tick.
constexpr int kTicksBetweenChecks = 300;
// Attempts that may fail in a day before the day's updates are given up.
constexpr int kFailuresBeforeGivingUp = 3;

// The program-wide "on" value of AutomaticUpdates.
constexpr double kUpdatesOn = 1;

} // namespace

bool isUpdateDay(const QDateTime& firstStart, const QDateTime& now, double interval)
{
    if (!firstStart.isValid() || !now.isValid() || !(interval > 0) || !std::isfinite(interval))
        return false;
    // Dates as the wall clock shows them: a change to or from summer time makes no day longer or shorter.
    const double days = static_cast<double>(firstStart.date().daysTo(now.date())) +
                        static_cast<double>(firstStart.time().secsTo(now.time())) / 86400.0;
    // Halves to even, as the rounding of the current floating-point mode does.
    const double whole = std::nearbyint(days);
    const double quotient = whole / interval;
    return quotient == std::trunc(quotient);
}

bool isLaterDay(const QDateTime& now, const std::optional<QDateTime>& lastUpdate)
{
    return !lastUpdate || !lastUpdate->isValid() || now.date() > lastUpdate->date();
}

AutomaticUpdate::AutomaticUpdate(TextingService& service, UpdateDialogRunner& dialog, QString folder)
    : m_service(service), m_dialog(dialog), m_folder(std::move(folder))
{}

void AutomaticUpdate::onTick()
{
    // The update's dialog lets the clock tick on; those ticks belong to no check.
    if (m_working)
        return;
    if (m_tickCount < kTicksBetweenChecks) {
        ++m_tickCount;
        return;
    }
    check();
    m_tickCount = 0;
}

QString AutomaticUpdate::nowText() const
{
    return generalDateText(m_service.clock().now(), m_service.locale());
}

void AutomaticUpdate::check()
{
    if (m_working)
        return;
    Settings& settings = m_service.settings();
    if (numericValue(settings.AutomaticUpdates) != kUpdatesOn)
        return;
    const QDateTime now = m_service.clock().now();
    if (!isUpdateDay(settings.FirstStartDate, now, numericValue(settings.UpdatesCheckInterval)))
        return;
    if (!isLaterDay(now, readDateText(settings.LastUpdate, m_service.locale())))
        return;
    if (m_failures >= kFailuresBeforeGivingUp) {
        settings.LastUpdate = nowText();
        settings.UpdateFailed = QStringLiteral("1");
        m_failures = 0;
        return;
    }
    // Never in the middle of a run, a retrieval or a forwarding, nor of an update the user started: both
    // would write the same files.
    if (m_service.runState().Activity != ActivityIdle || m_service.isWorking() || m_dialog.updateOpen())
        return;

    m_working = true;
    // A script held open by another program (its editor) would be half replaced: the update waits for the
    // next check, and the service is started again all the same.
    if (!ProviderScriptsInUse(m_folder)) {
        m_service.stopForUpdate();
        const bool providersDone = runUpdate(UpdateMode::Providers);
        // The templates are tried even when the providers failed.
        const bool templatesDone = runUpdate(UpdateMode::Templates);
        if (!providersDone || !templatesDone)
            ++m_failures;
        if (providersDone && templatesDone) {
            settings.LastUpdate = nowText();
            settings.UpdateFailed = QStringLiteral("0");
        }
    }
    m_service.startAfterUpdate();
    m_working = false;
}

bool AutomaticUpdate::runUpdate(UpdateMode mode)
{
    const bool providers = isProviderUpdate(mode);
    UpdateState state;
    state.mode = mode;
    state.caller = UpdateCaller::Automatic;
    m_service.setUpdateInProgress(true);
    if (providers)
        BackupProviderScripts(m_folder);
    else
        BackupTemplates(m_folder);
    m_dialog.runUpdateDialog(state);
    // The dialog ends every attempt this way; a dialog that was closed some other way must not leave the
    // service's commands shut out.
    m_service.setUpdateInProgress(false);

    // The user may have finished the update in the dialog (its Cancel restores and clears the mode); what
    // is left to do here is only for an update still in hand. One that was cancelled did not succeed.
    const bool inHand = state.mode == mode;
    if (state.fileSaved) {
        if (!inHand)
            return false;
        if (providers) {
            DiscardProviderBackups(m_folder);
            if (m_providersReplaced)
                m_providersReplaced();
        } else {
            DiscardTemplatesBackup(m_folder);
        }
        return true;
    }
    if (inHand) {
        if (providers)
            RestoreProviderScripts(m_folder);
        else
            RestoreTemplates(m_folder);
    }
    return false;
}
