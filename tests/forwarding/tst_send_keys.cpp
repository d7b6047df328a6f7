/*
 * Checks how text becomes send-keys strings and how those strings are read back as key strokes. It
 * covers escaping of special characters, one send-keys call per character with Shift for capitals,
 * parsing into KeyStroke lists, rejecting unreadable key text, and a round trip from value to
 * strokes and back. Each data-driven slot takes its rows from the matching _data slot. The
 * metatype declaration and the toString specialisation let KeyStroke lists be table columns and
 * appear readably in failed comparisons.
 */
#include "forwarding/send_keys.h"

#include <QTest>

// Needed so that QList<KeyStroke> can be declared as a QTest column and fetched with QFETCH.
Q_DECLARE_METATYPE(KeyStroke)

namespace {

KeyStroke stroke(int key, Qt::KeyboardModifiers modifiers, const QString& text)
{
    return KeyStroke{key, modifiers, text};
}

} // namespace

namespace QTest {
// QTest frees the returned string with delete[], so the text is copied with qstrdup rather than
// returned from a temporary QByteArray.
template <> char* toString(const KeyStroke& s)
{
    return qstrdup(QStringLiteral("KeyStroke(key 0x%1, modifiers 0x%2, text \"%3\")")
                       .arg(s.key, 0, 16)
                       .arg(int(s.modifiers), 0, 16)
                       .arg(s.text)
                       .toUtf8()
                       .constData());
}
} // namespace QTest

class TestSendKeys : public QObject
{
    Q_OBJECT

private slots:
    void stripSpecialChars_data()
    {
        QTest::addColumn<QString>("character");
        QTest::addColumn<QString>("sent");
        // Each special character is expected back wrapped in braces, so "+" becomes "{+}" and "{"
        // becomes "{{}".
        for (const char* special : {"+", "^", "%", "~", "(", ")", "[", "]", "{", "}"})
            QTest::newRow(special) << special << QString('{' + QString(special) + '}');
        for (const char* plain : {"a", "A", "1", " ", "-", "\"", "@"})
            QTest::newRow(plain) << plain << plain;
        QTest::newRow("e acute") << QString::fromUtf8("é") << QString::fromUtf8("é");
        // A character outside the BMP is two UTF-16 units here and must still pass through
        // unchanged.
        QTest::newRow("beyond the BMP") << QString::fromUtf8("\U0001F600") << QString::fromUtf8("\U0001F600");
    }
    void stripSpecialChars()
    {
        QFETCH(QString, character);
        QFETCH(QString, sent);
        QCOMPARE(StripSendKeysSpecialChars(character), sent);
    }

    // The value "Ab+1" makes four key-sending calls: Shift with A, b, the plus sign in braces, 1.
    void typingAValue_oneCallPerCharacter_capitalsWithShift()
    {
        QStringList calls;
        // Each element holds one character, which may span two UTF-16 units (see the size check in
        // the round-trip test).
        for (const QString& c : textCharacters(u"Ab+1"))
            calls << sendKeysForCharacter(c);
        QCOMPARE(calls, (QStringList{"+A", "b", "{+}", "1"}));

        QList<KeyStroke> strokes;
        for (const QString& call : calls) {
            // The scope operator is needed because the slot named readSendKeys hides the free
            // function inside this class.
            const std::optional<QList<KeyStroke>> read = ::readSendKeys(call);
            QVERIFY(read && read->size() == 1);
            strokes << read->first();
        }
        QCOMPARE(strokes[0], stroke(Qt::Key_A, Qt::ShiftModifier, "A"));
        QCOMPARE(strokes[1], stroke(Qt::Key_B, Qt::NoModifier, "b"));
        QCOMPARE(strokes[2], stroke(Qt::Key_Plus, Qt::NoModifier, "+"));
        QCOMPARE(strokes[3], stroke(Qt::Key_1, Qt::NoModifier, "1"));
        QCOMPARE(sendKeysForKey(ScriptKey::Tab), "{TAB}");
        QCOMPARE(sendKeysForKey(ScriptKey::Enter), "{ENTER}");
        QVERIFY(textCharacters(u"").isEmpty());
    }

    void readSendKeys_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QList<KeyStroke>>("strokes");
        // Most rows expect exactly one stroke, so this builds the single-element list.
        const auto one = [](int key, Qt::KeyboardModifiers m, const QString& text) {
            return QList<KeyStroke>{stroke(key, m, text)};
        };
        QTest::newRow("{TAB}") << "{TAB}" << one(Qt::Key_Tab, {}, "\t");
        QTest::newRow("{ENTER}") << "{ENTER}" << one(Qt::Key_Return, {}, "\r");
        QTest::newRow("key names without regard to case") << "{tab}" << one(Qt::Key_Tab, {}, "\t");
        QTest::newRow("~ is Enter") << "~" << one(Qt::Key_Return, {}, "\r");
        QTest::newRow("{{}") << "{{}" << one(Qt::Key_BraceLeft, {}, "{");
        QTest::newRow("{}}") << "{}}" << one(Qt::Key_BraceRight, {}, "}");
        QTest::newRow("{~}") << "{~}" << one(Qt::Key_AsciiTilde, {}, "~");
        QTest::newRow("Shift with a small letter types the capital")
            << "+a" << one(Qt::Key_A, Qt::ShiftModifier, "A");
        QTest::newRow("Ctrl") << "^c" << one(Qt::Key_C, Qt::ControlModifier, "c");
        QTest::newRow("Shift with Tab") << "+{TAB}" << one(Qt::Key_Tab, Qt::ShiftModifier, "\t");
        QTest::newRow("blank") << " " << one(Qt::Key_Space, {}, " ");
        // A character with no Qt key code is expected as key 0, carrying only its text.
        QTest::newRow("letter of another script: the character alone")
            << QString::fromUtf8("日") << one(0, {}, QString::fromUtf8("日"));
        QTest::newRow("accented letter: the character alone")
            << QString::fromUtf8("é") << one(0, {}, QString::fromUtf8("é"));
        QTest::newRow("beyond the BMP in braces")
            << QString::fromUtf8("{\U0001F600}") << one(0, {}, QString::fromUtf8("\U0001F600"));
        // Shift covers only the key right after it: "+ab" gives a Shift-A stroke followed by a
        // plain b.
        QTest::newRow("modifier applies to the next key only")
            << "+ab" << QList<KeyStroke>{stroke(Qt::Key_A, Qt::ShiftModifier, "A"), stroke(Qt::Key_B, {}, "b")};
        QTest::newRow("empty") << "" << QList<KeyStroke>{};
    }
    void readSendKeys()
    {
        QFETCH(QString, keys);
        QFETCH(QList<KeyStroke>, strokes);
        QString error;
        const std::optional<QList<KeyStroke>> read = ::readSendKeys(keys, &error);
        QVERIFY2(read, qPrintable(error));
        QCOMPARE(*read, strokes);
    }

    void readSendKeys_unreadableText_fails_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::newRow("lone opening brace") << "{";
        QTest::newRow("unclosed key name") << "{TAB";
        QTest::newRow("unknown key name") << "{F13}";
        // Parenthesised groups are refused even though they could apply a modifier to several
        // keys.
        QTest::newRow("group") << "+(ab)";
        QTest::newRow("closing parenthesis") << ")";
        QTest::newRow("bracket") << "[";
        QTest::newRow("lone closing brace") << "}";
        // A modifier at the end, with no key after it, is an error rather than being ignored.
        QTest::newRow("modifier without key") << "a+";
    }
    void readSendKeys_unreadableText_fails()
    {
        QFETCH(QString, keys);
        QString error;
        QVERIFY(!::readSendKeys(keys, &error));
        QVERIFY(!error.isEmpty());
    }

    // Whatever a value holds, the key strokes made for it type it back character for character.
    void everyValueCharacter_roundTripsThroughTheKeyText()
    {
        QString value;
        // Takes in every printable ASCII character, 0x20 to 0x7e, so every special character that
        // needs braces goes through the round trip.
        for (char16_t c = 0x20; c < 0x7f; ++c)
            value += QChar(c);
        value += QString::fromUtf8("café 日本 Ωmega \U0001F600 ü");
        QString typed;
        for (const QString& c : textCharacters(value)) {
            const std::optional<QList<KeyStroke>> strokes = ::readSendKeys(sendKeysForCharacter(c));
            QVERIFY2(strokes && strokes->size() == 1, qPrintable(c));
            const KeyStroke& s = strokes->first();
            // Shift is expected only for the single units A to Z. "Ω" is a capital letter too, but
            // it is not in that range, so its stroke must carry no Shift.
            const bool capital = c.size() == 1 && c[0] >= u'A' && c[0] <= u'Z';
            QCOMPARE(bool(s.modifiers & Qt::ShiftModifier), capital);
            // Joining each stroke's text must rebuild the value exactly, which shows that no
            // escaping survives into the typed text.
            typed += s.text;
        }
        QCOMPARE(typed, value);
    }
};

QTEST_GUILESS_MAIN(TestSendKeys)
#include "tst_send_keys.moc"
