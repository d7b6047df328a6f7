#pragma once

#include <QObject>

class BrowserHost;
class QTimer;
struct PageWatch;

// Keeps the embedded browser going while a message is sent: tells the page waits when a page has finished,
// and counts the seconds of each page wait on the page timer. The browser's own questions (alert, confirm and
// prompt boxes, certificate problems, a secure page sending the browser to an insecure one) are answered inside
// the browser host as they arise, so nothing waits for a person.
class BrowserSupervision : public QObject
{
    Q_OBJECT

public:
    BrowserSupervision(BrowserHost& browser, QTimer& pageTimer, PageWatch& watch, QObject* parent = nullptr);

    // A page has finished loading. A page that failed because its security problem was declined does not
    // count as loaded: nothing must be typed into what stands in its place, and its wait ends with the
    // page time-out.
    void PageComplete(bool ok);
    void SecurityProblem();
    void countPageSecond();

private:
    PageWatch& m_watch;
};
