#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <Qt>

#include <optional>

// Key strokes are described as key-sending text: a plain character stands for the key stroke that types it,
// "+" holds Shift for the next key, "^" Ctrl, "%" Alt, "~" is Enter, and braces hold either one character
// sent as itself ("{+}", "{{}", "{}}") or a key name ("{TAB}", "{ENTER}").

enum class ScriptKey { Tab, Enter };

// One character of a value as key-sending text: the ten characters with a meaning of their own
// (+ ^ % ~ ( ) [ ] { }) in braces, every other character as it is. `DirtyChar` is one character (a
// surrogate pair counts as one).
QString StripSendKeysSpecialChars(QStringView DirtyChar);

// The key-sending text that types one character of a value: Shift with the capital letters A to Z, the
// character through StripSendKeysSpecialChars otherwise.
QString sendKeysForCharacter(QStringView character);

// "{TAB}" or "{ENTER}".
QString sendKeysForKey(ScriptKey key);

// A text cut into characters (code points), each a QString of one or two UTF-16 units.
QStringList textCharacters(QStringView text);

// One key stroke: a press and a release of `key` with `modifiers` held, typing `text`. Characters that no key
// of the keyboard types (letters of other scripts, for instance) have no key code (0) and carry the character
// as their text alone.
struct KeyStroke
{
    int key = 0;
    Qt::KeyboardModifiers modifiers;
    QString text;

    bool operator==(const KeyStroke&) const = default;
};

// Reads key-sending text into key strokes, in order. None (with `error`) for text that cannot be read: an
// unknown key name, an unclosed brace, a parenthesised group, an unescaped "(", ")", "[", "]" or "}".
std::optional<QList<KeyStroke>> readSendKeys(QStringView text, QString* error = nullptr);
