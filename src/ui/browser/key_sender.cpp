#include "ui/browser/key_sender.h"

#include "forwarding/script_interpreter.h"
#include "ui/browser/browser_host.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>

namespace {

const QString kBrowserGone = QStringLiteral("The browser is no longer available");

// Framed key strokes leave the person's input blocked again whatever happens in between.
class InputUnblocked
{
public:
    explicit InputUnblocked(BrowserHost& host) : m_host(host) { m_host.setUserInputBlocked(false); }
    ~InputUnblocked() { m_host.setUserInputBlocked(true); }
    InputUnblocked(const InputUnblocked&) = delete;
    InputUnblocked& operator=(const InputUnblocked&) = delete;

private:
    BrowserHost& m_host;
};

} // namespace

KeySender::KeySender(BrowserHost& host, QObject* parent) : QObject(parent), m_host(host) {}

void KeySender::TypeValue(const QString& text)
{
    const QStringList characters = textCharacters(text);
    for (const QString& c : characters)
        stroke(sendKeysForCharacter(c));
    // The value is in the page before the next line of the script is played.
    if (!characters.isEmpty() && !m_host.syncWithPage(kSyncWaitMs) && !m_host.isAvailable())
        throw ForwardingFailure{kBrowserGone, true};
}

void KeySender::PressKey(ScriptKey key)
{
    stroke(sendKeysForKey(key));
    if (!m_host.syncWithPage(kSyncWaitMs) && !m_host.isAvailable())
        throw ForwardingFailure{kBrowserGone, true};
}

void KeySender::stroke(const QString& keys)
{
    // Every key stroke lets input reach the browser area for its own duration only, and gives the page the
    // keyboard focus first.
    InputUnblocked unblocked(m_host);
    m_host.focusPage();
    SendKeys(keys);
}

void KeySender::SendKeys(const QString& keys)
{
    if (!m_host.isAvailable())
        throw ForwardingFailure{kBrowserGone, true};
    QString error;
    const std::optional<QList<KeyStroke>> strokes = readSendKeys(keys, &error);
    if (!strokes)
        throw ForwardingFailure{error};
    // A page that has just loaded may not take keys until it has been drawn: without this wait about one
    // run in four lost keys.
    if (m_host.takeFreshPage())
        m_host.waitForFrames(2, kFrameWaitMs);
    for (const KeyStroke& s : *strokes) {
        // Asked for every stroke: the widget changes when the page moves to another renderer.
        QPointer<QWidget> target = m_host.keyTarget();
        if (!target)
            throw ForwardingFailure{kBrowserGone, true};
        const auto key = static_cast<Qt::Key>(s.key);
        QKeyEvent press(QEvent::KeyPress, key, s.modifiers, s.text);
        QCoreApplication::sendEvent(target, &press);
        if (!target)
            throw ForwardingFailure{kBrowserGone, true};
        QKeyEvent release(QEvent::KeyRelease, key, s.modifiers, s.text);
        QCoreApplication::sendEvent(target, &release);
    }
    // What the keys set off (and the rest of the program's events) is handled before the next call.
    QCoreApplication::processEvents();
    emit keysSent(keys);
}
