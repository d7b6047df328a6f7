// Provider scripts come from the update server and from the user's editor: any bytes at all. Playing one
// must end, line by line, and every character of any text must type back as itself through the key text.

#include "common/system_text.h"
#include "forwarding/provider_scripts.h"
#include "forwarding/send_keys.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = decodeSystemText(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));

    ScriptPlayback playback(text);
    qsizetype lines = 0;
    while (playback.hasMore()) {
        playback.next();
        // Every line read consumes at least its line end.
        if (++lines > text.size())
            std::abort();
    }

    (void)readSendKeys(text);

    QString typed;
    for (const QString& c : textCharacters(text)) {
        const std::optional<QList<KeyStroke>> strokes = readSendKeys(sendKeysForCharacter(c));
        if (!strokes || strokes->size() != 1)
            std::abort();
        typed += strokes->first().text;
    }
    // A line feed is typed as Enter, whose text is a carriage return.
    QString expected = text;
    expected.replace(u'\n', u'\r');
    if (typed != expected)
        std::abort();
    return 0;
}
