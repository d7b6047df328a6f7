#pragma once

#include <QApplication>
#include <QDeadlineTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

// Acts on the next modal window of type T once it is shown, from inside the event loop that runs it: the
// way a person answers a dialog the code under test opens with exec(). Gives up after a few seconds, so a
// window that never opens fails the test's own checks instead of hanging it, and when `context` is
// destroyed, so a test that ends early leaves nothing behind that could act in the next one.
template <typename T>
void whenModal(QObject* context, std::function<void(T*)> act, QDeadlineTimer deadline = QDeadlineTimer(5000))
{
    QTimer::singleShot(10, context, [context, act = std::move(act), deadline] {
        if (auto* window = qobject_cast<T*>(QApplication::activeModalWidget()); window && window->isVisible()) {
            act(window);
            return;
        }
        if (!deadline.hasExpired())
            whenModal<T>(context, act, deadline);
    });
}
