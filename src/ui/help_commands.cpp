/*
 * Shows the program's HTML help in one shared, non-modal window, and opens the release notes in a
 * text editor. showHelpTopic builds the window on first use and keeps it in a guarded pointer, so
 * later calls reuse it and only move its browser to the requested topic. Once the user closes the
 * window it deletes itself, the pointer turns null, and the next call builds a new one.
 */
#include "ui/help_commands.h"

#include "common/install_paths.h"
#include "ui/message_box.h"

#include <QDialog>
#include <QFileInfo>
#include <QPointer>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace {

QPointer<QDialog>& helpWindow()
{
    // QPointer clears itself when the dialog is destroyed, which is how a closed window
    // (WA_DeleteOnClose) is detected as gone.
    static QPointer<QDialog> window;
    return window;
}

} // namespace

void showHelpTopic(QWidget* parent, int topic)
{
    QDialog* window = helpWindow();
    if (!window) {
        window = new QDialog(parent);
        window->setObjectName(QStringLiteral("HelpWindow"));
        window->setWindowTitle(QStringLiteral("Quillmote Help"));
        window->setAttribute(Qt::WA_DeleteOnClose);
        auto* browser = new QTextBrowser(window);
        browser->setObjectName(QStringLiteral("HelpText"));
        browser->setOpenExternalLinks(true);
        auto* layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(browser);
        window->resize(640, 520);
        helpWindow() = window;
    }
    // The browser is found again by its object name, so a reused window needs no other handle to
    // it.
    auto* browser = window->findChild<QTextBrowser*>(QStringLiteral("HelpText"));
    const QString file = installPath(QStringLiteral("Quillmote.html"));
    if (QFileInfo::exists(file)) {
        QUrl url = QUrl::fromLocalFile(file);
        // The topic becomes the anchor "topic<n>": topic 1000 opens Quillmote.html#topic1000.
        url.setFragment(QStringLiteral("topic") + QString::number(topic));
        browser->setSource(url);
    } else {
        browser->setPlainText(QStringLiteral("The help file is not there: ") + file);
    }
    window->show();
    window->raise();
}

bool openReleaseNotes(QWidget* parent, const QStringList& editors)
{
    return OpenInTextEditor(parent, installPath(QStringLiteral("ReleaseNotes.txt")), editors);
}
