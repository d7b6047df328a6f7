#pragma once

#include <QString>

#include <optional>

// Passwords at rest: sealed with a random per-user key kept in a file only the user can read (mode 0600,
// made on first use). A sealed text is "protected:" followed by base64(nonce | ciphertext).
class SecretBox
{
public:
    explicit SecretBox(QString keyFilePath);

    static bool isProtected(const QString& stored);

    // The sealed form of `clear`; none when no key could be had (the key file cannot be made).
    std::optional<QString> protect(const QString& clear) const;

    // The clear text of a sealed value; none when it cannot be opened (key lost or changed, damaged value).
    std::optional<QString> open(const QString& stored) const;

private:
    std::optional<QByteArray> loadKey(bool create) const;

    QString m_keyFilePath;
};
