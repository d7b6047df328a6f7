#pragma once

#include "forwarding/send_keys.h"

#include <QObject>
#include <QString>

class BrowserHost;

// Types into the embedded browser as a person at the keyboard would: one key stroke at a time into whatever
// element of the page has the keyboard focus. Each key-sending call is read by our own reader of the
// key-sending text and delivered as one press and one release per key stroke to the widget that takes the
// page's keyboard input. Failures are thrown as ForwardingFailure.
class KeySender : public QObject
{
    Q_OBJECT

public:
    explicit KeySender(BrowserHost& host, QObject* parent = nullptr);

    // Types `text` character by character: Shift with the capitals A to Z, the characters that mean something
    // to the key-sending text in braces. An empty text sends nothing.
    void TypeValue(const QString& text);
    // Presses Tab or Enter once.
    void PressKey(ScriptKey key);

    // Longest wait for a fresh page to draw before its first key stroke, and for the page to take the keys.
    static constexpr int kFrameWaitMs = 1000;
    static constexpr int kSyncWaitMs = 2000;

signals:
    // After each key-sending call, with the text it sent.
    void keysSent(const QString& keys);

private:
    void stroke(const QString& keys);
    void SendKeys(const QString& keys);

    BrowserHost& m_host;
};
