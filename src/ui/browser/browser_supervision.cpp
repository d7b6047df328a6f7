/*
 * Turns browser host signals and page timer ticks into changes of the shared PageWatch that the
 * page waits read. A reported security problem is held as a flag for the next completion, and each
 * tick adds one to PageRetrieveTimeOut.
 */
#include "ui/browser/browser_supervision.h"

#include "forwarding/script_interpreter.h"
#include "ui/browser/browser_host.h"

#include <QTimer>

BrowserSupervision::BrowserSupervision(BrowserHost& browser, QTimer& pageTimer, PageWatch& watch,
                                       QObject* parent)
    : QObject(parent), m_watch(watch)
{
    connect(&browser, &BrowserHost::pageComplete, this, [this](const QUrl&, bool ok) { PageComplete(ok); });
    connect(&browser, &BrowserHost::securityProblem, this, &BrowserSupervision::SecurityProblem);
    connect(&pageTimer, &QTimer::timeout, this, &BrowserSupervision::countPageSecond);
}

void BrowserSupervision::PageComplete(bool ok)
{
    const bool declined = !ok && m_watch.SecurityProblemReported;
    // Cleared on every completion, so a report only affects the load it arrived with.
    m_watch.SecurityProblemReported = false;
    if (!declined) {
        m_watch.PageLoaded = true;
        m_watch.PageFailed = !ok;
    }
}

void BrowserSupervision::SecurityProblem()
{
    m_watch.SecurityProblemReported = true;
}

void BrowserSupervision::countPageSecond()
{
    ++m_watch.PageRetrieveTimeOut;
}
