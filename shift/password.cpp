/*
 * Hashes cashier passwords into libsodium's self-describing Argon2 strings and checks a typed
 * password against a stored value, which may be such a hash or clear text. Both public functions
 * call initSodium first and trim the password, so leading or trailing spaces never count.
 * checkPassword answers RightUpgrade when a clear-text value matches, leaving the caller to store
 * hashPassword's result in its place.
 */
#include "shift/password.h"

#include <sodium.h>

#include <stdexcept>

namespace shift {

namespace {
void initSodium() {
  // The static is set once; when sodium_init fails it stays false and every later call throws
  // again.
  static const bool ok = sodium_init() >= 0;
  if (!ok) throw std::runtime_error("libsodium failed to initialise");
}
}  // namespace

bool isPasswordHash(const QString& stored) {
  return stored.startsWith("$argon2");
}

QString hashPassword(const QString& password) {
  initSodium();
  const QByteArray pw = password.trimmed().toUtf8();
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(out, pw.constData(), static_cast<unsigned long long>(pw.size()),
                        crypto_pwhash_OPSLIMIT_INTERACTIVE,
                        crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
    throw std::runtime_error("out of memory while hashing a password");
  // crypto_pwhash_str writes a NUL-terminated ASCII string, so the Latin-1 read stops at the end
  // of the hash.
  return QString::fromLatin1(out);
}

PasswordCheck checkPassword(const QString& stored, const QString& typed) {
  initSodium();
  const QString s = stored.trimmed();
  const QByteArray pw = typed.trimmed().toUtf8();
  if (isPasswordHash(s)) {
    const QByteArray h = s.toLatin1();
    return crypto_pwhash_str_verify(h.constData(), pw.constData(),
                                    static_cast<unsigned long long>(pw.size())) == 0
               ? PasswordCheck::Right
               : PasswordCheck::Wrong;
  }
  // A clear-text value is compared in constant time: both sides are reduced to digests of
  // one length first, so neither the length nor the first differing character shows.
  const QByteArray clear = s.toUtf8();
  unsigned char a[crypto_generichash_BYTES];
  unsigned char b[crypto_generichash_BYTES];
  crypto_generichash(a, sizeof a, reinterpret_cast<const unsigned char*>(clear.constData()),
                     static_cast<unsigned long long>(clear.size()), nullptr, 0);
  crypto_generichash(b, sizeof b, reinterpret_cast<const unsigned char*>(pw.constData()),
                     static_cast<unsigned long long>(pw.size()), nullptr, 0);
  return sodium_memcmp(a, b, sizeof a) == 0 ? PasswordCheck::RightUpgrade : PasswordCheck::Wrong;
}

}  // namespace shift
