#include "remote/capture_host_registration.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSaveFile>

namespace {

const QString kDescription = QStringLiteral("Hands highlighted text to Quillmote");

QString manifestPath(const CaptureHostPlace& place)
{
    return place.manifestFolder + u'/' + kCaptureHostName + QStringLiteral(".json");
}

// The host an existing manifest names, when that host is still an executable file.
bool namesLiveHost(const QString& manifest)
{
    QFile file(manifest);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QJsonDocument document = QJsonDocument::fromJson(file.read(64 * 1024));
    const QString host = document.object().value(QStringLiteral("path")).toString();
    if (host.isEmpty())
        return false;
    const QFileInfo info(host);
    return info.isAbsolute() && info.isFile() && info.isExecutable();
}

} // namespace

QString captureHostBesideProgram()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/quillmote-capture-host");
}

QList<CaptureHostPlace> captureHostPlaces(const QString& home, const QString& configHome)
{
    return {
        {configHome + QStringLiteral("/chromium"),
         configHome + QStringLiteral("/chromium/NativeMessagingHosts"), false},
        {configHome + QStringLiteral("/google-chrome"),
         configHome + QStringLiteral("/google-chrome/NativeMessagingHosts"), false},
        {home + QStringLiteral("/.mozilla"), home + QStringLiteral("/.mozilla/native-messaging-hosts"), true},
    };
}

QList<CaptureHostPlace> userCaptureHostPlaces()
{
    const QString home = QDir::homePath();
    const QString config = qEnvironmentVariableIsEmpty("XDG_CONFIG_HOME")
                               ? home + QStringLiteral("/.config")
                               : qEnvironmentVariable("XDG_CONFIG_HOME");
    return captureHostPlaces(home, config);
}

QJsonObject captureHostManifest(const QString& hostPath, const CaptureHostPlace& place,
                                const QString& chromiumExtensionId)
{
    QJsonObject manifest{{QStringLiteral("name"), kCaptureHostName},
                         {QStringLiteral("description"), kDescription},
                         {QStringLiteral("path"), hostPath},
                         {QStringLiteral("type"), QStringLiteral("stdio")}};
    if (place.firefox)
        manifest.insert(QStringLiteral("allowed_extensions"), QJsonArray{kFirefoxCaptureExtensionId});
    else
        manifest.insert(QStringLiteral("allowed_origins"),
                        QJsonArray{QStringLiteral("chrome-extension://%1/").arg(chromiumExtensionId)});
    return manifest;
}

bool isChromiumExtensionId(const QString& id)
{
    static const QRegularExpression pattern(QStringLiteral("^[a-p]{32}$"));
    return pattern.match(id).hasMatch();
}

CaptureHostRegistration registerCaptureHost(const QString& hostPath, const QList<CaptureHostPlace>& places,
                                            CaptureHostUpdate update, const QString& chromiumExtensionId)
{
    CaptureHostRegistration result;
    for (const CaptureHostPlace& place : places) {
        const QString path = manifestPath(place);
        if (update == CaptureHostUpdate::WhereMissing &&
            (!QFileInfo(place.browserFolder).isDir() || namesLiveHost(path)))
            continue;
        if (!QDir().mkpath(place.manifestFolder)) {
            result.errors.append(QStringLiteral("cannot make %1").arg(place.manifestFolder));
            continue;
        }
        QSaveFile file(path);
        const QByteArray bytes =
            QJsonDocument(captureHostManifest(hostPath, place, chromiumExtensionId)).toJson();
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
            result.errors.append(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
            continue;
        }
        result.written.append(path);
    }
    return result;
}
