#pragma once

#include "core/work_outcome.h"

#include <QLocale>
#include <QObject>
#include <QSet>
#include <QString>

#include <optional>

class TextingService;
struct Entry;
struct Settings;

// One notice for the desktop: a line that says what happened, and a few short lines of detail.
struct DesktopNotice
{
    QString summary;
    QString body;
    bool operator==(const DesktopNotice&) const = default;
};

// Whatever shows notices on the desktop. It must return at once: it is called in the middle of the
// service's unattended work.
class DesktopNotifier
{
public:
    virtual ~DesktopNotifier() = default;
    virtual void show(const DesktopNotice& notice) = 0;
};

// Whether failures are told on the desktop: the setting NotifyFailures is 1 (its default). Like the program's
// other switches, any other stored value counts as off.
bool failureNoticesOn(const Settings& settings);

// The notice for an outcome that is to be told: a retrieval or forwarding of an entry that failed, except one
// the user stopped (Stop Texting Service: a retrieval that fails for it, a forwarding's "User Abort"). Nothing
// for a success or a message sent by hand (row -1), whose result the user sees in a box. The notice names the
// entry by the start of its text and its page's host, and says the result and when; it never holds the logon
// details, the destination, the message or the whole address.
std::optional<DesktopNotice> failureNotice(const WorkOutcome& outcome, const QLocale& locale);

// Tells the failures of the service's work on the desktop, at most once per entry in a run of the program.
// An entry is known by its text and page address (its row changes as entries move); once no entry of the
// list has them any more (deleted, or the list read again without it), a failure of an entry added later with
// the same text and address is told again.
class FailureNotices : public QObject
{
    Q_OBJECT

public:
    // `settings` is the program's and is read at each failure, so that a change of the switch counts at once.
    FailureNotices(const Settings& settings, DesktopNotifier& notifier, QLocale locale,
                   QObject* parent = nullptr);

    // Follows the service: the end of its work, and the entries that leave its list.
    void follow(TextingService& service);

    // Tells the outcome when it is a failure to tell and this entry's failure has not been told yet.
    // Returns whether a notice was given.
    bool workEnded(const WorkOutcome& outcome);
    // Forgets the entries that are not in `entries`.
    void keepOnly(const QList<Entry>& entries);

private:
    const Settings& m_settings;
    DesktopNotifier& m_notifier;
    QLocale m_locale;
    // The entries whose failure was told: text and page address.
    QSet<std::pair<QString, QString>> m_told;
};
