#include "remote/capture_message.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <cstring>

namespace {

bool refuse(QString& error, const QString& why)
{
    error = why;
    return false;
}

// Only a plain web address with a host: no javascript:, data:, file: or other scheme the program would
// never download, and nothing that only a lenient parser takes for an address.
bool isWebAddress(const QString& text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative())
        return false;
    const QString scheme = url.scheme();
    if (scheme != u"http" && scheme != u"https")
        return false;
    return !url.host().isEmpty();
}

} // namespace

bool captureFromJson(const QByteArray& json, BrowserCapture& capture, QString& error)
{
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return refuse(error, QStringLiteral("the message is not JSON"));
    if (!document.isObject())
        return refuse(error, QStringLiteral("the message is not a JSON object"));
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.key() != u"text" && it.key() != u"url" && it.key() != u"title")
            return refuse(error, QStringLiteral("unknown field \"%1\"").arg(it.key().left(40)));
    }
    const QJsonValue text = object.value(QStringLiteral("text"));
    const QJsonValue url = object.value(QStringLiteral("url"));
    const QJsonValue title = object.value(QStringLiteral("title"));
    if (!text.isString())
        return refuse(error, QStringLiteral("\"text\" must be a string"));
    if (text.toString().trimmed().isEmpty())
        return refuse(error, QStringLiteral("\"text\" is empty"));
    if (text.toString().size() > kMaxCaptureTextLength)
        return refuse(error,
                      QStringLiteral("\"text\" is longer than %1 characters").arg(kMaxCaptureTextLength));
    if (!url.isString())
        return refuse(error, QStringLiteral("\"url\" must be a string"));
    if (url.toString().size() > kMaxCaptureUrlLength)
        return refuse(error, QStringLiteral("\"url\" is longer than %1 characters").arg(kMaxCaptureUrlLength));
    if (!isWebAddress(url.toString()))
        return refuse(error, QStringLiteral("\"url\" is not an http or https address with a host"));
    if (!title.isUndefined() && !title.isString())
        return refuse(error, QStringLiteral("\"title\" must be a string"));
    if (title.toString().size() > kMaxCaptureTitleLength)
        return refuse(error,
                      QStringLiteral("\"title\" is longer than %1 characters").arg(kMaxCaptureTitleLength));
    capture = BrowserCapture{text.toString(), url.toString(), title.toString()};
    return true;
}

NativeMessage readNativeMessage(const QByteArray& data)
{
    NativeMessage message;
    quint32 length = 0;
    if (data.size() < qsizetype(sizeof(length)))
        return message;
    // Browsers write the length in the machine's own byte order.
    std::memcpy(&length, data.constData(), sizeof(length));
    if (length > kMaxNativeMessageBytes) {
        message.state = NativeMessageState::Refused;
        message.error = QStringLiteral("the message is larger than %1 bytes").arg(kMaxNativeMessageBytes);
        return message;
    }
    if (data.size() - qsizetype(sizeof(length)) < qsizetype(length))
        return message;
    message.messageSize = qsizetype(sizeof(length)) + qsizetype(length);
    const QByteArray json = data.mid(sizeof(length), length);
    message.state = captureFromJson(json, message.capture, message.error) ? NativeMessageState::Complete
                                                                          : NativeMessageState::Refused;
    return message;
}

QByteArray captureJson(const BrowserCapture& capture)
{
    QJsonObject object{{QStringLiteral("text"), capture.text}, {QStringLiteral("url"), capture.url}};
    if (!capture.title.isEmpty())
        object.insert(QStringLiteral("title"), capture.title);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QByteArray encodeNativeMessage(const QByteArray& json)
{
    const quint32 length = quint32(json.size());
    QByteArray message(sizeof(length), Qt::Uninitialized);
    std::memcpy(message.data(), &length, sizeof(length));
    return message + json;
}

QByteArray nativeReplyOk()
{
    return QJsonDocument(QJsonObject{{QStringLiteral("ok"), true}}).toJson(QJsonDocument::Compact);
}

QByteArray nativeReplyError(const QString& error)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("ok"), false}, {QStringLiteral("error"), error}})
        .toJson(QJsonDocument::Compact);
}
