// quillmote-tool retrieve URL ANCHOR: the settings dialog's test retrieval from the command line.

#include "common/clock.h"
#include "common/settings.h"
#include "retrieval/retrieve.h"
#include "tools/tool_command.h"

#include <QTemporaryDir>

namespace {

// Only the retrieved text goes to standard output, so it can be piped or compared; the address,
// the time taken and any failure go to standard error.
int runRetrieve(const QStringList& args)
{
    if (args.size() != 2) {
        writeErr(QStringLiteral("usage: quillmote-tool retrieve URL ANCHOR\n"));
        return 2;
    }
    // The folder and both working files inside it are removed when it goes out of scope on return.
    QTemporaryDir folder;
    if (!folder.isValid()) {
        writeErr(QStringLiteral("quillmote-tool: cannot make a temporary folder\n"));
        return 1;
    }
    // The user's credentials for a server that asks, as the program would give them.
    const Settings settings = LoadUserSettings(systemClock());
    RetrieveOptions options = defaultRetrieveOptions(settings);
    // The downloaded and stripped copies are written into the temporary folder rather than beside
    // the program.
    options.downloadedFile = folder.filePath(QStringLiteral("HTMLDownloaded.txt"));
    options.strippedFile = folder.filePath(QStringLiteral("HTMLStripped.txt"));
    DetachedRetrieveHost host;
    const TestRetrievalResult result = testRetrieval(args[0], args[1], host, options);
    writeOut(result.text);
    writeErr(QStringLiteral("Page Address: ") + args[0] + u'\n');
    writeErr(QStringLiteral("Time Taken: ") + QString::number(result.seconds) + QStringLiteral(" Seconds\n"));
    if (!result.retrieved)
        writeErr(QStringLiteral("Failure: ") + result.failure + u'\n');
    // Exit code 1 means the retrieval failed, and 2 is kept for bad usage.
    return result.retrieved ? 0 : 1;
}

const ToolCommandRegistration registration{
    "retrieve", "retrieve URL ANCHOR   the test retrieval: what would be sent, and the time taken",
    runRetrieve};

} // namespace
