/*
 * Holds the window titles that mean the program is busy, and searches the desktop for them. The
 * list is built once, on the first call. It holds fixed titles, then the wizard's caption for
 * steps 1 to kStepTotal, then prefix patterns. IsDialogOpen tries every title against top-level
 * windows of any class.
 */
#include "ui/remote_busy.h"

#include "ui/frm_wizard.h"
#include "ui/window_utils.h"

#include <QWidget>

const QStringList& busyTitles()
{
    static const QStringList titles = [] {
        QStringList list{
            QStringLiteral("About Quillmote"),
            QStringLiteral("Retrieval Settings"),
            QStringLiteral("Update Providers..."),
            QStringLiteral("Update Templates..."),
            QStringLiteral("Update..."),
            // No window of the program bears this title; it is searched all the same.
            QStringLiteral("Shut-down all browsers"),
            QStringLiteral("SMS Provider Logon Details"),
            QStringLiteral("Test Retrieval of Text"),
            QStringLiteral("Time Selector"),
        };
        // The setup wizard's caption on each of its steps.
        for (int step = 1; step <= frmWizard::kStepTotal; ++step)
            list << frmWizard::stepCaption(step);
        // A trailing "*" makes each of these a prefix pattern: any title starting with "Error"
        // matches.
        list << QStringLiteral("Error*") << QStringLiteral("Security Alert*")
             << QStringLiteral("Microsoft Internet Explorer*")
             << QStringLiteral("You are about to be redirected to a connection that is not secure.");
        return list;
    }();
    return titles;
}

bool IsDialogOpen()
{
    bool found = false;
    for (const QString& title : busyTitles()) {
        // A null start searches top-level windows, this program's widgets first and native windows
        // after. The class pattern "*" accepts any class.
        if (FindWindowByPattern(nullptr, title, QStringLiteral("*")))
            found = true;
    }
    return found;
}
