#pragma once

#include "updates/update_state.h"

#include <QDateTime>
#include <QString>

#include <functional>

#include <optional>

class TextingService;

// The automatic provider and template update: at most once a calendar day, on the days the update interval
// selects, the service is stopped, the provider scripts and then the templates are downloaded through the
// update dialog with their backups, the outcome is noted in the settings, and the service is started again.
// Driven by the main window's one-second clock tick; the check itself runs on every 301st tick.
class AutomaticUpdate
{
public:
    // `folder` holds the provider scripts and the templates (the install folder in the program).
    AutomaticUpdate(TextingService& service, UpdateDialogRunner& dialog, QString folder);

    // One tick of the clock. A tick that arrives while an update works (its dialog handles events) is not
    // counted.
    void onTick();

    // The check of the 301st tick: whether an update is due, and the update itself.
    void check();

    int tickCount() const { return m_tickCount; }
    void setTickCount(int count) { m_tickCount = count; }
    // Update attempts that failed since the last success or give-up.
    int failures() const { return m_failures; }
    void setFailures(int count) { m_failures = count; }

    // Called after the provider scripts were replaced, so that the Provider menu shows them.
    void setProvidersReplaced(std::function<void()> reload) { m_providersReplaced = std::move(reload); }

private:
    // Runs one update of `mode` through the dialog; true when it counts as done.
    bool runUpdate(UpdateMode mode);
    QString nowText() const;

    TextingService& m_service;
    UpdateDialogRunner& m_dialog;
    QString m_folder;
    int m_tickCount = 0;
    int m_failures = 0;
    bool m_working = false;
    std::function<void()> m_providersReplaced;
};

// The day test: whole days (halves to even) from the first start to `now`, counted on the wall clock, are a
// multiple of the interval. An interval that is not a positive number selects no day.
bool isUpdateDay(const QDateTime& firstStart, const QDateTime& now, double interval);

// The once-a-day test: today's date is later than that of the last update. A last update that does not read
// as a date does not hold the update back.
bool isLaterDay(const QDateTime& now, const std::optional<QDateTime>& lastUpdate);
