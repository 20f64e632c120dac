#pragma once
// Sending a file (an export, a report) by mail through the station's SMTP server.

#include <QString>
#include <QStringList>

namespace exporting {

// The mail settings of the station (SETTING.S_SMTP, S_PORT, S_USER, S_PWORD, S_FROM); values
// are trimmed before use. An empty port means 25; an empty user sends without logging in.
// With a user the connection must be encrypted (STARTTLS, the server's certificate verified)
// before the login: a server that offers no TLS gets no password.
struct MailSettings {
  QString smtp;
  QString port;
  QString user;
  QString password;
  QString from;
  // Certificates to trust besides the system's (a station's own mail server); empty: the
  // system's only.
  QString caFile = {};
};

// Sends the file to the recipients (separated by ",", ";" or blanks) with the subject, and
// tells the cashier how it went: "Файл отправлен " + recipients, "Ошибка при отправке файла ",
// or "Отсутствует информация об адресах " when there is no recipient. True when sent.
bool SendFileByMail(const MailSettings& settings, const QString& file, const QString& recipients,
                    const QString& subject);

// The sending alone, without messages: false with a reason (never holding the password).
bool sendMailWithAttachment(const MailSettings& settings, const QString& file,
                            const QStringList& recipients, const QString& subject,
                            QString* error = nullptr);

// The addresses of a recipients text.
QStringList splitRecipients(const QString& recipients);

}  // namespace exporting
