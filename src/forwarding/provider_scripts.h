#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

// Provider scripts: one small text file per mobile provider in the install folder, named
// "SMS <provider name> Logon Script.txt". Line 1 is "[Provider]", line 2 the address of the provider's logon
// page, and every further line one command played into the embedded browser.

// Reads one line of text, starting at `position`: characters up to a carriage return, which is dropped
// together with the one character after it (normally the line feed). At the end of the text the characters
// gathered so far form the line, so a last line without line end is returned whole and a read at the end
// gives an empty line. `position` is left after what was read.
QString ReadScriptLine(QStringView text, qsizetype& position);

// A script's text read line by line with ReadScriptLine.
class ScriptReader
{
public:
    explicit ScriptReader(QString text) : m_text(std::move(text)) {}

    bool atEnd() const { return m_position >= m_text.size(); }
    QString ReadScriptLine() { return ::ReadScriptLine(m_text, m_position); }

private:
    QString m_text;
    qsizetype m_position = 0;
};

// A whole script file, decoded as the program decodes its text files. Empty with `error` set when the file
// cannot be read.
std::optional<QString> readScriptText(const QString& path, QString* error = nullptr);

struct ScriptHeader
{
    bool present = false; // line 1 is exactly "[Provider]"
    QString startAddress; // line 2 when the header is present, else empty
};

// Line 1 and, when it is the header, line 2 of a script. None (with `error`) when the file cannot be read.
std::optional<ScriptHeader> ReadScriptHeader(const QString& path, QString* error = nullptr);

// The path of a provider's script rebuilt from its Provider menu entry name (which keeps the blank after
// "SMS"): the install folder + "SMS" + name + " Logon Script.txt". When no file of that name exists but the
// folder holds a script with this entry name whose "SMS" and " Logon Script.txt" are written in other letter
// case (the menu lists it), the path of that file, so that the name leads back to the file it came from.
QString ProviderScriptPath(const QString& entryName);

// The Provider menu entry name of a script file name: the name without its first 3 characters ("SMS") and its
// last 17 (" Logon Script.txt"). None for a name shorter than those 20 characters.
std::optional<QString> providerEntryName(const QString& fileName);

// The entry names of the provider scripts in a folder: files whose names match "SMS*.txt" without regard to
// letter case, sorted by file name; names too short to hold an entry name are left out.
QStringList providerEntryNames(const QString& folder);

// The commands a script line can be. A line is a command only when it is one of the command texts exactly:
// same letter case, nothing before or after.
enum class ScriptCommand {
    None,
    UserName,    // "[UserName]"
    Password,    // "[Password]"
    Destination, // "[Destination]"
    Message,     // "[Message]"
    Tab,         // "VK_TAB"
    Return,      // "VK_RETURN"
    Submit,      // "VK_SUBMIT"
    Pause,       // "PAUSE"
};

ScriptCommand scriptCommand(QStringView line);

// Plays a script's lines in order: the header first, then one line per call of next(), which tells what that
// line does. A "PAUSE" directly after the start page or a "VK_SUBMIT" (nothing else played in between) does
// nothing and comes back as None, as do lines that are not commands.
class ScriptPlayback
{
public:
    explicit ScriptPlayback(QString text);

    bool headerPresent() const { return m_headerPresent; }
    const QString& startAddress() const { return m_startAddress; }

    bool hasMore() const { return !m_reader.atEnd(); }
    ScriptCommand next();

private:
    ScriptReader m_reader;
    bool m_headerPresent = false;
    QString m_startAddress;
    bool m_pageJustLoaded = true;
};
