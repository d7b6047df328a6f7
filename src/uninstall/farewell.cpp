#include "farewell.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>

#include <cstdio>

namespace {

// How long OpenDocument waits for the opener to report failure. xdg-open answers refusals at once; a
// handler that keeps running (a browser started in the foreground) has accepted the address.
constexpr int kOpenerWaitMs = 3000;

// The opener of a handler that stays in the foreground, held for the rest of the run (volatile: the store must
// stay, so that leak checkers see the object held, as it is meant to be).
QProcess* volatile g_runningHandler = nullptr;

constexpr char16_t kCantUninstall[] = u"Error: Can't uninstall.";
constexpr char16_t kErrorJumpingTo[] = u"Error jumping to:";

void showWarning(const QString& text, const QString& title)
{
    if (boxesOnStandardError()) {
        const QString line = QStringLiteral("box\twarning\t") + title + u'\t' + text + u'\n';
        std::fputs(line.toLocal8Bit().constData(), stderr);
        std::fflush(stderr);
        return;
    }
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace

bool boxesOnStandardError()
{
    return qEnvironmentVariableIsSet("QUILLMOTE_FAREWELL_TEST_ANSWERS") ||
           (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
            qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"));
}

QStringList removalCandidates()
{
    if (qEnvironmentVariableIsSet("QUILLMOTE_FAREWELL_CANDIDATES"))
        return qEnvironmentVariable("QUILLMOTE_FAREWELL_CANDIDATES")
            .split(QDir::listSeparator(), Qt::SkipEmptyParts);
    const QString script = QStringLiteral(QUILLMOTE_UNINSTALL_SCRIPT);
    QStringList candidates = {QCoreApplication::applicationDirPath() + u'/' + script,
                              QStringLiteral(QUILLMOTE_INSTALL_BIN_DIR "/") + script,
                              QStringLiteral("/usr/local/bin/") + script, QStringLiteral("/usr/bin/") + script};
    for (QString& candidate : candidates)
        candidate = QDir::cleanPath(candidate);
    candidates.removeDuplicates();
    return candidates;
}

bool startRemoval(const QStringList& candidates, const QStringList& arguments)
{
    // The arguments go on as they came, one each, never through a shell. A started process is success:
    // farewell neither waits for it nor looks at its outcome.
    for (const QString& candidate : candidates) {
        if (QProcess::startDetached(candidate, arguments))
            return true;
    }
    showWarning(QString::fromUtf16(kCantUninstall), QStringLiteral("Error"));
    return false;
}

void OpenDocument(const QString& target)
{
    if (target.isEmpty())
        return;
    // The target is one argument of the opener, never a command line. The home folder is the working
    // folder: the uninstall that runs meanwhile may take farewell's own folder away, and a process cannot
    // start in a folder that is gone.
    auto* opener = new QProcess;
    opener->setProgram(QStringLiteral("xdg-open"));
    opener->setArguments({target});
    opener->setWorkingDirectory(QFileInfo(QDir::homePath()).isDir() ? QDir::homePath() : QDir::rootPath());
    opener->setStandardOutputFile(QProcess::nullDevice());
    opener->setStandardErrorFile(QProcess::nullDevice());
    opener->start();
    if (!opener->waitForFinished(kOpenerWaitMs) && opener->state() != QProcess::NotRunning) {
        // A handler that stays in the foreground has accepted the target. The process object is kept, never
        // deleted: deleting it would end the handler with farewell.
        g_runningHandler = opener;
        return;
    }
    const bool failed = opener->error() == QProcess::FailedToStart ||
                        opener->exitStatus() != QProcess::NormalExit || opener->exitCode() != 0;
    delete opener;
    if (failed)
        showWarning(QString::fromUtf16(kErrorJumpingTo) + target, QStringLiteral("Warning"));
}

QString surveyAddress()
{
    return QStringLiteral(QUILLMOTE_SURVEY_ADDRESS);
}
