/*
 * Seals and opens stored secrets with libsodium's secret-key box. The key lives in its own file.
 * protect creates that file when it is missing or has the wrong length, while open only reads it,
 * so opening never changes the key. A sealed value is "protected:" followed by base64 of nonce,
 * authentication tag and cipher text. isProtected tests only the prefix.
 */
#include "common/secret_box.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr QLatin1StringView kPrefix("protected:");

bool sodiumReady()
{
    // sodium_init runs once; a failure is remembered, and both protect and open then return
    // nothing.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

bool writePrivateFile(const QString& path, const QByteArray& bytes)
{
    // Written to a fresh 0600 file and renamed over the old one, so the key is never readable by others and
    // never half-written.
    const QByteArray tmp = QFile::encodeName(path + QStringLiteral(".new"));
    ::unlink(tmp.constData());
    // O_EXCL refuses a file that reappeared after the unlink, and the mode is set at creation, so
    // the key is never readable by others even briefly.
    const int fd = ::open(tmp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0)
        return false;
    // A short write counts as failure; fsync puts the bytes on disk before the rename makes them
    // the key.
    const bool written =
        ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size() && ::fsync(fd) == 0;
    ::close(fd);
    if (!written || ::rename(tmp.constData(), QFile::encodeName(path).constData()) != 0) {
        ::unlink(tmp.constData());
        return false;
    }
    return true;
}

} // namespace

SecretBox::SecretBox(QString keyFilePath) : m_keyFilePath(std::move(keyFilePath)) {}

bool SecretBox::isProtected(const QString& stored)
{
    return stored.startsWith(kPrefix);
}

std::optional<QByteArray> SecretBox::loadKey(bool create) const
{
    QFile file(m_keyFilePath);
    if (file.open(QIODevice::ReadOnly)) {
        // Reading one byte more than a key tells a longer file apart: only a file of exactly the
        // key length is taken.
        const QByteArray key = file.read(crypto_secretbox_KEYBYTES + 1);
        if (key.size() == crypto_secretbox_KEYBYTES)
            return key;
    }
    // open passes false, so a missing key gives nothing instead of a new key that could never open
    // the stored value.
    if (!create)
        return std::nullopt;
    // Missing or damaged: values sealed with the old key are lost either way, so start a new one.
    QByteArray key(crypto_secretbox_KEYBYTES, Qt::Uninitialized);
    randombytes_buf(key.data(), size_t(key.size()));
    QDir().mkpath(QFileInfo(m_keyFilePath).absolutePath());
    if (!writePrivateFile(m_keyFilePath, key))
        return std::nullopt;
    return key;
}

std::optional<QString> SecretBox::protect(const QString& clear) const
{
    if (!sodiumReady())
        return std::nullopt;
    const auto key = loadKey(true);
    if (!key)
        return std::nullopt;
    const QByteArray plain = clear.toUtf8();
    // Room for the nonce in front, then the tag and cipher text that crypto_secretbox_easy writes
    // together: a 5-byte password gives 24 + 16 + 5 = 45 bytes.
    QByteArray sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size(),
                      Qt::Uninitialized);
    auto* nonce = reinterpret_cast<unsigned char*>(sealed.data());
    // A fresh random nonce on each call, so the same password seals differently every time.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(plain.constData()), quint64(plain.size()),
                          nonce, reinterpret_cast<const unsigned char*>(key->constData()));
    return kPrefix + QString::fromLatin1(sealed.toBase64());
}

std::optional<QString> SecretBox::open(const QString& stored) const
{
    if (!isProtected(stored) || !sodiumReady())
        return std::nullopt;
    const auto key = loadKey(false);
    if (!key)
        return std::nullopt;
    // AbortOnBase64DecodingErrors makes any stray character fail the decode instead of being
    // skipped.
    const auto decoded = QByteArray::fromBase64Encoding(stored.mid(kPrefix.size()).toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    // Anything shorter than nonce plus tag holds no sealed text; this check also keeps the plain
    // size below from going negative.
    if (!decoded || decoded.decoded.size() < qsizetype(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES))
        return std::nullopt;
    const auto* nonce = reinterpret_cast<const unsigned char*>(decoded.decoded.constData());
    const qsizetype cipherSize = decoded.decoded.size() - crypto_secretbox_NONCEBYTES;
    QByteArray plain(cipherSize - crypto_secretbox_MACBYTES, Qt::Uninitialized);
    // A wrong key or altered bytes fail the tag check and give nothing, never garbled text.
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()),
                                   nonce + crypto_secretbox_NONCEBYTES, quint64(cipherSize), nonce,
                                   reinterpret_cast<const unsigned char*>(key->constData())) != 0)
        return std::nullopt;
    const QString text = QString::fromUtf8(plain);
    // The UTF-8 bytes of the password are wiped once the QString holds a copy.
    sodium_memzero(plain.data(), size_t(plain.size()));
    return text;
}
