#pragma once

#include <QObject>
#include <QPointer>
#include <QUrl>

#include <QWebEnginePage>
#include <QWebEngineView>
class QWidget;

// The embedded browser through which messages are sent. It lives in the main window's browser area and is
// created the first time it is needed (it costs a few hundred megabytes), with the load-time settings applied
// then. The rest of the program uses only these operations and notifications.
class BrowserHost : public QObject
{
    Q_OBJECT

public:
    // Ready states as the program tests them: 1 while a page loads.
    enum ReadyState { Uninitialized = 0, Loading = 1, Complete = 4 };

    explicit BrowserHost(QWidget* area, QObject* parent = nullptr);
    ~BrowserHost() override;

    bool isCreated() const { return m_view != nullptr; }
    QWebEngineView* view();

    void navigate(const QUrl& address);
    void stop();
    ReadyState readyState() const;
    // Keyboard focus to the view and to the page in it, so that key strokes reach the focused element.
    void focusPage();
    // The widget that receives synthesized key events (the view's focus proxy).
    QWidget* keyTarget();

    // The browser area: enabled or not; in front of the entry list or behind it.
    void setAreaEnabled(bool enabled);
    void bringAreaToFront();
    void sendAreaBack();

    static QString startPage() { return QStringLiteral("about:blank"); }

signals:
    void pageComplete(const QUrl& address, bool ok);
    void progressChange(int percent);
    // A certificate or insecure-connection problem; the browser has declined it.
    void securityProblem(const QString& description);
    // A page showed a dialog (alert, confirm, prompt); it has been answered.
    void pageDialog(const QString& kind, const QString& text);

private:
    void createView();

    QPointer<QWidget> m_area;
    QPointer<QWebEngineView> m_view;
    QPointer<QWebEnginePage> m_page;
    QPointer<QObject> m_profile;
    bool m_loading = false;
};
