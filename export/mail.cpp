/*
 * Sends one file as a mail attachment over SMTP with libcurl. sendMailWithAttachment builds the
 * envelope, the headers and a two-part MIME body, with the subject lines as text and the file as
 * base64. It makes one transfer and reports curl's error text on failure. SendFileByMail adds
 * recipient parsing and user messages around it. The curl handle, lists and MIME tree are held by
 * unique_ptrs with matching deleters, so every return path frees them.
 */
#include "export/mail.h"

#include <curl/curl.h>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QtDebug>
#include <memory>
#include <mutex>

#include "base/messages.h"

namespace exporting {

namespace {

// Header values never carry line breaks of their own.
QString oneLine(const QString& s) {
  // Line breaks become blanks before trimming, so a value cannot start header lines of its own.
  QString out = s;
  out.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
  return out.trimmed();
}

bool isAscii(const QString& s) {
  // Only printable ASCII from 32 to 126 passes; a tab or any control character forces encoding.
  for (QChar c : s)
    if (c.unicode() > 126 || c.unicode() < 32) return false;
  return true;
}

// RFC 2047 encoded words of at most 45 bytes of text each, folded onto continuation lines.
QByteArray encodeHeaderText(const QString& text) {
  if (isAscii(text)) return text.toLatin1();
  QList<QByteArray> words;
  QByteArray chunk;
  const QList<uint> codePoints = text.toUcs4();
  // Chunks break between code points, never inside one. With two-byte Cyrillic letters, a chunk
  // holds 22 letters (44 bytes), since a 23rd letter would make 46. A full 45-byte chunk gives 60
  // base64 characters, or 72 with the wrapping.
  for (uint cp : codePoints) {
    const QByteArray bytes = QString::fromUcs4(reinterpret_cast<const char32_t*>(&cp), 1).toUtf8();
    if (chunk.size() + bytes.size() > 45) {
      words << chunk;
      chunk.clear();
    }
    chunk += bytes;
  }
  if (!chunk.isEmpty()) words << chunk;
  QByteArray out;
  for (const QByteArray& w : words) {
    // Every word after the first starts a continuation line (CRLF plus a blank), which mail
    // readers join back into one header.
    if (!out.isEmpty()) out += "\r\n ";
    out += "=?UTF-8?B?" + w.toBase64() + "?=";
  }
  return out;
}

QByteArray mailDate(const QDateTime& now) {
  // The UTC offset in minutes becomes ±HHMM: 180 gives "+0300" and -210 gives "-0330".
  const int offset = now.offsetFromUtc() / 60;
  const QString zone = QStringLiteral("%1%2%3")
                           .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                           .arg(qAbs(offset) / 60, 2, 10, QLatin1Char('0'))
                           .arg(qAbs(offset) % 60, 2, 10, QLatin1Char('0'));
  // The C locale keeps day and month names in English, whatever the system locale is.
  return (QLocale::c().toString(now, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss ")) + zone)
      .toLatin1();
}

// curl_global_init runs once per process, before the first handle is created, however many mails
// are sent.
void curlInitOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct CurlDeleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct MimeDeleter {
  void operator()(curl_mime* m) const { curl_mime_free(m); }
};
struct ListDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

}  // namespace

// Commas, semicolons and whitespace all separate addresses, and empty pieces are dropped, so "a@x,
// ;b@y" gives two addresses.
QStringList splitRecipients(const QString& recipients) {
  static const QRegularExpression sep(QStringLiteral("[,;\\s]+"));
  return recipients.split(sep, Qt::SkipEmptyParts);
}

bool sendMailWithAttachment(const MailSettings& settings, const QString& file,
                            const QStringList& recipients, const QString& subject, QString* error) {
  auto fail = [error](const QString& why) {
    if (error) *error = why;
    return false;
  };
  if (recipients.isEmpty()) return fail(QStringLiteral("no recipients"));
  QFile f(file);
  // The whole file is read into memory before any connection, so an unreadable file fails without
  // contacting the server.
  if (!f.open(QIODevice::ReadOnly)) return fail(QStringLiteral("cannot read %1").arg(file));
  const QByteArray content = f.readAll();
  f.close();

  curlInitOnce();
  std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
  if (!curl) return fail(QStringLiteral("cannot start the mail client"));
  CURL* c = curl.get();

  const QString host = settings.smtp.trimmed();
  const QString port = settings.port.trimmed();
  if (host.isEmpty()) return fail(QStringLiteral("no mail server"));
  QString url = host.contains(QLatin1String("://")) ? host : QStringLiteral("smtp://") + host;
  if (!port.isEmpty()) url += QLatin1Char(':') + port;
  const QByteArray urlBytes = url.toUtf8();
  const QByteArray user = settings.user.trimmed().toUtf8();
  const QByteArray password = settings.password.trimmed().toUtf8();
  const QString from = oneLine(settings.from);
  const QByteArray envelopeFrom = "<" + from.toUtf8() + ">";

  std::unique_ptr<curl_slist, ListDeleter> rcpt;
  for (const QString& r : recipients) {
    const QByteArray a = "<" + oneLine(r).toUtf8() + ">";
    // Each append returns the list head, which goes back into the unique_ptr so the whole list is
    // freed with it.
    rcpt.reset(curl_slist_append(rcpt.release(), a.constData()));
  }

  // The subject travels as the header and, line by line, as the text of the message.
  const QStringList lines = subject.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
  // The header joins the lines with blanks, the body with CRLF; two subject lines give one header
  // line and a two-line body.
  const QString subjectLine = oneLine(lines.join(QLatin1Char(' ')));
  const QByteArray body = lines.join(QStringLiteral("\r\n")).toUtf8() + "\r\n";

  std::unique_ptr<curl_slist, ListDeleter> headers;
  auto header = [&headers](const QByteArray& h) {
    headers.reset(curl_slist_append(headers.release(), h.constData()));
  };
  header("Date: " + mailDate(QDateTime::currentDateTime()));
  header("From: " + encodeHeaderText(from));
  QStringList to;
  for (const QString& r : recipients) to << oneLine(r);
  header("To: " + to.join(QStringLiteral(", ")).toUtf8());
  header("Subject: " + encodeHeaderText(subjectLine));

  std::unique_ptr<curl_mime, MimeDeleter> mime(curl_mime_init(c));
  curl_mimepart* text = curl_mime_addpart(mime.get());
  curl_mime_data(text, body.constData(), size_t(body.size()));
  curl_mime_type(text, "text/plain; charset=UTF-8");
  curl_mime_encoder(text, "quoted-printable");
  curl_mimepart* attachment = curl_mime_addpart(mime.get());
  curl_mime_data(attachment, content.constData(), size_t(content.size()));
  curl_mime_type(attachment, "application/octet-stream");
  curl_mime_encoder(attachment, "base64");
  // Line breaks and double quotes are removed so the name fits inside the quoted filename
  // parameter.
  const QString fileName = oneLine(QFileInfo(file).fileName()).remove(QLatin1Char('"'));
  const QByteArray asciiName = fileName.toUtf8();
  if (isAscii(fileName)) {
    curl_mime_filename(attachment, asciiName.constData());
  } else {
    // RFC 2231 for readers that follow it, encoded words for those that do not.
    const QByteArray disposition = "Content-Disposition: attachment; filename*=UTF-8''" +
                                   fileName.toUtf8().toPercentEncoding() + "; filename=\"" +
                                   encodeHeaderText(fileName).replace("\r\n ", " ") + "\"";
    // The final 1 hands the list to the part, which frees it together with the MIME tree.
    curl_mime_headers(attachment, curl_slist_append(nullptr, disposition.constData()), 1);
  }

  // curl writes its detailed message here during the transfer, so the buffer must outlive
  // curl_easy_perform.
  char errbuf[CURL_ERROR_SIZE] = {0};
  curl_easy_setopt(c, CURLOPT_URL, urlBytes.constData());
  // The login and password travel only inside TLS; without a login plain SMTP may do.
  curl_easy_setopt(c, CURLOPT_USE_SSL, long(user.isEmpty() ? CURLUSESSL_TRY : CURLUSESSL_ALL));
  const QByteArray caFile = settings.caFile.trimmed().toLocal8Bit();
  // When the CA file setting is empty, curl's default certificate store is used.
  if (!caFile.isEmpty()) curl_easy_setopt(c, CURLOPT_CAINFO, caFile.constData());
  if (!user.isEmpty()) {
    curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
    curl_easy_setopt(c, CURLOPT_PASSWORD, password.constData());
  }
  curl_easy_setopt(c, CURLOPT_MAIL_FROM, envelopeFrom.constData());
  curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt.get());
  // For an SMTP transfer with a MIME body, curl sends this list as the mail's top-level headers.
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(c, CURLOPT_MIMEPOST, mime.get());
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
  // Tells curl not to use signals, which it would otherwise use for name-resolution timeouts.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 20L);
  curl_easy_setopt(c, CURLOPT_TIMEOUT, 300L);

  const CURLcode rc = curl_easy_perform(c);
  if (rc != CURLE_OK) {
    return fail(QStringLiteral("%1 (%2)").arg(QString::fromUtf8(curl_easy_strerror(rc)),
                                              QString::fromUtf8(errbuf)));
  }
  return true;
}

bool SendFileByMail(const MailSettings& settings, const QString& file, const QString& recipients,
                    const QString& subject) {
  // A text with no addresses, such as only separators, is refused before the file or the server is
  // touched.
  const QStringList to = splitRecipients(recipients);
  if (to.isEmpty()) {
    base::messages().showMessage(QStringLiteral("Отсутствует информация об адресах "));
    return false;
  }
  QString error;
  if (!sendMailWithAttachment(settings, file, to, subject, &error)) {
    // The reason goes to the program's log for the technician; it never holds the password.
    qWarning().noquote() << "Mail to" << to.join(QStringLiteral(", ")) << "failed:" << error;
    base::messages().showMessage(QStringLiteral("Ошибка при отправке файла "));
    return false;
  }
  // The message shows the recipients as typed, not the split list.
  base::messages().showMessage(QStringLiteral("Файл отправлен ") + recipients);
  return true;
}

}  // namespace exporting
