// quillmote-tool play SCRIPT: the actions a provider script would play into the browser, without a browser.

#include "forwarding/provider_scripts.h"
#include "tools/tool_command.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

QJsonArray action(ScriptCommand command)
{
    switch (command) {
    case ScriptCommand::UserName:
        return {QStringLiteral("type"), QStringLiteral("UserName")};
    case ScriptCommand::Password:
        return {QStringLiteral("type"), QStringLiteral("Password")};
    case ScriptCommand::Destination:
        return {QStringLiteral("type"), QStringLiteral("Destination")};
    case ScriptCommand::Message:
        return {QStringLiteral("type"), QStringLiteral("Message")};
    case ScriptCommand::Tab:
        return {QStringLiteral("key"), QStringLiteral("Tab")};
    case ScriptCommand::Return:
        return {QStringLiteral("return")};
    case ScriptCommand::Submit:
        return {QStringLiteral("submit")};
    case ScriptCommand::Pause:
        return {QStringLiteral("pause")};
    case ScriptCommand::None:
        break;
    }
    return {};
}

// Prints [["navigate", start address], ["type", "UserName"], ["key", "Tab"], ["return"], ["submit"],
// ["pause"], ...] in the order they would be played; lines that play nothing are left out.
int runPlay(const QStringList& args)
{
    if (args.size() != 1) {
        writeErr(QStringLiteral("usage: quillmote-tool play SCRIPT\n"));
        return 2;
    }
    QString error;
    const std::optional<QString> text = readScriptText(args.first(), &error);
    if (!text) {
        writeErr(QStringLiteral("quillmote-tool play: ") + args.first() + QStringLiteral(": ") + error + u'\n');
        return 1;
    }
    ScriptPlayback playback(*text);
    QJsonArray actions{QJsonArray{QStringLiteral("navigate"), playback.startAddress()}};
    while (playback.hasMore()) {
        const ScriptCommand command = playback.next();
        if (command != ScriptCommand::None)
            actions.append(action(command));
    }
    writeOut(QJsonDocument(actions).toJson(QJsonDocument::Compact) + '\n');
    return 0;
}

const ToolCommandRegistration registration{
    "play",
    "play SCRIPT  the actions a provider script would play: [[\"navigate\", address], [\"type\", ...], ...]",
    runPlay};

} // namespace
