#include "updates/provider_bundle.h"

#include "common/install_paths.h"
#include "common/shell_utils.h"
#include "common/system_text.h"

#include <QByteArrayView>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <QStringDecoder>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kScriptPattern = QStringLiteral("SMS*.txt");
const QString kBackupPattern = QStringLiteral("SMS*.old");
const QString kStateExtracting = QStringLiteral("Extracting:");
const QString kStateClosing = QStringLiteral("Closing:");
const QString kExtractingAll = QStringLiteral("individual providers from providers.txt...");
const QString kFromBundle = QStringLiteral(" from providers.txt...");
const QString kExtractionComplete = QStringLiteral("Extraction complete.");
constexpr QByteArrayView kHeaderStart = "SMS";

// ---- Files and their identity ----

struct FileId
{
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileId&) const = default;
};

// What the path leads to (through links); none when nothing is there.
std::optional<FileId> fileId(const QString& path)
{
    struct stat info = {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return FileId{info.st_dev, info.st_ino};
}

// Something stands under the path, a dangling link included.
bool nameTaken(const QString& path)
{
    struct stat info = {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

bool allDigits(const char* text)
{
    if (!*text)
        return false;
    for (; *text; ++text) {
        if (*text < '0' || *text > '9')
            return false;
    }
    return true;
}

// Whether one of `files` is open in any process but this one. One walk over /proc, whatever the number of
// files; a process whose open files cannot be listed (another user's) holds none of them.
bool openElsewhere(const std::vector<FileId>& files)
{
    if (files.empty())
        return false;
    DIR* processes = ::opendir("/proc");
    if (!processes)
        return false;
    const std::string self = std::to_string(::getpid());
    bool found = false;
    while (!found) {
        const dirent* process = ::readdir(processes);
        if (!process)
            break;
        if (!allDigits(process->d_name) || self == process->d_name)
            continue;
        const std::string fdFolder = std::string("/proc/") + process->d_name + "/fd";
        const int folderFd = ::open(fdFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folderFd < 0)
            continue;
        DIR* descriptors = ::fdopendir(folderFd);
        if (!descriptors) {
            ::close(folderFd);
            continue;
        }
        while (const dirent* descriptor = ::readdir(descriptors)) {
            if (descriptor->d_name[0] == '.')
                continue;
            // stat through the descriptor's link reaches the open file itself, even when it has been
            // renamed since, and without opening it.
            struct stat info = {};
            if (::fstatat(folderFd, descriptor->d_name, &info, 0) != 0)
                continue;
            if (std::find(files.begin(), files.end(), FileId{info.st_dev, info.st_ino}) != files.end()) {
                found = true;
                break;
            }
        }
        ::closedir(descriptors); // closes folderFd too
    }
    ::closedir(processes);
    return found;
}

// ---- Renames that never lose a file ----

// Renames only when nothing stands under `to`: the kernel checks, so there is no moment in which another
// file could be replaced. File systems that cannot check that way get the check just before the rename.
bool renameNoReplace(const QString& from, const QString& to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    if (nameTaken(to)) {
        errno = EEXIST;
        return false;
    }
    return ::rename(source.constData(), target.constData()) == 0;
}

// Moves the file `name` of `folder` into the leftovers folder, under its own name or, when that is taken
// there too, its name followed by "." and the first free number.
bool moveAside(const QDir& folder, const QString& name)
{
    const QString leftovers = folder.filePath(QString::fromUtf16(kLeftoversFolderName));
    if (!ensureFolder(leftovers, true))
        return false;
    const QDir aside(leftovers);
    const QString from = folder.filePath(name);
    for (int number = 0; number < 100000; ++number) {
        const QString candidate = number == 0 ? name : name + u'.' + QString::number(number);
        if (renameNoReplace(from, aside.filePath(candidate)))
            return true;
        if (errno != EEXIST && errno != ENOTEMPTY)
            return false;
    }
    return false;
}

// Renames `from` to `to` in `folder`. A file already under `to` is moved aside first; when that fails the
// rename is not made, so both files stay where they are.
void renameKeepingBoth(const QDir& folder, const QString& from, const QString& to)
{
    if (nameTaken(folder.filePath(to)) && !moveAside(folder, to))
        return;
    renameNoReplace(folder.filePath(from), folder.filePath(to));
}

QString withExtension(const QString& name, QStringView extension)
{
    return name.chopped(3) + extension;
}

void removeAll(const QDir& folder, const QStringList& names)
{
    for (const QString& name : names)
        QFile::remove(folder.filePath(name));
}

// ---- The bundle's lines ----

// How many bytes the character at `position` takes: one in a bundle of single-byte text, the whole
// sequence in a bundle that is UTF-8 throughout.
qsizetype characterLength(QByteArrayView bytes, qsizetype position, bool utf8)
{
    if (!utf8)
        return 1;
    const auto lead = static_cast<unsigned char>(bytes[position]);
    const qsizetype length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    return std::min(length, bytes.size() - position);
}

// The bundle read line by line as a script is read: a CR ends a line and the one character after it is
// dropped; a lone LF is part of the line; the end of the bundle ends the last line, and no empty line
// follows it.
QList<QByteArrayView> bundleLines(QByteArrayView bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    (void)utf8.decode(bytes);
    const bool isUtf8 = !utf8.hasError();

    QList<QByteArrayView> lines;
    qsizetype position = 0;
    while (position < bytes.size()) {
        const qsizetype cr = bytes.indexOf('\r', position);
        if (cr < 0) {
            lines.append(bytes.sliced(position));
            break;
        }
        lines.append(bytes.sliced(position, cr - position));
        position = cr + 1;
        if (position < bytes.size())
            position += characterLength(bytes, position, isUtf8);
    }
    return lines;
}

bool isHeader(QByteArrayView line)
{
    return line.startsWith(kHeaderStart);
}

// A name that stands for one file of the folder. Control characters (a lone LF among them, which a bundle
// with LF line ends puts into its header) are refused too: a name that spans lines breaks every listing of
// the folder.
bool isPlainFileName(const QString& name)
{
    return std::none_of(name.begin(), name.end(), [](QChar c) {
        return c == u'\\' || c == u'/' || c == u':' || c.unicode() < 0x20 || c.unicode() == 0x7F;
    });
}

// The file system says at commit, not at open, that a name is too long for it: asked beforehand.
bool fitsFolder(const QDir& folder, const QString& name)
{
    const long longest = ::pathconf(QFile::encodeName(folder.path()).constData(), _PC_NAME_MAX);
    return QFile::encodeName(name).size() <= (longest > 0 ? longest : NAME_MAX);
}

// The script being written: saved whole when its section ends.
struct Script
{
    QString name;
    std::unique_ptr<QSaveFile> file;
};

class BundleSplit
{
public:
    BundleSplit(const QString& bundlePath, const QString& folder, ExtractionProgress* progress)
        : m_bundle(fileId(bundlePath)), m_folder(folder), m_progress(progress)
    {}

    QStringList split(const QList<QByteArrayView>& lines, QString* error)
    {
        const auto headers = std::count_if(lines.begin(), lines.end(), isHeader);
        if (headers > 0)
            showMaximum(int(std::min<qsizetype>(headers, INT_MAX)));
        showValue(0);
        int value = 0;
        for (const QByteArrayView line : lines) {
            if (isHeader(line)) {
                finish();
                const QString name = decodeSystemText(line.toByteArray());
                start(name);
                showLabels(kStateExtracting, name + kFromBundle);
                showValue(++value);
            } else if (m_current.file) {
                m_current.file->write(line.data(), line.size());
                m_current.file->write("\r\n", 2);
            }
        }
        showLabels(kStateClosing, m_fileLabel);
        finish();
        showLabels(kStateClosing, kExtractionComplete);
        if (error && !m_failures.isEmpty())
            *error = m_failures.join(QStringLiteral("; "));
        return m_written;
    }

    void showLabels(const QString& state, const QString& file)
    {
        m_fileLabel = file;
        if (m_progress)
            m_progress->extractionLabels(state, file);
    }

private:
    void showMaximum(int maximum)
    {
        if (m_progress)
            m_progress->extractionMaximum(maximum);
    }

    void showValue(int value)
    {
        if (m_progress)
            m_progress->extractionValue(value);
    }

    // A script of this split already stands under the name: by its spelling, or, on a file system that
    // folds letter case, by being the same file.
    bool alreadyWritten(const QString& name, const QString& path) const
    {
        if (m_writtenNames.contains(name))
            return true;
        const std::optional<FileId> id = fileId(path);
        return id && std::find(m_writtenIds.begin(), m_writtenIds.end(), *id) != m_writtenIds.end();
    }

    void start(const QString& name)
    {
        if (!isPlainFileName(name) || !fitsFolder(m_folder, name))
            return;
        const QString path = m_folder.filePath(name);
        if (alreadyWritten(name, path) || (m_bundle && fileId(path) == m_bundle))
            return;
        // A folder (or anything else that is no file) under the name is not replaced by a script.
        const QFileInfo existing(path);
        if (existing.exists() && !existing.isFile())
            return;
        auto file = std::make_unique<QSaveFile>(path);
        if (!file->open(QIODevice::WriteOnly)) {
            m_failures.append(name + QStringLiteral(": ") + file->errorString());
            return;
        }
        file->setPermissions(kPrivateFile);
        m_current = Script{name, std::move(file)};
    }

    void finish()
    {
        if (!m_current.file)
            return;
        if (m_current.file->commit()) {
            m_written.append(m_current.name);
            m_writtenNames.insert(m_current.name);
            if (const std::optional<FileId> id = fileId(m_current.file->fileName()))
                m_writtenIds.push_back(*id);
        } else {
            m_failures.append(m_current.name + QStringLiteral(": ") + m_current.file->errorString());
        }
        m_current = Script{};
    }

    std::optional<FileId> m_bundle;
    QDir m_folder;
    ExtractionProgress* m_progress;
    QString m_fileLabel;
    Script m_current;
    QStringList m_written;
    QSet<QString> m_writtenNames;
    std::vector<FileId> m_writtenIds;
    QStringList m_failures;
};

} // namespace

bool CanOpenFile(const QString& path)
{
    const QString trimmed = trimmedPath(path);
    if (trimmed.isEmpty())
        return false;
    // Without blocking on a pipe, and a folder is no file.
    const int fd = ::open(QFile::encodeName(trimmed).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info = {};
    const bool isFile = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    ::close(fd);
    return isFile;
}

bool IsFileLocked(const QString& path)
{
    const std::optional<FileId> id = fileId(path);
    return id && openElsewhere({*id});
}

QStringList matchingFiles(const QString& folder, const QString& pattern)
{
    // QDir matches name filters without regard to letter case unless told otherwise.
    QStringList files = QDir(folder).entryList({pattern}, QDir::Files);
    std::sort(files.begin(), files.end());
    return files;
}

bool ProviderScriptsInUse(const QString& folder)
{
    const QDir dir(folder);
    std::vector<FileId> scripts;
    for (const QString& name : matchingFiles(folder, kScriptPattern)) {
        if (const std::optional<FileId> id = fileId(dir.filePath(name)))
            scripts.push_back(*id);
    }
    return openElsewhere(scripts);
}

void BackupProviderScripts(const QString& folder)
{
    const QDir dir(folder);
    for (const QString& name : matchingFiles(folder, kScriptPattern)) {
        if (CanOpenFile(dir.filePath(name)))
            renameKeepingBoth(dir, name, withExtension(name, u"old"));
    }
}

void DiscardProviderBackups(const QString& folder)
{
    const QDir dir(folder);
    const QStringList backups = matchingFiles(folder, kBackupPattern);
    if (!backups.isEmpty() && CanOpenFile(dir.filePath(backups.first())))
        removeAll(dir, backups);
}

void RestoreProviderScripts(const QString& folder)
{
    const QDir dir(folder);
    const QStringList scripts = matchingFiles(folder, kScriptPattern);
    if (!scripts.isEmpty() && CanOpenFile(dir.filePath(scripts.first())))
        removeAll(dir, scripts);
    for (const QString& name : matchingFiles(folder, kBackupPattern)) {
        if (CanOpenFile(dir.filePath(name)))
            renameKeepingBoth(dir, name, withExtension(name, u"txt"));
    }
}

void BackupTemplates(const QString& folder)
{
    const QDir dir(folder);
    const QString templates = QString::fromUtf16(kTemplatesName);
    if (CanOpenFile(dir.filePath(templates)))
        renameKeepingBoth(dir, templates, QString::fromUtf16(kTemplatesBackupName));
}

void DiscardTemplatesBackup(const QString& folder)
{
    const QString backup = QDir(folder).filePath(QString::fromUtf16(kTemplatesBackupName));
    if (CanOpenFile(backup))
        QFile::remove(backup);
}

void RestoreTemplates(const QString& folder, int settleMs)
{
    const QDir dir(folder);
    const QString templates = QString::fromUtf16(kTemplatesName);
    const QString backup = QString::fromUtf16(kTemplatesBackupName);
    if (CanOpenFile(dir.filePath(templates))) {
        QFile::remove(dir.filePath(templates));
        // Gives whoever had the new file open time to let go before the old one comes back under its name.
        if (settleMs > 0)
            QThread::msleep(ulong(settleMs));
    }
    if (CanOpenFile(dir.filePath(backup)))
        renameKeepingBoth(dir, backup, templates);
}

QStringList splitProviderBundle(const QString& bundlePath, const QString& folder, ExtractionProgress* progress,
                                QString* error)
{
    BundleSplit split(bundlePath, folder, progress);
    split.showLabels(kStateExtracting, kExtractingAll);
    if (!QFileInfo(folder).isDir()) {
        if (error)
            *error = folder + QStringLiteral(": no such folder");
        return {};
    }
    QFile bundle(bundlePath);
    if (!bundle.open(QIODevice::ReadOnly)) {
        if (error)
            *error = bundlePath + QStringLiteral(": ") + bundle.errorString();
        return {};
    }
    // Read once: both passes see the same bytes, even when the bundle is replaced meanwhile.
    const QByteArray bytes = bundle.readAll();
    if (bundle.error() != QFileDevice::NoError) {
        if (error)
            *error = bundlePath + QStringLiteral(": ") + bundle.errorString();
        return {};
    }
    return split.split(bundleLines(bytes), error);
}

QStringList ExtractProviderScripts(const QString& folder, ExtractionProgress* progress, QString* error)
{
    return splitProviderBundle(QDir(folder).filePath(QString::fromUtf16(kProviderBundleName)), folder, progress,
                               error);
}

QStringList ExtractProviderScripts(const QString& folder, ExtractionProgress* progress)
{
    return ExtractProviderScripts(folder, progress, nullptr);
}
