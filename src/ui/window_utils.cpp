/*
 * Window and process helpers: finding windows by wildcard title and class, raising a window,
 * opening a document with xdg-open, opening a file in the first text editor that starts, and
 * picking the program font. Window searches look at Qt widgets before native desktop windows, and
 * the first match wins. Opening tasks report failure in a message box.
 */
#include "ui/window_utils.h"

#include "common/install_paths.h"
#include "common/shell_utils.h"
#include "common/wait.h"
#include "platform/native_windows.h"
#include "ui/message_box.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFont>
#include <QFontInfo>
#include <QLabel>
#include <QProcess>
#include <QWidget>

namespace {

// How long OpenDocument waits for the opener to report failure. xdg-open answers refusals at once; a
// handler that keeps running (a browser started in the foreground) counts as success.
constexpr int kOpenerWaitMs = 3000;

// A child's title is its window title, or else a button's or a label's text, or else empty. This
// lets a pattern match a button's caption.
QString childTitle(const QWidget* widget)
{
    if (!widget->windowTitle().isEmpty())
        return widget->windowTitle();
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
        return button->text();
    if (const auto* label = qobject_cast<const QLabel*>(widget))
        return label->text();
    return QString();
}

bool matches(const QString& title, const QString& className, const QString& titlePattern,
             const QString& classPattern)
{
    // Both strings are cut to 255 characters first, so text beyond that never affects a match.
    return wildcardMatch(titlePattern, title.left(255)) && wildcardMatch(classPattern, className.left(255));
}

} // namespace

// With a start widget, only its direct children are searched, never grandchildren or native
// windows, and a miss returns an empty result. Without one, the search covers Qt top-levels and
// then native top-levels. A Qt match returns the widget with id 0; a native match returns a null
// widget with the native id.
FoundWindow FindWindowByPattern(QWidget* start, const QString& titlePattern, const QString& classPattern)
{
    if (start) {
        for (QObject* object : start->children()) {
            auto* child = qobject_cast<QWidget*>(object);
            if (child && matches(childTitle(child), QString::fromLatin1(child->metaObject()->className()),
                                 titlePattern, classPattern))
                return {child, 0, childTitle(child)};
        }
        return {};
    }
    // Under a plain QCoreApplication there are no widgets, so only native windows are searched.
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (matches(widget->windowTitle(), QString::fromLatin1(widget->metaObject()->className()),
                        titlePattern, classPattern))
                return {widget, 0, widget->windowTitle()};
        }
    }
    for (const platform::NativeWindow& window : platform::topLevelNativeWindows()) {
        if (matches(window.title, window.className, titlePattern, classPattern))
            return {nullptr, window.id, window.title};
    }
    return {};
}

void ActivateWindowByTitle(const QString& title)
{
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            // Hidden widgets are skipped and the title must match exactly. showNormal also
            // restores a minimized window before raising it.
            if (widget->windowTitle() == title && !widget->isHidden()) {
                widget->showNormal();
                widget->raise();
                widget->activateWindow();
                return;
            }
        }
    }
    // The native search also needs an exact title but does not check visibility. The first match
    // is activated.
    for (const platform::NativeWindow& window : platform::topLevelNativeWindows()) {
        if (window.title == title) {
            platform::activateNativeWindow(window.id);
            return;
        }
    }
}

void OpenDocument(const QString& target)
{
    if (target.isEmpty())
        return;
    // The target is one argument of the opener, never a command line. The wait keeps the windows alive.
    auto* opener = new QProcess;
    opener->setProgram(QStringLiteral("xdg-open"));
    opener->setArguments({target});
    opener->setWorkingDirectory(installFolder());
    opener->setStandardOutputFile(QProcess::nullDevice());
    opener->setStandardErrorFile(QProcess::nullDevice());
    opener->start();
    // Waits at most kOpenerWaitMs (3000 ms) for the opener to exit.
    waitFor([opener] { return opener->state() == QProcess::NotRunning; }, QDeadlineTimer(kOpenerWaitMs));
    bool failed = false;
    if (opener->state() == QProcess::NotRunning) {
        // Failure means the opener never started, crashed, or exited with any non-zero code.
        failed = opener->error() == QProcess::FailedToStart || opener->exitStatus() != QProcess::NormalExit ||
                 opener->exitCode() != 0;
        delete opener;
    } else {
        // A handler that stays in the foreground has accepted the target; let it run on by itself.
        QObject::connect(opener, &QProcess::finished, opener, &QObject::deleteLater);
    }
    if (failed)
        MessageBox::show(nullptr, QString::fromUtf16(kErrorJumpingTo) + target, QStringLiteral("Warning"),
                         MsgIcon::Exclamation);
}

QStringList textEditorCommands()
{
    return {QStringLiteral("xdg-open"), QStringLiteral("gnome-text-editor"), QStringLiteral("gedit"),
            QStringLiteral("kate"),     QStringLiteral("mousepad"),          QStringLiteral("xed"),
            QStringLiteral("pluma"),    QStringLiteral("featherpad")};
}

bool OpenInTextEditor(QWidget* parent, const QString& path, const QStringList& editors)
{
    // The path is one argument, never part of a command line: a script's name cannot run anything.
    for (const QString& editor : editors) {
        // Editors are tried in list order and the first one that starts wins; xdg-open comes first
        // in the default list. The editor is not waited for.
        if (QProcess::startDetached(editor, {path}, installFolder()))
            return true;
    }
    // The box appears only when no editor in the list could be started.
    MessageBox::show(parent, QString::fromUtf16(kNoEditorMessage), QStringLiteral("Error"),
                     MsgIcon::Exclamation);
    return false;
}

QFont programFont()
{
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setPointSizeF(8.25);
    // QFontInfo reports the family actually resolved. When Tahoma is not installed, the
    // substitute's name differs, so the font falls back to a generic sans serif at the same 8.25
    // pt.
    if (QFontInfo(tahoma).family() == u"Tahoma")
        return tahoma;
    QFont sans(QStringLiteral("Sans Serif"));
    sans.setStyleHint(QFont::SansSerif);
    sans.setPointSizeF(8.25);
    return sans;
}
