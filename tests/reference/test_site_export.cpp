// The station list sent to the web site's database: a MariaDB server of the test's own (its
// data folder, socket and loopback port in a temporary folder, stopped at the end) with a
// user made for the export, which logs in over TCP with its password. Names with Cyrillic
// letters and apostrophes arrive intact, a station the site holds is not sent again, and a
// wrong password ends the export with the server's text, which never holds the password.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <map>

#include "reference/site_export.h"
#include "tests/support/test_db.h"
#include "tests/trips/trip_fixture.h"

using namespace reference;

namespace {

const QString kInstallDb = QStringLiteral("/usr/bin/mariadb-install-db");
const QString kServer = QStringLiteral("/usr/sbin/mariadbd");

// A free TCP port of the loopback interface, as the kernel hands one out.
int freePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = 0;
  socklen_t len = sizeof a;
  int port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  ::close(fd);
  return port;
}

QString secret() {
  static const char kChars[] = "abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
  QString s;
  for (int i = 0; i < 20; ++i)
    s += QLatin1Char(kChars[QRandomGenerator::global()->bounded(int(sizeof kChars) - 1)]);
  return s;
}

// The site's server for one test program.
class SiteServer {
 public:
  bool start(QString* why) {
    dir = testsupport::tempDir() + "/mariadb";
    QDir().mkpath(dir + "/data");
    socket = dir + "/mysqld.sock";
    QProcess install;
    install.start(kInstallDb, {"--no-defaults", "--datadir=" + dir + "/data", "--user=root",
                               "--skip-test-db", "--auth-root-authentication-method=socket"});
    if (!install.waitForFinished(120000) || install.exitCode() != 0) {
      *why = QStringLiteral("mariadb-install-db: ") + install.readAllStandardError();
      return false;
    }
    port = freePort();
    server.setProcessChannelMode(QProcess::MergedChannels);
    server.setStandardOutputFile(dir + "/server.log");
    server.start(kServer, {"--no-defaults", "--datadir=" + dir + "/data", "--socket=" + socket,
                           "--port=" + QString::number(port), "--bind-address=127.0.0.1",
                           "--user=root", "--pid-file=" + dir + "/mysqld.pid",
                           "--innodb-buffer-pool-size=16M", "--skip-log-bin"});
    if (!server.waitForStarted(10000)) {
      *why = QStringLiteral("mariadbd did not start");
      return false;
    }
    for (int i = 0; i < 300; ++i) {
      if (QFile::exists(socket)) {
        try {
          SiteDb probe;
          probe.open(admin(), QStringLiteral("utf8mb4"));
          return true;
        } catch (const SiteError&) {
        }
      }
      if (server.state() == QProcess::NotRunning) break;
      QThread::msleep(100);
    }
    QFile log(dir + "/server.log");
    log.open(QIODevice::ReadOnly);
    *why =
        QStringLiteral("mariadbd did not answer: ") + QString::fromUtf8(log.readAll().right(2000));
    return false;
  }
  void stop() {
    if (server.state() == QProcess::NotRunning) return;
    server.terminate();  // a clean shutdown
    if (!server.waitForFinished(60000)) server.kill();
    server.waitForFinished(5000);
  }
  // root over the local socket (the server's unix_socket authentication).
  SiteLogin admin() const {
    return {QStringLiteral("localhost"), {}, QStringLiteral("root"), {}, socket};
  }

  QString dir, socket;
  int port = 0;
  QProcess server;
};

SiteServer* server = nullptr;

class SiteEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    server = new SiteServer;
    QString why;
    ASSERT_TRUE(server->start(&why)) << why.toStdString();
  }
  void TearDown() override {
    if (server) server->stop();
    delete server;
    server = nullptr;
  }
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new SiteEnvironment);

class SiteExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(server, nullptr);
    static int n = 0;
    base = QStringLiteral("site%1").arg(n++);
    user = QStringLiteral("export%1").arg(n);
    password = secret();
    // The site's own table in its own character set; the export's user may read and add
    // stations, nothing more.
    root.open(server->admin(), QStringLiteral("utf8mb4"));
    root.execDirect("CREATE DATABASE " + base + " CHARACTER SET utf8mb4");
    root.execDirect("CREATE TABLE " + base +
                    ".STATION (STATION INT NOT NULL PRIMARY KEY, NAME VARCHAR(100)) "
                    "CHARACTER SET utf8mb4");
    root.execDirect("CREATE USER '" + user + "'@'127.0.0.1' IDENTIFIED BY '" + password + "'");
    root.execDirect("GRANT SELECT, INSERT ON " + base + ".STATION TO '" + user + "'@'127.0.0.1'");
  }

  SiteLogin login(const QString& pass) const {
    return SiteLogin::fromSettings("127.0.0.1:" + QString::number(server->port), base, user, pass);
  }
  std::vector<QStringList> siteRows() {
    return root.query("SELECT STATION, NAME FROM " + base + ".STATION ORDER BY STATION");
  }

  SiteDb root;
  QString base, user, password;
  tripsfix::Network net;
};

}  // namespace

TEST_F(SiteExportTest, StationsArriveWithCyrillicAndApostrophesIntact) {
  const QStringList names{QStringLiteral("Кам'янець-Подільський"), QStringLiteral("Біла Церква"),
                          QStringLiteral("Ґорґани «Її» Єдність"), QStringLiteral("O'Brien's"),
                          QStringLiteral("Орёл")};
  std::map<int, QString> expected;
  expected[net.here] = net.db()
                           .scalar("SELECT NAME FROM STATION WHERE STATION = ?", {net.here})
                           .toString()
                           .trimmed();
  for (const QString& n : names) expected[net.station(n)] = n;
  // The site already holds one station (under its own name): it is counted, not sent.
  const int held = net.station(QStringLiteral("Вже є"));
  root.exec("INSERT INTO " + base + ".STATION (STATION, NAME) VALUES (?, ?)",
            {held, QStringLiteral("На сайті")});
  expected[held] = QStringLiteral("На сайті");

  SiteDb site;
  site.open(login(password));
  const SiteExportResult r = exportStationsToSite(net.db(), site);
  EXPECT_EQ(r.present, 1);
  EXPECT_EQ(r.sent, int(expected.size()) - 1);

  const auto rows = siteRows();
  ASSERT_EQ(rows.size(), expected.size());
  for (const QStringList& row : rows) {
    const int key = row.at(0).toInt();
    ASSERT_TRUE(expected.count(key)) << key;
    EXPECT_EQ(row.at(1), expected[key]) << key;
  }
  // A second export finds them all.
  const SiteExportResult again = exportStationsToSite(net.db(), site);
  EXPECT_EQ(again.sent, 0);
  EXPECT_EQ(again.present, int(expected.size()));
}

TEST_F(SiteExportTest, AWrongPasswordIsRefusedWithoutShowingIt) {
  const QString wrong = secret();
  SiteDb site;
  try {
    site.open(login(wrong));
    FAIL() << "the server accepted a wrong password";
  } catch (const SiteError& e) {
    EXPECT_FALSE(e.text().isEmpty());
    EXPECT_FALSE(e.text().contains(wrong));
    EXPECT_FALSE(e.text().contains(password));
  }
  EXPECT_FALSE(site.isOpen());
  EXPECT_TRUE(siteRows().empty());
}

TEST_F(SiteExportTest, AnInsertTheSiteRefusesIsReportedNotCountedAsSent) {
  // The export's user may read but no longer add.
  root.execDirect("REVOKE INSERT ON " + base + ".STATION FROM '" + user + "'@'127.0.0.1'");
  SiteDb site;
  site.open(login(password));
  EXPECT_THROW(exportStationsToSite(net.db(), site), SiteError);
  EXPECT_TRUE(siteRows().empty());
}
