#include "ui/provider_menu.h"

#include "common/install_paths.h"
#include "common/settings.h"
#include "core/texting_service.h"
#include "forwarding/provider_scripts.h"
#include "ui/frm_provider.h"
#include "ui/message_box.h"
#include "ui/settings_now.h"

#include <QAction>
#include <QMenu>

ProviderMenu::ProviderMenu(QMenu& menu, TextingService& service, QWidget* window)
    : QObject(window), m_menu(menu), m_service(service), m_window(window)
{
    // Entry 0 always exists; it stays out of sight until a provider script gives it a caption.
    addEntry(0)->setVisible(false);
}

QAction* ProviderMenu::addEntry(int index)
{
    QAction* entry = m_menu.addAction(QString());
    entry->setObjectName(QStringLiteral("ddmSub"));
    entry->setCheckable(true);
    connect(entry, &QAction::triggered, this, [this, index] { ddmSub_Click(index); });
    m_entries.append(entry);
    return entry;
}

bool ProviderMenu::LoadProviders()
{
    const QStringList names = providerEntryNames(installFolder());
    if (names.isEmpty())
        return false;
    for (qsizetype n = 0; n < names.size(); ++n) {
        if (n == m_entries.size())
            addEntry(int(n));
        m_entries[n]->setText(names[n]);
        m_entries[n]->setVisible(true);
    }
    applyProviderChecks();
    return true;
}

void ProviderMenu::applyProviderChecks()
{
    for (QAction* entry : std::as_const(m_entries))
        entry->setChecked(entry->isVisible() &&
                          ProviderScriptPath(entry->text()) == m_service.settings().Provider);
}

void ProviderMenu::ddmSub_Click(int index)
{
    m_service.pauseTick();
    QAction* clicked = m_entries.value(index);
    if (!clicked)
        return;
    const QString path = ProviderScriptPath(clicked->text());
    Settings& settings = m_service.settings();
    frmProvider dialog(LogonDetails{settings.UserName, settings.Password, settings.Destination}, m_window);
    // A script that is gone has no header either.
    const std::optional<ScriptHeader> header = ReadScriptHeader(path);
    if (header && header->present)
        dialog.setLinks(header->startAddress, path);
    else
        MessageBox::show(m_window, QString::fromUtf16(kHeaderMissingMessage), QStringLiteral("Warning"),
                         MsgIcon::Exclamation);
    // The confirmed details are kept before the window is active again.
    const bool accepted = dialog.exec() == QDialog::Accepted;
    if (accepted)
        keepLogonDetails(m_window, settings, dialog.chosen());
    emit dialogClosed();
    if (accepted) {
        settings.Provider = path;
        // The one clicked, and only it, carries the tick.
        for (QAction* entry : std::as_const(m_entries))
            entry->setChecked(entry == clicked);
    } else {
        // A checkable entry ticks itself when clicked; a cancelled choice leaves the ticks as they were.
        applyProviderChecks();
    }
    m_service.restartTick();
}
