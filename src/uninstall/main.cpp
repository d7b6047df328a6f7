#include "farewell.h"

#include <QApplication>
#include <QFile>

#include <memory>

int main(int argc, char* argv[])
{
    // The command line goes on to the uninstall script exactly as given: Qt does not get to take its own
    // options (-platform, -display, ...) out of it.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QFile::decodeName(argv[i]);
    int qtArgc = 1;
    const std::unique_ptr<QCoreApplication> app = boxesOnStandardError()
                                                      ? std::make_unique<QCoreApplication>(qtArgc, argv)
                                                      : std::make_unique<QApplication>(qtArgc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("farewell"));

    const bool started = startRemoval(removalCandidates(), arguments);
    OpenDocument(surveyAddress());
    return started ? 0 : 1;
}
