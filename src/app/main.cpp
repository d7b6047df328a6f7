/*
 * Sets the application's name, version and desktop file name, then hands the application to
 * runQuillmote, whose result is the exit code.
 */
#include "app/startup.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillmote"));
    QApplication::setApplicationVersion(QStringLiteral(QUILLMOTE_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("quillmote"));
    return runQuillmote(app);
}
