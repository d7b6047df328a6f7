#pragma once

#include <QFileDevice>
#include <QString>

// What the program writes is the user's alone: the list of pages a person watches and the pages themselves
// are nobody else's business.
inline constexpr QFileDevice::Permissions kPrivateFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
inline constexpr QFileDevice::Permissions kPrivateFolder =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

// Takes every permission of others and of the group off the folder, and off every file and folder in it
// (links are left alone: what they point to is not ours to change). An owner's execute bit on a file stays.
void makePrivate(const QString& folder);

// The install folder: every file of the program lives here (provider scripts, templates, the selections
// file, the page files). $QUILLMOTE_HOME when set, else the user's data folder + "/Quillmote". It never
// depends on where the program runs from.
QString installFolder();
QString installPath(const QString& fileName);

// The user's configuration folder ($XDG_CONFIG_HOME/Quillmote): settings file and key file.
QString configFolder();

// The per-user runtime folder ($XDG_RUNTIME_DIR/quillmote, mode 0700) for the instance lock and the remote
// command socket; the configuration folder when there is no runtime folder.
QString runtimeFolder();

// Creates a folder (and its parents) when missing; `privateMode` makes the last one 0700.
bool ensureFolder(const QString& path, bool privateMode = false);

// The folder of the files shipped with the program (<prefix>/share/quillmote), found beside the
// executable first so that a build tree works like an installed copy. Empty when there is none.
QString shippedDataFolder();

// Creates the install folder (private, see makePrivate, also when an older copy left it open to others) and
// copies into it every shipped file that is missing there. The user's own files are never overwritten.
// Returns false when the folder cannot be created.
bool provideInstallFolder();
bool provideInstallFolder(const QString& shippedFolder);
