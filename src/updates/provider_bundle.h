#pragma once

#include <QString>
#include <QStringList>

// The file rules of provider and template updates: the provider scripts ("SMS*.txt") and the templates file
// are never changed in place by an update. Before it they are set aside under backup names, which are thrown
// away when the update succeeds and put back when it fails or is cancelled. Provider scripts arrive as one
// bundle, "providers.txt", split here into one file per script. Every operation takes the folder it works
// in (the install folder in the program).

inline constexpr char16_t kProviderBundleName[] = u"providers.txt";
inline constexpr char16_t kTemplatesName[] = u"QuillmoteTemplates.txt";
inline constexpr char16_t kTemplatesBackupName[] = u"QuillmoteTemplates.old";
// Where a rename puts a file that stands under the name it needs (for example a backup left by an update
// that was interrupted): a subfolder of the folder worked in. Nothing is ever renamed over another file.
inline constexpr char16_t kLeftoversFolderName[] = u"Update leftovers";

// The existence test of every rule below: the path (quotes trimmed, one trailing "/" dropped) opens for
// reading. A file that is there but cannot be read counts as absent.
bool CanOpenFile(const QString& path);

// Another process has the file open, in whatever mode (found through /proc/*/fd). A missing file, or one
// whose users cannot be inspected, is not locked.
bool IsFileLocked(const QString& path);

// The files of `folder` whose names match `pattern` ("SMS*.txt"), letter case ignored, sorted by name.
QStringList matchingFiles(const QString& folder, const QString& pattern);

// Some "SMS*.txt" file of the folder is open in another process.
bool ProviderScriptsInUse(const QString& folder);

void BackupProviderScripts(const QString& folder);
void DiscardProviderBackups(const QString& folder);
void RestoreProviderScripts(const QString& folder);
void BackupTemplates(const QString& folder);
void DiscardTemplatesBackup(const QString& folder);
// Waits `settleMs` between removing the new templates file and putting the backup back.
void RestoreTemplates(const QString& folder, int settleMs = 2000);

// What the split shows while it works (the update download dialog).
class ExtractionProgress
{
public:
    virtual ~ExtractionProgress() = default;
    // The dialog's state label ("Extracting:", "Closing:") and file label.
    virtual void extractionLabels(const QString& state, const QString& file) = 0;
    // The progress bar: its maximum is set once with the number of sections, then the value moves.
    virtual void extractionMaximum(int sections) = 0;
    virtual void extractionValue(int value) = 0;
};

// Splits the folder's "providers.txt" into one script per section. Returns the names of the files written,
// in the order they were written. `progress` may be null.
QStringList ExtractProviderScripts(const QString& folder, ExtractionProgress* progress = nullptr);
// The same, telling what went wrong: `error` is set when the bundle cannot be read or the folder is missing
// (nothing is written, and the progress never shows "Extraction complete.") or when a script could not be
// saved (the others are).
QStringList ExtractProviderScripts(const QString& folder, ExtractionProgress* progress, QString* error);

// The split of any bundle into `folder`, as above. The bundle's bytes are copied unchanged. A line whose
// first three bytes are "SMS" is a header naming the next script; a header that is no plain file name of
// the folder ("\", "/", ":" or a control character in it, or a name the folder refuses), names the bundle
// itself, or names a script already written by this split, names no file: its lines are dropped, as are lines
// before the first header. Each script is saved whole (replacing any file of that name) once its section has
// ended, readable by its owner only.
QStringList splitProviderBundle(const QString& bundlePath, const QString& folder, ExtractionProgress* progress,
                                QString* error = nullptr);
