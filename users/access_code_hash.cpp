#include "users/access_code_hash.h"

#include "data/db_error.h"

#include <QByteArray>
#include <sodium.h>

namespace {
void ensureSodium() {
    static const int ready = sodium_init();
    if (ready < 0)
        throw DbError(QStringLiteral("Библиотека шифрования (libsodium) не запускается"));
}
} // namespace

QString hashAccessCode(const QString& code) {
    ensureSodium();
    const QByteArray utf8 = code.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    // Argon2id, two passes over 19 MiB: the common recommendation for a login check. The login tries
    // a typed code against every active user, so each check has to stay a few tens of milliseconds;
    // 64 MiB made a wrong code on a busy desk with twenty users take several seconds. Stored hashes
    // carry their own parameters, so older ones still verify.
    constexpr unsigned long long kPasses = 2;
    constexpr size_t kMemory = size_t{19} << 20;
    if (crypto_pwhash_str(out, utf8.constData(), static_cast<unsigned long long>(utf8.size()), kPasses, kMemory) != 0)
        throw DbError(QStringLiteral("Не хватает памяти, чтобы зашифровать код доступа"));
    return QString::fromLatin1(out);
}

bool accessCodeMatches(const QString& hash, const QString& code) {
    ensureSodium();
    const QByteArray stored = hash.toLatin1();
    if (stored.isEmpty() || stored.size() >= crypto_pwhash_STRBYTES)
        return false;
    const QByteArray utf8 = code.toUtf8();
    return crypto_pwhash_str_verify(stored.constData(), utf8.constData(),
                                    static_cast<unsigned long long>(utf8.size())) == 0;
}
