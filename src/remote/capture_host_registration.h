#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

// Where the browsers look for our capture host, and the manifests that let the "Watch with Quillmote"
// extension (and no other) start it. Chromium-family browsers name the extension by its origin, Firefox by
// its ID.

inline const QString kCaptureHostName = QStringLiteral("app.quillmote.capture");
// The Chromium ID follows from the public key in extension/manifest.json; the Firefox ID is set there too.
inline const QString kChromiumCaptureExtensionId = QStringLiteral("dkialjampgggjdnmboojhpcfpalbddpj");
inline const QString kFirefoxCaptureExtensionId = QStringLiteral("capture@quillmote.app");

struct CaptureHostPlace
{
    // The browser's own folder for this user (~/.config/chromium, ~/.mozilla, ...): it is there once the
    // browser has run.
    QString browserFolder;
    // The folder its host manifests go into.
    QString manifestFolder;
    bool firefox = false;
};

// The capture host beside the running program (it is installed, and built, into the same folder).
QString captureHostBesideProgram();

// Chromium, Google Chrome and Firefox for the user whose home folder is `home` and whose configuration
// folder is `configHome` (XDG_CONFIG_HOME, or ~/.config).
QList<CaptureHostPlace> captureHostPlaces(const QString& home, const QString& configHome);
// The places of the user running the program.
QList<CaptureHostPlace> userCaptureHostPlaces();

QJsonObject captureHostManifest(const QString& hostPath, const CaptureHostPlace& place,
                                const QString& chromiumExtensionId = kChromiumCaptureExtensionId);

// A Chromium extension ID: 32 letters a to p.
bool isChromiumExtensionId(const QString& id);

struct CaptureHostRegistration
{
    QStringList written;
    // One line for each manifest that could not be written.
    QStringList errors;
};

enum class CaptureHostUpdate {
    // Write every manifest (the folders are made).
    Always,
    // Only for browsers the user has run, and only where no manifest names a host that is still there:
    // a manifest that another build or install of ours, or the user, put in place is kept.
    WhereMissing,
};

// Writes the host manifests for `hostPath` (an absolute path to the executable), each atomically.
CaptureHostRegistration registerCaptureHost(const QString& hostPath, const QList<CaptureHostPlace>& places,
                                            CaptureHostUpdate update,
                                            const QString& chromiumExtensionId = kChromiumCaptureExtensionId);
