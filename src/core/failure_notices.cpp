/*
 * Turns the end of each retrieval or forwarding into at most one desktop notice per entry.
 * failureNotice decides whether an outcome is told and builds its text, and
 * FailureNotices::workEnded adds the switch and the memory of what was already told. That memory,
 * m_told, holds text and page address pairs. follow() ties workEnded to the service's signal and
 * prunes m_told whenever rows leave the entry model or the model is reset, so the pairs that are
 * kept always belong to entries still in the list.
 */
#include "core/failure_notices.h"

#include "common/numeric_value.h"
#include "common/settings.h"
#include "core/texting_service.h"
#include "model/date_text.h"
#include "model/entry.h"

#include <QUrl>

#include <utility>

namespace {

// The result of a forwarding the user stopped.
const QString kUserAbort = QStringLiteral("User Abort");
// How much of the entry's text names it in a notice.
constexpr int kShortTextLength = 40;

// The start of the text on one line, cut between characters, never inside one.
QString shortText(const QString& text)
{
    // simplified() joins the lines and runs of blanks into single spaces and trims both ends, so
    // the text fits on one line.
    const QString line = text.simplified();
    // Counting UCS-4 code points keeps a surrogate pair whole. A 50-character line keeps its first
    // 40 code points, trimmed, followed by an ellipsis.
    const QList<uint> characters = line.toUcs4();
    if (characters.size() <= kShortTextLength)
        return line;
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(characters.constData()), kShortTextLength)
               .trimmed() +
           u'\u2026';
}

} // namespace

bool failureNoticesOn(const Settings& settings)
{
    return numericValue(settings.NotifyFailures) == 1;
}

std::optional<DesktopNotice> failureNotice(const WorkOutcome& outcome, const QLocale& locale)
{
    // stopped covers a retrieval the user ended, and kUserAbort covers a forwarding the user
    // ended. A row below 0 is a message sent by hand.
    if (outcome.succeeded || outcome.stopped || outcome.row < 0 || outcome.result == kUserAbort)
        return std::nullopt;
    const bool retrieval = outcome.kind == WorkOutcome::Retrieval;
    DesktopNotice notice;
    // An empty result falls back to a summary that names the kind of work.
    notice.summary = outcome.result.isEmpty() ? (retrieval ? QStringLiteral("Retrieve Failure")
                                                           : QStringLiteral("Forwarding Failure"))
                                              : outcome.result;
    // The host alone: an address may carry a login or a private query.
    const QString host = QUrl(outcome.pageAddress).host();
    notice.body = u'"' + shortText(outcome.webText) + u'"';
    // A relative or unreadable address has no host, so the parentheses are left out.
    if (!host.isEmpty())
        notice.body += QStringLiteral(" (") + host + u')';
    notice.body += u'\n' + (retrieval ? QStringLiteral("Retrieval") : QStringLiteral("Forwarding")) +
                   QStringLiteral(" at ") + generalDateText(outcome.time, locale);
    return notice;
}

FailureNotices::FailureNotices(const Settings& settings, DesktopNotifier& notifier, QLocale locale,
                               QObject* parent)
    : QObject(parent), m_settings(settings), m_notifier(notifier), m_locale(std::move(locale))
{}

void FailureNotices::follow(TextingService& service)
{
    connect(&service, &TextingService::workEnded, this, &FailureNotices::workEnded);
    EntryModel& model = service.model();
    // The service is captured by reference, so the prune reads its list as it stands after the
    // removal or reset.
    const auto prune = [this, &service] { keepOnly(service.entries()); };
    connect(&model, &QAbstractItemModel::rowsRemoved, this, prune);
    connect(&model, &QAbstractItemModel::modelReset, this, prune);
}

bool FailureNotices::workEnded(const WorkOutcome& outcome)
{
    // The switch is checked before m_told is touched, so a failure that happens while notices are
    // off is not remembered and can still be told after they are turned on.
    if (!failureNoticesOn(m_settings))
        return false;
    const std::optional<DesktopNotice> notice = failureNotice(outcome, m_locale);
    if (!notice)
        return false;
    // The row is not part of the key, because it shifts when entries move or are deleted.
    const std::pair<QString, QString> key{outcome.webText, outcome.pageAddress};
    if (m_told.contains(key))
        return false;
    m_told.insert(key);
    m_notifier.show(*notice);
    return true;
}

void FailureNotices::keepOnly(const QList<Entry>& entries)
{
    QSet<std::pair<QString, QString>> present;
    for (const Entry& entry : entries)
        present.insert({entry[WebText], entry[PageAddress]});
    // Pairs whose entry left the list are dropped. An entry whose text or address was edited also
    // stops matching its old pair.
    m_told.intersect(present);
}
