#include "platform/browser_frame.h"

#include <QStringList>

namespace platform {
namespace {

// Names that browsers put into WM_CLASS. Channels and packagings add a suffix after a dash
// ("google-chrome-beta", "chromium-browser", "firefox-esr"), so a family name matches with any of those too.
const QStringList& browserFamilies()
{
    static const QStringList families = {
        QStringLiteral("chromium"),       QStringLiteral("google-chrome"),
        QStringLiteral("chrome"),         QStringLiteral("brave"),
        QStringLiteral("microsoft-edge"), QStringLiteral("vivaldi"),
        QStringLiteral("opera"),          QStringLiteral("firefox"),
        QStringLiteral("navigator"),      QStringLiteral("librewolf"),
        QStringLiteral("waterfox"),       QStringLiteral("firefoxdeveloperedition"),
    };
    return families;
}

bool namesBrowser(const QString& name)
{
    QString base = name.trimmed().toLower();
    // Chromium started with its own profile folder calls itself "chromium (FOLDER)".
    const qsizetype profile = base.indexOf(QLatin1String(" ("));
    if (profile >= 0 && base.endsWith(QLatin1Char(')')))
        base.truncate(profile);
    if (base.isEmpty())
        return false;
    for (const QString& family : browserFamilies()) {
        if (base == family || (base.startsWith(family) && base.at(family.size()) == QLatin1Char('-')))
            return true;
    }
    return false;
}

} // namespace

bool isBrowserWindowClass(const QString& instance, const QString& className)
{
    return namesBrowser(instance) || namesBrowser(className);
}

} // namespace platform
