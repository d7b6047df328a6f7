#include "program/startup.h"

#include "common/clock.h"
#include "common/install_paths.h"
#include "common/settings.h"
#include "common/shell_utils.h"
#include "core/sent_messages_log.h"
#include "core/texting_service.h"
#include "model/selections_file.h"
#include "remote/capture_host_registration.h"
#include "remote/remote_channel.h"
#include "ui/capture_selection.h"
#include "ui/frm_list.h"
#include "ui/message_box.h"
#include "ui/remote_busy.h"
#include "ui/window_utils.h"

#include <QApplication>
#include <QFileInfo>
#include <QLockFile>

const QStringList& runningCopyCaptions()
{
    static const QStringList captions = {
        QStringLiteral("Quillmote (Double click entry to change settings)"),
        QStringLiteral("Status: Monitoring"),
        QStringLiteral("Status: Stopped"),
        QStringLiteral("Status: Retrieving"),
        QStringLiteral("Status: Forwarding"),
    };
    return captions;
}

QString runningCopyWarning()
{
    return QStringLiteral("Warning: A copy of Quillmote is already") + u'\r' +
           QStringLiteral("running shut it down first then try again.");
}

void registerUserCaptureHost()
{
    const QString host = captureHostBesideProgram();
    if (!QFileInfo(host).isExecutable())
        return;
    const CaptureHostRegistration done =
        registerCaptureHost(host, userCaptureHostPlaces(), CaptureHostUpdate::WhereMissing);
    // Nothing to bother the user with at start: the browser extension says so when it cannot reach us, and
    // quillmote-tool install-capture-host writes the manifests and tells what failed.
    for (const QString& error : done.errors)
        qInfo("capture host not registered: %s", qUtf8Printable(error));
}

bool runningCopyFound()
{
    for (const QString& caption : runningCopyCaptions()) {
        if (FindWindowByPattern(nullptr, u'*' + caption + u'*', QStringLiteral("*")))
            return true;
    }
    return false;
}

int runQuillmote(QApplication& app)
{
    Q_UNUSED(app);
    // Two copies would overwrite each other's selections file. The caption search finds a copy on this
    // display; the lock also finds one where other programs' windows cannot be listed (offscreen, Wayland,
    // another display of the same user).
    ensureFolder(runtimeFolder(), true);
    QLockFile instanceLock(runtimeFolder() + QStringLiteral("/instance.lock"));
    instanceLock.setStaleLockTime(0);
    if (runningCopyFound() || !instanceLock.tryLock(0)) {
        MessageBox::show(nullptr, runningCopyWarning(), QStringLiteral("Warning"), MsgIcon::Exclamation);
        return 1;
    }

    provideInstallFolder();
    // The browsers the user has run learn where our capture host is, unless one of ours is known to them.
    registerUserCaptureHost();
    // A save killed midway leaves its temporary file (as large as the list) beside the file it was to
    // replace. No save of this copy has begun yet and no other copy runs, so every such file is a leftover.
    removeLeftoverSaves(selectionsFilePath());
    removeLeftoverSaves(SettingsStore::defaultPath());
    // The program's settings and clock, given to the service and the windows that need them.
    const Clock& clock = systemClock();
    Settings settings = LoadUserSettings(clock);
    TextingService service(settings, clock);
    // Every forwarding of this run goes into the sent-messages log, whichever window asked for it.
    SentMessagesLog sentMessages;
    sentMessages.follow(service);

    // Text highlighted in the browser opens the Retrieval Settings dialog first; the main window is made when
    // the user confirms it, or at once when nothing was highlighted.
    MainWindowMadeOnDemand mainWindow(service);
    if (qEnvironmentVariableIsSet("QUILLMOTE_OPEN_FOR_CAPTURE")) {
        // Started by the browser extension's host, which hands its capture over the socket once it is up:
        // the browser's selection is not taken, the main window opens at once.
        qunsetenv("QUILLMOTE_OPEN_FOR_CAPTURE");
        mainWindow.mainWindow().show();
    } else {
        CaptureSelection(mainWindow);
    }
    frmList* window = mainWindow.loadedMainWindow();
    // A fresh capture cancelled: no window is left, and the program ends.
    if (!window || !window->isVisible())
        return 0;
    // The remote-control add-on is a separate program; when it is installed the tool bar gets its button.
    if (FileExists(installPath(QStringLiteral("Farcaller"))))
        window->equipAddOn();
    window->setSentMessagesLog(&sentMessages);
    // The add-on's commands arrive on a local socket and run the service's commands, never the window's;
    // a second copy cannot get this far, so a socket that does not answer is a leftover and is replaced.
    RemoteChannel remote([&service](RemoteCommand command) { runRemoteCommand(service, command); },
                         IsDialogOpen);
    // A capture from the browser extension opens the Retrieval Settings dialog over the running list.
    remote.setCaptureRunner([&mainWindow](const BrowserCapture& capture) {
        CaptureArrivingText(mainWindow, capture.text, capture.url);
    });
    remote.InstallCommandHook();
    // From the confirmed exit on, or from the wizard's Cancel that ends the program without it, no command is
    // taken any more.
    QObject::connect(window, &frmList::exitConfirmed, window, [&remote] { remote.RemoveCommandHook(); });
    QObject::connect(window, &frmList::endedWithoutSaving, window, [&remote] { remote.RemoveCommandHook(); });
    return QApplication::exec();
}
