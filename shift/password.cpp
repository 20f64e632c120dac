#include "shift/password.h"

#include <sodium.h>

#include <stdexcept>

namespace shift {

namespace {
void initSodium() {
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
  return s == typed.trimmed() ? PasswordCheck::RightUpgrade : PasswordCheck::Wrong;
}

}  // namespace shift
