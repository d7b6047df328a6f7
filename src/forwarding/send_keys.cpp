/*
 * Translates between plain text and a key-text notation in which "+", "^" and "%" hold Shift,
 * Control and Alt for the next key, "~" is Enter, and braces wrap either one literal character or
 * a key name. The encoding side wraps special characters in braces and marks capitals with "+".
 * readSendKeys parses such text back into KeyStroke values, building each one with strokeFor or
 * namedKey. A valid surrogate pair is treated as one character throughout, as characterLength
 * decides.
 */
#include "forwarding/send_keys.h"

namespace {

bool isSpecial(QStringView c)
{
    // True only for a single UTF-16 unit that the notation gives a meaning of its own, so a
    // surrogate pair is never special.
    return c.size() == 1 && QStringView(u"+^%~()[]{}").contains(c.front());
}

// The key stroke that types character `c` with `held` modifiers.
KeyStroke strokeFor(QStringView c, Qt::KeyboardModifiers held)
{
    KeyStroke stroke;
    stroke.modifiers = held;
    stroke.text = c.toString();
    if (c.size() != 1)
        return stroke; // beyond the keyboard: the character alone
    const char16_t u = c.front().unicode();
    if (u >= u'a' && u <= u'z') {
        stroke.key = Qt::Key_A + (u - u'a');
        // Shift held over a lowercase letter types the capital: "+a" gives Key_A with Shift and
        // text "A".
        if (held & Qt::ShiftModifier)
            stroke.text = c.toString().toUpper();
    } else if (u >= u'A' && u <= u'Z') {
        // A capital needs Shift on any keyboard.
        stroke.key = Qt::Key_A + (u - u'A');
        stroke.modifiers |= Qt::ShiftModifier;
    } else if (u >= 0x20 && u <= 0x7e) {
        // Qt's key codes for the printable ASCII characters are the characters themselves.
        stroke.key = u;
    } else if (u == u'\t') {
        stroke.key = Qt::Key_Tab;
    } else if (u == u'\r' || u == u'\n') {
        // Both line-end characters become the same Return stroke with text "\r" that the named
        // ENTER gives.
        stroke.key = Qt::Key_Return;
        stroke.text = QStringLiteral("\r");
    }
    return stroke;
}

std::optional<KeyStroke> namedKey(QStringView name, Qt::KeyboardModifiers held)
{
    KeyStroke stroke;
    stroke.modifiers = held;
    // Names match without regard to case, so "{tab}" and "{Tab}" are both Tab; "~" is accepted
    // here so the bare tilde can reuse the Enter stroke.
    if (name.compare(u"TAB", Qt::CaseInsensitive) == 0) {
        stroke.key = Qt::Key_Tab;
        stroke.text = QStringLiteral("\t");
    } else if (name.compare(u"ENTER", Qt::CaseInsensitive) == 0 || name == u"~") {
        stroke.key = Qt::Key_Return;
        stroke.text = QStringLiteral("\r");
    } else {
        return std::nullopt;
    }
    return stroke;
}

qsizetype characterLength(QStringView text, qsizetype at)
{
    // A lone or misordered surrogate counts as one unit, so a broken pair never swallows the
    // character after it.
    return (text[at].isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate()) ? 2 : 1;
}

} // namespace

QString StripSendKeysSpecialChars(QStringView DirtyChar)
{
    if (isSpecial(DirtyChar))
        return u'{' + DirtyChar.toString() + u'}';
    return DirtyChar.toString();
}

QString sendKeysForCharacter(QStringView character)
{
    // "A" gives "+A", "%" gives "{%}", and a lowercase letter or a digit comes back unchanged.
    if (character.size() == 1 && character.front() >= u'A' && character.front() <= u'Z')
        return u'+' + StripSendKeysSpecialChars(character);
    return StripSendKeysSpecialChars(character);
}

QString sendKeysForKey(ScriptKey key)
{
    return key == ScriptKey::Tab ? QStringLiteral("{TAB}") : QStringLiteral("{ENTER}");
}

QStringList textCharacters(QStringView text)
{
    QStringList characters;
    // Each UTF-16 unit yields at most one entry, so this reservation is exact for text without
    // surrogate pairs.
    characters.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype length = characterLength(text, i);
        characters.append(text.mid(i, length).toString());
        i += length;
    }
    return characters;
}

std::optional<QList<KeyStroke>> readSendKeys(QStringView text, QString* error)
{
    const auto fail = [error](const QString& why) -> std::optional<QList<KeyStroke>> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    QList<KeyStroke> strokes;
    // Prefixes accumulate ("+^a" holds Shift and Control for the "a") and are cleared after the
    // key they apply to.
    Qt::KeyboardModifiers held;
    for (qsizetype i = 0; i < text.size();) {
        const QChar c = text[i];
        if (c == u'+' || c == u'^' || c == u'%') {
            held |= c == u'+' ? Qt::ShiftModifier : c == u'^' ? Qt::ControlModifier : Qt::AltModifier;
            ++i;
            continue;
        }
        if (c == u'~') {
            // Dereferencing is sound because namedKey recognizes "~" whatever is held.
            strokes.append(*namedKey(u"~", held));
        } else if (c == u'{') {
            // The closing brace is looked for after the first character inside, so that "{}}" is a "}".
            if (i + 2 >= text.size())
                return fail(QStringLiteral("Unclosed brace in key text"));
            const qsizetype close = text.indexOf(u'}', i + 1 + characterLength(text, i + 1));
            if (close < 0)
                return fail(QStringLiteral("Unclosed brace in key text"));
            const QStringView inside = text.mid(i + 1, close - i - 1);
            // "{a}" yields the stroke for "a"; "{TAB}" is longer than one character and goes to
            // namedKey; "{ab}" fails as an unknown key name.
            if (inside.size() == characterLength(inside, 0)) {
                strokes.append(strokeFor(inside, held));
            } else if (const std::optional<KeyStroke> key = namedKey(inside, held)) {
                strokes.append(*key);
            } else {
                return fail(QStringLiteral("Unknown key name {") + inside + u'}');
            }
            i = close + 1;
            held = {};
            continue;
        } else if (c == u'(' || c == u')' || c == u'[' || c == u']' || c == u'}') {
            // These characters are meaningful only inside braces, and an unmatched "}" is rejected
            // here as well.
            return fail(QStringLiteral("Unsupported character in key text: ") + c);
        } else {
            strokes.append(strokeFor(text.mid(i, characterLength(text, i)), held));
        }
        i += characterLength(text, i);
        held = {};
    }
    // Text such as "a+" ends here with an error, since the Shift would apply to no key.
    if (held)
        return fail(QStringLiteral("A modifier without a key at the end of the key text"));
    return strokes;
}
