/*
 * Works out the program's folders and keeps them private. The install folder comes from
 * QUILLMOTE_HOME or the generic data location. The runtime folder falls back to the configuration
 * folder when XDG_RUNTIME_DIR is unset or not a folder. provideInstallFolder makes the install
 * folder 0700, copies in the shipped files missing there, and then runs makePrivate over the whole
 * tree.
 */
#include "common/install_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

QString installFolder()
{
    const QString home = qEnvironmentVariable("QUILLMOTE_HOME");
    // cleanPath drops trailing and doubled slashes, so installPath joins with a single slash:
    // "/x/q/" becomes "/x/q".
    if (!home.isEmpty())
        return QDir::cleanPath(home);
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Quillmote");
}

QString installPath(const QString& fileName)
{
    return installFolder() + u'/' + fileName;
}

QString configFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Quillmote");
}

QString runtimeFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // A value that names no existing folder is ignored, not created.
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir())
        return runtime + QStringLiteral("/quillmote");
    return configFolder();
}

void makePrivate(const QString& folder)
{
    const QFileInfo root(folder);
    // A root that is missing, or is a link, is left untouched, so nothing a link points to gets
    // its permissions changed.
    if (!root.isDir() || root.isSymLink())
        return;
    QFile::setPermissions(folder, kPrivateFolder);
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo entry(it.next());
        if (entry.isSymLink())
            continue;
        if (entry.isDir()) {
            QFile::setPermissions(entry.filePath(), kPrivateFolder);
        } else if (entry.isFile()) {
            // Only the owner's execute bit survives: a 0755 script becomes 0700, and a 0644 file
            // becomes 0600.
            const QFileDevice::Permissions keep = entry.permissions() & QFileDevice::ExeOwner;
            QFile::setPermissions(entry.filePath(), kPrivateFile | keep);
        }
    }
}

bool ensureFolder(const QString& path, bool privateMode)
{
    QDir dir(path);
    // mkpath also makes missing parents; in private mode only the last folder gets 0700.
    if (!dir.exists() && !QDir().mkpath(path))
        return false;
    if (privateMode)
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return true;
}

QString shippedDataFolder()
{
    QStringList candidates;
    if (QCoreApplication::instance())
        candidates << QCoreApplication::applicationDirPath() + QStringLiteral("/../share/quillmote");
    candidates << QStringLiteral(QUILLMOTE_SHARE_DIR);
    for (const QString& candidate : candidates) {
        if (QFileInfo(candidate).isDir())
            return QDir::cleanPath(candidate);
    }
    return {};
}

bool provideInstallFolder()
{
    return provideInstallFolder(shippedDataFolder());
}

bool provideInstallFolder(const QString& source)
{
    const QString target = installFolder();
    if (!ensureFolder(target, true))
        return false;
    if (source.isEmpty()) {
        makePrivate(target);
        return true;
    }
    QDirIterator it(source, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString from = it.next();
        const QString relative = QDir(source).relativeFilePath(from);
        const QString to = target + u'/' + relative;
        // An existing file is never replaced, so the user's edits to a shipped file survive each
        // start.
        if (QFileInfo::exists(to))
            continue;
        // A missing sub-folder is made first, with default permissions that makePrivate tightens
        // at the end.
        ensureFolder(QFileInfo(to).absolutePath());
        QFile::copy(from, to);
        // Shipped files arrive read-only from a package; the user's copy is theirs to change.
        QFile::setPermissions(to, QFile::permissions(to) | QFileDevice::WriteOwner);
    }
    makePrivate(target);
    return true;
}
