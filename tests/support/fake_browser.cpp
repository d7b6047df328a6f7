// A stand-in for the user's web browser in the capture tests, and for trying the capture by hand: one window
// with the keyboard focus that answers Control+C the way Chromium or Firefox does.
//
//   fake_browser [--instance NAME] [--class NAME] [--title TEXT] [--text TEXT]
//                [--source-url URL | --moz-origin ORIGIN]
//
// --instance and --class make the window's WM_CLASS, --title its title. --text is the highlighted text; without
// it nothing is highlighted and Control+C leaves the clipboard alone. --source-url offers the page's address
// as "chromium/x-source-url" (UTF-8), as Chromium does; --moz-origin offers only "text/x-moz-url-priv"
// (UTF-16LE), as Firefox does. Prints "READY <window id>" once the window has the focus, "COPIED" after each
// copy, and runs until its standard input closes (or the window is closed): it must stay alive to hand out
// the clipboard.

#include <QApplication>
#include <QClipboard>
#include <QCommandLineParser>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QSocketNotifier>
#include <QWindow>
#include <QtEndian>

#include <cstdio>
#include <unistd.h>
#include <utility>

namespace {

struct Page
{
    QString text;
    QString sourceUrl;
    QString mozOrigin;
};

QByteArray utf16LittleEndian(const QString& text)
{
    QByteArray bytes;
    bytes.reserve(text.size() * 2);
    for (const QChar c : text) {
        const quint16 unit = qToLittleEndian(c.unicode());
        bytes.append(reinterpret_cast<const char*>(&unit), 2);
    }
    return bytes;
}

void say(const QByteArray& line)
{
    std::fputs(line.constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

class PageView : public QLabel
{
public:
    explicit PageView(Page page) : m_page(std::move(page))
    {
        setText(m_page.text.isEmpty() ? QStringLiteral("(nothing highlighted)") : m_page.text);
        setMargin(20);
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (!event->matches(QKeySequence::Copy)) {
            QLabel::keyPressEvent(event);
            return;
        }
        // A browser with nothing highlighted ignores the copy: the clipboard keeps what it had.
        if (m_page.text.isEmpty())
            return;
        auto* data = new QMimeData;
        data->setText(m_page.text);
        if (!m_page.sourceUrl.isEmpty())
            data->setData(QStringLiteral("chromium/x-source-url"), m_page.sourceUrl.toUtf8());
        if (!m_page.mozOrigin.isEmpty())
            data->setData(QStringLiteral("text/x-moz-url-priv"), utf16LittleEndian(m_page.mozOrigin));
        QGuiApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
        say("COPIED");
    }

private:
    Page m_page;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("A web browser stand-in that answers Control+C."));
    parser.addHelpOption();
    const QCommandLineOption instance(QStringLiteral("instance"), QStringLiteral("WM_CLASS instance name."),
                                      QStringLiteral("NAME"), QStringLiteral("chromium"));
    const QCommandLineOption windowClass(QStringLiteral("class"), QStringLiteral("WM_CLASS class name."),
                                         QStringLiteral("NAME"), QStringLiteral("Chromium"));
    const QCommandLineOption title(QStringLiteral("title"), QStringLiteral("Window title."),
                                   QStringLiteral("TEXT"), QStringLiteral("Example Page - Chromium"));
    const QCommandLineOption text(QStringLiteral("text"), QStringLiteral("The highlighted text."),
                                  QStringLiteral("TEXT"));
    const QCommandLineOption sourceUrl(QStringLiteral("source-url"),
                                       QStringLiteral("Offer chromium/x-source-url with this address."),
                                       QStringLiteral("URL"));
    const QCommandLineOption mozOrigin(QStringLiteral("moz-origin"),
                                       QStringLiteral("Offer text/x-moz-url-priv with this origin."),
                                       QStringLiteral("ORIGIN"));
    parser.addOptions({instance, windowClass, title, text, sourceUrl, mozOrigin});
    parser.process(app);

    // Qt writes WM_CLASS when the window is made: the instance from RESOURCE_NAME, the class from the
    // application's name.
    qputenv("RESOURCE_NAME", parser.value(instance).toLocal8Bit());
    QCoreApplication::setApplicationName(parser.value(windowClass));

    PageView view(Page{parser.value(text), parser.value(sourceUrl), parser.value(mozOrigin)});
    view.setWindowTitle(parser.value(title));
    view.resize(400, 120);

    bool ready = false;
    QObject::connect(&app, &QGuiApplication::focusWindowChanged, &view, [&](QWindow* focused) {
        if (!ready && focused && focused == view.windowHandle()) {
            ready = true;
            say("READY " + QByteArray::number(quint64(view.winId())));
        }
    });
    view.show();
    view.raise();
    view.activateWindow();

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[256];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0) {
            input.setEnabled(false);
            QCoreApplication::quit();
        }
    });
    return QApplication::exec();
}
