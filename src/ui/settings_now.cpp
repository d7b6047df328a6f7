/*
 * Writes chosen settings to the user's store at once and sets the logon details. writeSettingsNow
 * reports a refused write in a box. keepLogonDetails updates the in-memory Settings first, then
 * writes the three values through writeSettingsNow.
 */
#include "ui/settings_now.h"

#include "common/settings.h"
#include "ui/frm_provider.h"
#include "ui/message_box.h"

bool writeSettingsNow(QWidget* parent, const QList<std::pair<QString, QString>>& values, const QString& what)
{
    SettingsStore& store = userSettingsStore();
    bool stored = true;
    for (const auto& [key, value] : values)
        stored = store.WriteSetting(key, value) && stored;
    // sync runs even after a failed write, so the values the store took are still flushed.
    stored = store.sync() && stored;
    if (!stored) {
        // The user learns that the store refused the values now rather than after a restart.
        MessageBox::show(parent,
                         QStringLiteral("Error: The ") + what + QStringLiteral(" could not be saved to ") +
                             store.path(),
                         QStringLiteral("Error"), MsgIcon::Exclamation);
    }
    return stored;
}

void keepLogonDetails(QWidget* parent, Settings& settings, const LogonDetails& details)
{
    // The in-memory values change before the write, so they are in use for this run even when the
    // store refuses them.
    settings.UserName = details.userName;
    settings.Password = details.password;
    settings.Destination = details.destination;
    writeSettingsNow(parent,
                     {{QStringLiteral("UserName"), settings.UserName},
                      {QStringLiteral("Password"), settings.Password},
                      {QStringLiteral("Destination"), settings.Destination}},
                     QStringLiteral("logon details"));
}
