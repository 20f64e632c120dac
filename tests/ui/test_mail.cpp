/*
 * Sends files through exporting::SendFileByMail and sendMailWithAttachment to real SMTP servers on
 * the loopback interface and checks what arrived. SetUpTestSuite makes a certificate authority and
 * a server certificate with openssl, then starts one Python server with STARTTLS and one without
 * TLS on free ports. If any step fails, ready_ stays false and SetUp fails every test. Each test
 * counts the JSON files in the mailbox before sending and reads file before + 1 afterwards. The
 * messages shown through ScriptedMessages are compared as well.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>

#include "export/mail.h"
#include "tests/support/scripted_messages.h"
#include "tests/support/test_db.h"

using namespace exporting;

namespace {

// Listening on port 0 lets the system pick a free port. The listener closes when s goes out of
// scope, leaving the number for a server to bind.
quint16 freePort() {
  QTcpServer s;
  s.listen(QHostAddress::LocalHost, 0);
  return s.serverPort();
}

// Collects every Qt log message while captureLog is installed as the handler.
QStringList g_log;
void captureLog(QtMsgType, const QMessageLogContext&, const QString& msg) {
  g_log << msg;
}

}  // namespace

// Real SMTP servers on the loopback interface that want a login: one offering STARTTLS with
// a certificate made for the run (the tests trust it through MailSettings::caFile), one
// without any TLS.
class MailTest : public ::testing::Test {
 protected:
  static QProcess* startServer(quint16 port, bool tls) {
    // Prefers /usr/bin/python3 and falls back to whatever python3 the PATH finds.
    auto* server = new QProcess;
    const QString python = QFile::exists(QStringLiteral("/usr/bin/python3"))
                               ? QStringLiteral("/usr/bin/python3")
                               : QStringLiteral("python3");
    // The servers' stories of refused handshakes are expected; keep them out of the output.
    server->setStandardErrorFile(QProcess::nullDevice());
    // The script gets the port, the mailbox folder, and the login and password it will accept,
    // plus the certificate and key when it should offer TLS.
    QStringList args{QStringLiteral(ST_UI_TEST_DIR "/smtp_server.py"), QString::number(port),
                     *folder_, QStringLiteral("kassa"), QStringLiteral("s3cret-Pw")};
    if (tls) args << *cert_ << *key_;
    server->start(python, args);
    QByteArray out;
    // Waits up to 100 reads of 100 ms, about 10 s, for "ready" on the server's output. Without it,
    // ready_ turns false and every test fails in SetUp instead of talking to a dead server.
    for (int i = 0; i < 100 && !out.contains("ready"); ++i) {
      server->waitForReadyRead(100);
      out += server->readAllStandardOutput();
    }
    if (!out.contains("ready")) ready_ = false;
    return server;
  }
  static void stopServer(QProcess* server) {
    // Closes the server's standard input, waits up to 5 s for it to exit, and kills it otherwise.
    server->closeWriteChannel();
    if (!server->waitForFinished(5000)) server->kill();
    delete server;
  }
  static void SetUpTestSuite() {
    // These paths are kept as heap pointers in static members and freed in TearDownTestSuite.
    folder_ = new QString(testsupport::tempDir() + "/mailbox");
    QDir().mkpath(*folder_);
    cert_ = new QString(testsupport::tempDir() + "/smtp-cert.pem");
    key_ = new QString(testsupport::tempDir() + "/smtp-key.pem");
    // A certificate authority of the run and the server's certificate signed by it.
    ca_ = new QString(testsupport::tempDir() + "/smtp-ca.pem");
    const QString caKey = testsupport::tempDir() + "/smtp-ca-key.pem";
    const QString request = testsupport::tempDir() + "/smtp.csr";
    const QString ext = testsupport::tempDir() + "/smtp.ext";
    {
      QFile f(ext);
      f.open(QIODevice::WriteOnly);
      f.write("subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n");
    }
    auto openssl = [](const QStringList& args) {
      QProcess p;
      p.setStandardErrorFile(QProcess::nullDevice());
      p.start(QStringLiteral("openssl"), args);
      // Counts a step as done only if openssl finishes within 60 s with exit code 0.
      return p.waitForFinished(60000) && p.exitCode() == 0;
    };
    // The steps are chained with &&, so a failed step skips the rest. First comes a self-signed
    // authority valid for one day, then a key and signing request for the server, then the request
    // signed by the authority with the extension file.
    ready_ = openssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj",
                      "/CN=Mail test CA", "-keyout", caKey, "-out", *ca_}) &&
             openssl({"req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=127.0.0.1", "-keyout",
                      *key_, "-out", request}) &&
             openssl({"x509", "-req", "-in", request, "-CA", *ca_, "-CAkey", caKey,
                      "-CAcreateserial", "-days", "1", "-extfile", ext, "-out", *cert_});
    port_ = freePort();
    server_ = startServer(port_, true);
    // freePort's listener is already closed, so the same number can come back; the loop keeps the
    // two servers on different ports.
    do plainPort_ = freePort();
    while (plainPort_ == port_);
    plainServer_ = startServer(plainPort_, false);
  }
  static void TearDownTestSuite() {
    stopServer(server_);
    stopServer(plainServer_);
    delete folder_;
    delete cert_;
    delete key_;
    delete ca_;
  }
  void SetUp() override { ASSERT_TRUE(ready_) << "the test mail server did not start"; }

  // Host, port, login, password and sender carry extra spaces, so a successful login and the
  // recorded sender show that these values are trimmed. The last field is the caFile, here the
  // server's own certificate.
  MailSettings settings() const {
    return MailSettings{QStringLiteral(" 127.0.0.1 "),
                        QStringLiteral(" %1 ").arg(port_),
                        QStringLiteral(" kassa "),
                        QStringLiteral("s3cret-Pw "),
                        QStringLiteral(" kassa@station.test "),
                        *cert_};
  }
  static int stored() {
    return int(QDir(*folder_).entryList({QStringLiteral("*.json")}, QDir::Files).size());
  }
  // Returns an empty object when file n is missing, so checks on its fields fail instead of
  // crashing.
  static QJsonObject message(int n) {
    QFile f(*folder_ + QStringLiteral("/%1.json").arg(n));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(f.readAll()).object();
  }
  QString attachment(const QString& name = QStringLiteral("report_1.xlsx")) const {
    const QString path = testsupport::tempDir() + "/" + name;
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    // The explicit length keeps the bytes after the embedded NUL, so the attachment check covers
    // data that is not text.
    f.write(QByteArray("PK\x03\x04 binary \x00\xff content", 24));
    return path;
  }

  static QProcess* server_;
  static QProcess* plainServer_;
  static QString* folder_;
  static QString* cert_;
  static QString* key_;
  static QString* ca_;
  static quint16 port_;
  static quint16 plainPort_;
  // ready_ starts false and becomes true only when every step in SetUpTestSuite succeeds.
  static bool ready_;
};

QProcess* MailTest::server_ = nullptr;
QProcess* MailTest::plainServer_ = nullptr;
QString* MailTest::folder_ = nullptr;
QString* MailTest::cert_ = nullptr;
QString* MailTest::key_ = nullptr;
QString* MailTest::ca_ = nullptr;
quint16 MailTest::port_ = 0;
quint16 MailTest::plainPort_ = 0;
bool MailTest::ready_ = false;

TEST_F(MailTest, SendsTheFileWithSubjectSenderRecipientsAndLogin) {
  testsupport::ScriptedMessages cashier;
  const int before = stored();
  const QString recipients = QStringLiteral("buh@station.test; boss@station.test");
  ASSERT_TRUE(SendFileByMail(settings(), attachment(), recipients,
                             QStringLiteral("Касса 3: отчёт\nза 17.05.2024")));
  // On success, the message shown is the prefix followed by the recipients string exactly as
  // given.
  EXPECT_EQ(cashier.shown, QStringList{QStringLiteral("Файл отправлен ") + recipients});
  ASSERT_EQ(stored(), before + 1);
  const QJsonObject m = message(before + 1);
  EXPECT_EQ(m["login"].toString(), QStringLiteral("kassa"));
  EXPECT_EQ(m["mail_from"].toString(), QStringLiteral("kassa@station.test"));
  EXPECT_EQ(m["from"].toString(), QStringLiteral("kassa@station.test"));
  // The "; "-separated string becomes two separate recipients in the envelope.
  EXPECT_EQ(m["rcpt_tos"].toArray(),
            (QJsonArray{QStringLiteral("buh@station.test"), QStringLiteral("boss@station.test")}));
  // The line break in the subject arrives as a space, while the body text keeps it and gains a
  // final newline. Carriage returns are removed before comparing.
  EXPECT_EQ(m["subject"].toString(), QStringLiteral("Касса 3: отчёт за 17.05.2024"));
  EXPECT_EQ(m["content_type"].toString(), QStringLiteral("multipart/mixed"));
  const QJsonArray parts = m["parts"].toArray();
  ASSERT_EQ(parts.size(), 2);
  const QJsonObject text = parts[0].toObject();
  EXPECT_EQ(text["content_type"].toString(), QStringLiteral("text/plain"));
  EXPECT_EQ(text["text"].toString().remove(QLatin1Char('\r')),
            QStringLiteral("Касса 3: отчёт\nза 17.05.2024\n"));
  const QJsonObject file = parts[1].toObject();
  EXPECT_TRUE(file["is_attachment"].toBool());
  EXPECT_EQ(file["filename"].toString(), QStringLiteral("report_1.xlsx"));
  EXPECT_EQ(QByteArray::fromBase64(file["data_base64"].toString().toLatin1()),
            QByteArray("PK\x03\x04 binary \x00\xff content", 24));
}

TEST_F(MailTest, CyrillicFileNameArrivesIntact) {
  testsupport::ScriptedMessages cashier;
  const int before = stored();
  ASSERT_TRUE(SendFileByMail(settings(), attachment(QStringLiteral("Ведомость №5.xlsx")),
                             QStringLiteral("buh@station.test"), QStringLiteral("Ведомость")));
  const QJsonArray parts = message(before + 1)["parts"].toArray();
  ASSERT_EQ(parts.size(), 2);
  // The non-ASCII file name must come through unchanged in the attachment's filename.
  EXPECT_EQ(parts[1].toObject()["filename"].toString(), QStringLiteral("Ведомость №5.xlsx"));
}

TEST_F(MailTest, WrongPasswordIsAFailureAndNeverLogged) {
  testsupport::ScriptedMessages cashier;
  const int before = stored();
  MailSettings s = settings();
  s.password = QStringLiteral("Wrong-Secret-42");
  g_log.clear();
  // The handler is swapped in only around the send and restored at once, so only lines logged
  // while sending are checked.
  const auto previous = qInstallMessageHandler(captureLog);
  const bool sent =
      SendFileByMail(s, attachment(), QStringLiteral("buh@station.test"), QStringLiteral("Отчёт"));
  qInstallMessageHandler(previous);
  EXPECT_FALSE(sent);
  EXPECT_EQ(cashier.shown, QStringList{QStringLiteral("Ошибка при отправке файла ")});
  EXPECT_EQ(stored(), before);
  // At least one line must be logged, or the check below would pass on an empty log.
  EXPECT_FALSE(g_log.isEmpty());
  for (const QString& line : g_log) EXPECT_FALSE(line.contains(QStringLiteral("Wrong-Secret-42")));
}

// A login never travels in clear: a server that offers no STARTTLS gets no password, and an
// untrusted certificate is no better.
TEST_F(MailTest, LoginWithoutTlsIsRefused) {
  testsupport::ScriptedMessages cashier;
  const int before = stored();
  MailSettings plain = settings();
  plain.port = QString::number(plainPort_);
  QString reason;
  // sendMailWithAttachment takes the recipients as a list and writes the reason for failure, and
  // that reason must not contain the password either.
  EXPECT_FALSE(sendMailWithAttachment(plain, attachment(), {QStringLiteral("buh@station.test")},
                                      QStringLiteral("Отчёт"), &reason));
  EXPECT_FALSE(reason.contains(QStringLiteral("s3cret")));
  MailSettings untrusted = settings();
  // Without caFile, the certificate made for the run is not trusted, so the TLS server is refused
  // as well.
  untrusted.caFile.clear();
  EXPECT_FALSE(sendMailWithAttachment(untrusted, attachment(), {QStringLiteral("buh@station.test")},
                                      QStringLiteral("Отчёт"), &reason));
  // Neither attempt stored a message.
  EXPECT_EQ(stored(), before);
}

TEST_F(MailTest, UnreachableServerAndMissingInput) {
  testsupport::ScriptedMessages cashier;
  MailSettings s = settings();
  s.port = QString::number(freePort());  // nobody listens there
  EXPECT_FALSE(
      SendFileByMail(s, attachment(), QStringLiteral("buh@station.test"), QStringLiteral("Отчёт")));
  EXPECT_FALSE(SendFileByMail(settings(), testsupport::tempDir() + "/no-such-file.xlsx",
                              QStringLiteral("buh@station.test"), QStringLiteral("Отчёт")));
  // Recipients made only of spaces and separators get a message of their own, different from the
  // two send failures.
  EXPECT_FALSE(
      SendFileByMail(settings(), attachment(), QStringLiteral("  ; "), QStringLiteral("Отчёт")));
  // One message per failure, in call order.
  EXPECT_EQ(cashier.shown, (QStringList{QStringLiteral("Ошибка при отправке файла "),
                                        QStringLiteral("Ошибка при отправке файла "),
                                        QStringLiteral("Отсутствует информация об адресах ")}));
}
