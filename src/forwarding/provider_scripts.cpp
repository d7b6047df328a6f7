#include "forwarding/provider_scripts.h"

#include "common/install_paths.h"
#include "common/system_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

const QString kHeader = QStringLiteral("[Provider]");
constexpr qsizetype kPrefixLength = 3;  // "SMS"
constexpr qsizetype kSuffixLength = 17; // " Logon Script.txt"

// The files of a folder whose names match "SMS*.txt", sorted by name.
QStringList scriptFiles(const QString& folder)
{
    // QDir matches name filters without regard to case unless told otherwise.
    QStringList files = QDir(folder).entryList({QStringLiteral("SMS*.txt")}, QDir::Files);
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace

QString ReadScriptLine(QStringView text, qsizetype& position)
{
    const qsizetype start = position;
    const qsizetype cr = text.indexOf(u'\r', start);
    if (cr < 0) {
        position = text.size();
        return text.mid(start).toString();
    }
    // The character after the CR is dropped whatever it is. A surrogate pair is one character.
    qsizetype after = cr + 1;
    if (after < text.size())
        after += (text[after].isHighSurrogate() && after + 1 < text.size() && text[after + 1].isLowSurrogate())
                     ? 2
                     : 1;
    position = after;
    return text.mid(start, cr - start).toString();
}

std::optional<QString> readScriptText(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error = file.errorString();
        return std::nullopt;
    }
    return decodeSystemText(bytes);
}

std::optional<ScriptHeader> ReadScriptHeader(const QString& path, QString* error)
{
    const std::optional<QString> text = readScriptText(path, error);
    if (!text)
        return std::nullopt;
    ScriptReader reader(*text);
    ScriptHeader header;
    if (reader.ReadScriptLine() == kHeader) {
        header.present = true;
        header.startAddress = reader.ReadScriptLine();
    }
    return header;
}

QString ProviderScriptPath(const QString& entryName)
{
    const QString fileName = QStringLiteral("SMS") + entryName + QStringLiteral(" Logon Script.txt");
    const QString rebuilt = installPath(fileName);
    if (QFileInfo::exists(rebuilt))
        return rebuilt;
    // The menu lists scripts whatever the letter case of the "SMS" and " Logon Script.txt" in their names,
    // and the folder tells such names apart: a script named so keeps its own name. Listed in the menu's order,
    // so that two names that differ only there lead where the first of them stands.
    for (const QString& file : scriptFiles(installFolder())) {
        if (file.compare(fileName, Qt::CaseInsensitive) == 0 && providerEntryName(file) == entryName)
            return installPath(file);
    }
    return rebuilt;
}

std::optional<QString> providerEntryName(const QString& fileName)
{
    // Counted in characters, so a name never loses half of one.
    const QList<uint> characters = fileName.toUcs4();
    if (characters.size() < kPrefixLength + kSuffixLength)
        return std::nullopt;
    const QList<uint> name = characters.mid(kPrefixLength, characters.size() - kPrefixLength - kSuffixLength);
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(name.constData()), name.size());
}

QStringList providerEntryNames(const QString& folder)
{
    QStringList names;
    for (const QString& file : scriptFiles(folder)) {
        if (const std::optional<QString> name = providerEntryName(file))
            names.append(*name);
    }
    return names;
}

ScriptCommand scriptCommand(QStringView line)
{
    static const struct
    {
        const char16_t* text;
        ScriptCommand command;
    } commands[] = {
        {u"[UserName]", ScriptCommand::UserName},
        {u"[Password]", ScriptCommand::Password},
        {u"[Destination]", ScriptCommand::Destination},
        {u"[Message]", ScriptCommand::Message},
        {u"VK_TAB", ScriptCommand::Tab},
        {u"VK_RETURN", ScriptCommand::Return},
        {u"VK_SUBMIT", ScriptCommand::Submit},
        {u"PAUSE", ScriptCommand::Pause},
    };
    for (const auto& c : commands) {
        if (line == QStringView(c.text))
            return c.command;
    }
    return ScriptCommand::None;
}

ScriptPlayback::ScriptPlayback(QString text) : m_reader(std::move(text))
{
    // Without the header, line 1 is neither the start address nor played.
    if (m_reader.ReadScriptLine() == kHeader) {
        m_headerPresent = true;
        m_startAddress = m_reader.ReadScriptLine();
    }
}

ScriptCommand ScriptPlayback::next()
{
    const ScriptCommand command = scriptCommand(m_reader.ReadScriptLine());
    switch (command) {
    case ScriptCommand::None:
        break;
    case ScriptCommand::Pause:
        // A pause right after a page has its wait already.
        if (m_pageJustLoaded)
            return ScriptCommand::None;
        break;
    case ScriptCommand::Submit:
        m_pageJustLoaded = true;
        break;
    default:
        m_pageJustLoaded = false;
        break;
    }
    return command;
}
