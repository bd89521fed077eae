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
    if (crypto_pwhash_str(out, utf8.constData(), static_cast<unsigned long long>(utf8.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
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
