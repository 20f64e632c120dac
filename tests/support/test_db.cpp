/*
 * Builds a test database once into a template file and hands each test its own copy of it.
 * Templates live under the test root and are named by kind, demo flag, optional owner and a
 * fingerprint of the schema scripts, so a changed script makes a new template instead of reusing
 * an old one. templateDatabase builds a missing template under a lock file, so processes that
 * start together build it only once. freshDatabase then copies the template into a temporary
 * folder private to the process.
 */
#include "tests/support/test_db.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QTemporaryDir>
#include <atomic>
#include <memory>

namespace testsupport {

namespace {

QString testRoot() {
  // Each build tree keeps its own templates and files beside its binaries (<build>/testtmp),
  // so build trees never share a stale template.
  QString root = qEnvironmentVariable("ST_TEST_TMP");
  // Without ST_TEST_TMP the root is a sibling of the test binary's folder, so its location depends
  // on where the binary was built.
  if (root.isEmpty()) root = QCoreApplication::applicationDirPath() + "/../testtmp";
  QDir().mkpath(root);
  return root;
}

QByteArray schemaHash(db::DbKind kind, bool demo) {
  QCryptographicHash h(QCryptographicHash::Sha1);
  QStringList files = db::schemaScripts(kind);
  if (demo) files += db::demoScripts();
  for (const QString& f : files) {
    // The script's name goes into the hash as well as its text, so renaming or reordering scripts
    // also gives a new template.
    h.addData(f.toUtf8());
    h.addData(db::readResource(f).toUtf8());
  }
  // The demo network is laid out around the day it is made (instances, bookings, a cancelled
  // date): a template from another day would not match what the tests expect of today.
  if (demo) h.addData(QDate::currentDate().toString(Qt::ISODate).toUtf8());
  // The first 16 hex characters of the SHA-1 become part of the template file name.
  return h.result().toHex().left(16);
}

}  // namespace

QString tempDir() {
  // Static, so every call in the process gets the same folder; QTemporaryDir deletes it when the
  // static is destroyed at exit.
  static std::unique_ptr<QTemporaryDir> dir;
  if (!dir) dir = std::make_unique<QTemporaryDir>(testRoot() + "/run-XXXXXX");
  return dir->path();
}

db::Credentials testCredentials() {
  db::Credentials c;
  c.user = "SYSDBA";
  return c;
}

QString templateDatabase(db::DbKind kind, bool demo, const QString& owner) {
  const char* kindName = kind == db::DbKind::Station  ? "station"
                         : kind == db::DbKind::Report ? "report"
                                                      : "archive";
  const QString tplDir = testRoot() + "/templates";
  QDir().mkpath(tplDir);
  // The owner goes into the name, lowercased, so templates built for different owners never share
  // a file.
  const QString ownerPart = owner.isEmpty() ? QString() : "_" + owner.toLower();
  const QString tpl = QStringLiteral("%1/%2%3%4_%5.fdb")
                          .arg(tplDir, kindName, demo ? "_demo" : "", ownerPart,
                               QString::fromLatin1(schemaHash(kind, demo)));
  QLockFile lock(tpl + ".lock");
  // With a stale time of 0, Qt never treats the lock as stale, so a slow build in another process
  // is waited for rather than broken into.
  lock.setStaleLockTime(0);
  lock.lock();
  if (!QFile::exists(tpl)) {
    // The build goes to a temporary name and is renamed only when complete, so the exists() check
    // never accepts a half-built file.
    const QString tmp = tpl + ".tmp.fdb";
    QFile::remove(tmp);
    db::Credentials creds = testCredentials();
    if (!owner.isEmpty()) creds.user = owner;
    db::createDatabase(tmp, creds, kind, demo);
    QFile::rename(tmp, tpl);
  }
  return tpl;
}

QString freshDatabase(db::DbKind kind, bool demo) {
  const char* kindName = kind == db::DbKind::Station  ? "station"
                         : kind == db::DbKind::Report ? "report"
                                                      : "archive";
  const QString tpl = templateDatabase(kind, demo);
  static std::atomic<int> counter{0};
  // One counter serves every kind, so calls for station, then report, give station_0.fdb, then
  // report_1.fdb.
  const QString path = QStringLiteral("%1/%2_%3.fdb").arg(tempDir(), kindName).arg(counter++);
  // QFile::copy does not overwrite an existing file, so a leftover with the same name is removed
  // first.
  QFile::remove(path);
  if (!QFile::copy(tpl, path)) throw db::Error("cannot copy template database to " + path);
  // Makes the copy readable and writable by its owner, whatever permissions the template file has.
  QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
  return path;
}

}  // namespace testsupport
