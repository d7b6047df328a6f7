#pragma once

// Native messages written the way the browser writes them to the capture host, for the tests that read them.

#include <QByteArray>

#include <cstring>
#include <optional>

// JSON written with single quotes, to keep the rows readable.
inline QByteArray j(const char* text)
{
    return QByteArray(text).replace('\'', '"');
}

// A length in the machine's byte order, as browsers write it, then the bytes; `announced` replaces the honest
// length.
inline QByteArray framed(const QByteArray& json, std::optional<quint32> announced = std::nullopt)
{
    const quint32 length = announced.value_or(quint32(json.size()));
    QByteArray bytes(4, Qt::Uninitialized);
    std::memcpy(bytes.data(), &length, 4);
    return bytes + json;
}
