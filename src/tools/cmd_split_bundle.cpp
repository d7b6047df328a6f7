// quillmote-tool split-bundle BUNDLE DIR: splits a provider bundle into its scripts in DIR (created when
// missing), as a provider update does in the install folder, and prints the names of the files written, one
// a line.

#include "common/install_paths.h"
#include "tools/tool_command.h"
#include "updates/provider_bundle.h"

#include <QFile>
#include <QFileInfo>

namespace {

const QString kUsage =
    QStringLiteral("usage: quillmote-tool split-bundle BUNDLE DIR  (DIR is created when missing)\n");

int runSplitBundle(const QStringList& args)
{
    if (args.size() != 2) {
        writeErr(kUsage);
        return 2;
    }
    const QString& bundlePath = args[0];
    const QString& folder = args[1];
    // Asked before DIR is made, so that a mistyped bundle leaves nothing behind.
    QFile bundle(bundlePath);
    if (!bundle.open(QIODevice::ReadOnly)) {
        writeErr(QStringLiteral("quillmote-tool split-bundle: cannot read %1: %2\n")
                     .arg(bundlePath, bundle.errorString()));
        return 1;
    }
    bundle.close();
    if (!ensureFolder(folder) || !QFileInfo(folder).isDir()) {
        writeErr(QStringLiteral("quillmote-tool split-bundle: cannot make the folder %1\n").arg(folder));
        return 1;
    }
    QString error;
    const QStringList written = splitProviderBundle(bundlePath, folder, nullptr, &error);
    for (const QString& name : written)
        writeOut(name + u'\n');
    if (!error.isEmpty()) {
        writeErr(QStringLiteral("quillmote-tool split-bundle: %1\n").arg(error));
        return 1;
    }
    return 0;
}

const ToolCommandRegistration registration{
    "split-bundle",
    "split-bundle BUNDLE DIR  splits a provider bundle into its scripts in DIR (made when missing)",
    runSplitBundle};

} // namespace
