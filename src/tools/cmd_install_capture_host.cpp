// quillmote-tool install-capture-host [--extension-id ID]: registers quillmote-capture-host with the user's
// Chromium, Google Chrome and Firefox, so that the "Watch with Quillmote" extension may reach it. Each
// manifest names our extension alone.

#include "remote/capture_host_registration.h"
#include "tools/tool_command.h"

#include <QFileInfo>

namespace {

int runInstallCaptureHost(const QStringList& args)
{
    QString extensionId = kChromiumCaptureExtensionId;
    if (args.size() == 2 && args[0] == u"--extension-id") {
        extensionId = args[1];
    } else if (!args.isEmpty()) {
        writeErr(QStringLiteral("usage: quillmote-tool install-capture-host [--extension-id ID]\n"));
        return 2;
    }
    // Anything else would not be the origin of one extension.
    if (!isChromiumExtensionId(extensionId)) {
        writeErr(
            QStringLiteral("quillmote-tool: not an extension ID (32 letters a to p): %1\n").arg(extensionId));
        return 2;
    }
    const QString host = captureHostBesideProgram();
    if (!QFileInfo(host).isExecutable()) {
        writeErr(QStringLiteral("quillmote-tool: %1 is missing\n").arg(host));
        return 1;
    }
    const CaptureHostRegistration done =
        registerCaptureHost(host, userCaptureHostPlaces(), CaptureHostUpdate::Always, extensionId);
    for (const QString& path : done.written)
        writeOut(path + u'\n');
    for (const QString& error : done.errors)
        writeErr(QStringLiteral("quillmote-tool: %1\n").arg(error));
    return done.errors.isEmpty() ? 0 : 1;
}

const ToolCommandRegistration registration{"install-capture-host",
                                           "install-capture-host [--extension-id ID]   let the browsers' Watch "
                                           "with Quillmote extension reach Quillmote",
                                           runInstallCaptureHost};

} // namespace
