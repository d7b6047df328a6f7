// quillmote-tool install-capture-host [--extension-id ID]: registers quillmote-capture-host with the user's
// Chromium, Google Chrome and Firefox, so that the "Watch with Quillmote" extension may reach it. Each
// manifest names our extension alone.

#include "tools/tool_command.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>

namespace {

const QString kHostName = QStringLiteral("app.quillmote.capture");
const QString kDescription = QStringLiteral("Hands highlighted text to Quillmote");
// The extension's own: the Chromium ID follows from the public key in extension/manifest.json, the Firefox
// ID is set there too.
const QString kChromiumExtensionId = QStringLiteral("dkialjampgggjdnmboojhpcfpalbddpj");
const QString kFirefoxExtensionId = QStringLiteral("capture@quillmote.app");

bool writeManifest(const QString& folder, const QJsonObject& manifest)
{
    if (!QDir().mkpath(folder)) {
        writeErr(QStringLiteral("quillmote-tool: cannot make %1\n").arg(folder));
        return false;
    }
    QSaveFile file(folder + u'/' + kHostName + QStringLiteral(".json"));
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(manifest).toJson()) < 0 ||
        !file.commit()) {
        writeErr(
            QStringLiteral("quillmote-tool: cannot write %1: %2\n").arg(file.fileName(), file.errorString()));
        return false;
    }
    writeOut(file.fileName() + u'\n');
    return true;
}

int runInstallCaptureHost(const QStringList& args)
{
    QString extensionId = kChromiumExtensionId;
    if (args.size() == 2 && args[0] == u"--extension-id") {
        extensionId = args[1];
    } else if (!args.isEmpty()) {
        writeErr(QStringLiteral("usage: quillmote-tool install-capture-host [--extension-id ID]\n"));
        return 2;
    }
    // A Chromium extension ID is 32 letters a to p; anything else would not be an origin of one extension.
    if (!QRegularExpression(QStringLiteral("^[a-p]{32}$")).match(extensionId).hasMatch()) {
        writeErr(
            QStringLiteral("quillmote-tool: not an extension ID (32 letters a to p): %1\n").arg(extensionId));
        return 2;
    }
    const QString host = QCoreApplication::applicationDirPath() + QStringLiteral("/quillmote-capture-host");
    if (!QFileInfo(host).isExecutable()) {
        writeErr(QStringLiteral("quillmote-tool: %1 is missing\n").arg(host));
        return 1;
    }
    const QJsonObject common{{QStringLiteral("name"), kHostName},
                             {QStringLiteral("description"), kDescription},
                             {QStringLiteral("path"), host},
                             {QStringLiteral("type"), QStringLiteral("stdio")}};
    QJsonObject chromium = common;
    chromium.insert(QStringLiteral("allowed_origins"),
                    QJsonArray{QStringLiteral("chrome-extension://%1/").arg(extensionId)});
    QJsonObject firefox = common;
    firefox.insert(QStringLiteral("allowed_extensions"), QJsonArray{kFirefoxExtensionId});

    const QString home = QDir::homePath();
    const QString config = qEnvironmentVariableIsEmpty("XDG_CONFIG_HOME")
                               ? home + QStringLiteral("/.config")
                               : qEnvironmentVariable("XDG_CONFIG_HOME");
    bool ok = writeManifest(config + QStringLiteral("/chromium/NativeMessagingHosts"), chromium);
    ok = writeManifest(config + QStringLiteral("/google-chrome/NativeMessagingHosts"), chromium) && ok;
    ok = writeManifest(home + QStringLiteral("/.mozilla/native-messaging-hosts"), firefox) && ok;
    return ok ? 0 : 1;
}

const ToolCommandRegistration registration{"install-capture-host",
                                           "install-capture-host [--extension-id ID]   let the browsers' Watch "
                                           "with Quillmote extension reach Quillmote",
                                           runInstallCaptureHost};

} // namespace
