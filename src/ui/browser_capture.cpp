#include "ui/browser_capture.h"

#include "common/wait.h"
#include "platform/browser_frame.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

QString pageAddressFromCopy(const platform::BrowserFrame& frame, const QByteArray& sourceUrl)
{
    if (!frame || frame.title.isEmpty() || frame.title.contains(QStringView(kMailTitleMark), Qt::CaseSensitive))
        return QString();
    return QString::fromUtf8(sourceUrl);
}

CapturedSelection takeBrowserSelection()
{
    // The frame is looked up before anything else happens, while the browser that started us has the focus.
    const platform::BrowserFrame frame = platform::focusedBrowserFrame();

    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear(QClipboard::Clipboard);

    // The clearing itself is reported once more when the window system confirms it; only a clipboard that
    // holds something again is the browser's answer.
    bool changed = false;
    bool answered = false;
    const QMetaObject::Connection watch =
        QObject::connect(clipboard, &QClipboard::changed, clipboard, [&](QClipboard::Mode mode) {
            if (mode == QClipboard::Clipboard)
                changed = true;
        });
    // The copy keystroke only ever goes to a browser. In a terminal Ctrl+C interrupts whatever runs there,
    // often this very program when it was started from that terminal; other programs have nothing to copy
    // from that could become an entry with its page.
    if (frame && platform::sendCopyKeystroke()) {
        waitFor(
            [&] {
                if (changed) {
                    changed = false;
                    const QMimeData* data = clipboard->mimeData(QClipboard::Clipboard);
                    answered = data && !data->formats().isEmpty();
                }
                return answered;
            },
            QDeadlineTimer(kCopyWaitMs));
    }
    QObject::disconnect(watch);
    if (!answered)
        return {};

    const QMimeData* data = clipboard->mimeData(QClipboard::Clipboard);
    CapturedSelection result;
    // Qt asks for UTF8_STRING first, so text beyond Latin-1 arrives whole.
    result.text = data ? data->text() : QString();
    if (!result.text.isEmpty())
        result.pageAddress = pageAddressFromCopy(frame, data->data(QString::fromLatin1(kSourceUrlFormat)));
    return result;
}
