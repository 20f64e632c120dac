/*
 * Writes and reads the daily log's lines. formatLogLine puts the stamp in kStampFormat and the
 * arrow before the text. parseMoneyLogLine reads a line back with the same format, so a line
 * written here is read the same way. readMoneyLog passes each line of a file through
 * parseMoneyLogLine and keeps only the lines it accepts.
 */
#include "desk/money_log.h"

#include <QFile>
#include <QRegularExpression>
#include <QTextStream>

namespace desk {

namespace {

const QString kStampFormat = QStringLiteral("dd.MM.yyyy HH:mm:ss");
const QString kArrow = QStringLiteral(">->");

}  // namespace

QByteArray formatLogLine(const QDateTime& when, const QString& text) {
  return (when.toString(kStampFormat) + kArrow + QLatin1Char(' ') + text + QLatin1Char('\n'))
      .toUtf8();
}

// The value runs from just after the first ">name:" up to the next '>', or to the end of the line.
// For "...>Сумма:12.50>Код:3", piece("Сумма") gives "12.50" and piece("Код") gives "3".
QString MoneyLogLine::piece(const QString& name) const {
  const QString marker = QLatin1Char('>') + name + QLatin1Char(':');
  const int at = text.indexOf(marker);
  if (at < 0) return {};
  const int from = at + marker.size();
  const int end = text.indexOf(QLatin1Char('>'), from);
  return text.mid(from, end < 0 ? -1 : end - from);
}

std::optional<MoneyLogLine> parseMoneyLogLine(const QString& line) {
  // The pattern is anchored at the line's end, allowing trailing blanks. ">Билет:" is recognised
  // only when it comes before ">Последний чек:", and both are optional; ">Код:" is required.
  static const QRegularExpression tail(
      QStringLiteral("(?:>Билет:(\\d+))?(?:>Последний чек:(\\d+))?>Код:(\\d+)\\s*$"));
  const auto m = tail.match(line);
  if (!m.hasMatch()) return std::nullopt;
  MoneyLogLine out;
  out.text = line;
  const int arrow = line.indexOf(kArrow);
  // A line without the arrow gets an empty stamp, so written stays invalid.
  out.stamp = arrow < 0 ? QString() : line.left(arrow).trimmed();
  out.written = QDateTime::fromString(out.stamp, kStampFormat);
  if (m.capturedLength(1) > 0) out.key = m.captured(1).toInt();
  if (m.capturedLength(2) > 0) out.lastCheckNo = m.captured(2).toInt();
  out.code = m.captured(3).toInt();
  return out;
}

std::vector<MoneyLogLine> readMoneyLog(const QString& path, bool* opened) {
  std::vector<MoneyLogLine> out;
  QFile f(path);
  const bool ok = f.open(QIODevice::ReadOnly | QIODevice::Text);
  if (opened) *opened = ok;
  if (!ok) return out;
  QTextStream in(&f);
  while (!in.atEnd()) {
    if (auto l = parseMoneyLogLine(in.readLine())) out.push_back(std::move(*l));
  }
  return out;
}

}  // namespace desk
