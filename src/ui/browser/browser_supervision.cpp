#include "ui/browser/browser_supervision.h"

#include "ui/browser/browser_host.h"
#include "forwarding/script_interpreter.h"

#include <QTimer>

BrowserSupervision::BrowserSupervision(BrowserHost& browser, QTimer& Timer2, PageWatch& watch, QObject* parent)
    : QObject(parent), m_watch(watch)
{
    connect(&browser, &BrowserHost::pageComplete, this, [this](const QUrl&, bool ok) { PageComplete(ok); });
    connect(&browser, &BrowserHost::securityProblem, this, &BrowserSupervision::SecurityProblem);
    connect(&Timer2, &QTimer::timeout, this, &BrowserSupervision::Timer2_Timer);
}

void BrowserSupervision::PageComplete(bool ok)
{
    const bool declined = !ok && m_watch.SecurityProblemReported;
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

void BrowserSupervision::Timer2_Timer()
{
    ++m_watch.PageRetrieveTimeOut;
}
