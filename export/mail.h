#pragma once
// Sending a file (an export, a report) by mail through the station's SMTP server.

#include <QString>
#include <QStringList>

namespace exporting {

// The mail settings of the station (SETTING.S_SMTP, S_PORT, S_USER, S_PWORD, S_FROM); values
// are trimmed before use. An empty port means 25; an empty user sends without logging in.
struct MailSettings {
  QString smtp;
  QString port;
  QString user;
  QString password;
  QString from;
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
