#include "program/startup.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    // Nothing of ours draws with OpenGL, and the embedded browser only types into forms behind the entry
    // list: software drawing saves the graphics driver's 50-100 MB for the whole run. A user who wants the
    // GPU can still set these.
    if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", "none");
    if (!qEnvironmentVariableIsSet("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillmote"));
    QApplication::setApplicationVersion(QStringLiteral(QUILLMOTE_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("quillmote"));
    return runQuillmote(app);
}
