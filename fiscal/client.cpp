/*
 * Connects the desk to a fiscal register by one of two routes and reads back document numbers and
 * cash. When station.fp exists in the configured folder, port, speed, model and cashier come from
 * it, falling back to the station settings and probing a port list when no port is given. That
 * route sends JSON over HTTP to a driver service: /connect first, then cycle state, cash moves,
 * reports and receipts, each request carrying url, serial and model. Without the file, an
 * automation driver is created through the injected factory, initialised and given the printer
 * lock, and its fixed-width text answers are parsed. FpDocInfo uses whichever route is connected.
 */
#include "fiscal/client.h"

#include <httplib.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QSysInfo>

#include "base/messages.h"
#include "base/money.h"

namespace fiscal {

namespace {

// Texts for the cashier. kNoAnswer and kDriverError are put in front of the cleaned service
// answer.
const QString kNotConnected = QStringLiteral("Аппарат не подключен ");
const QString kNoAnswer = QStringLiteral("Ошибка ответа ");
const QString kDriverError = QStringLiteral("Ошибка драйвера ");
const QString kConnected = QStringLiteral(" Подключен кассовый аппарат Mars ");
const QString kConnectFailed = QStringLiteral("Ошибка при подключении кассового аппарата Mars80");
const QString kReinitDone = QStringLiteral(" Готово ");
const QString kReinitFailed = QStringLiteral(" Ошибка при инициализации кассы  ");
// A reinit always creates this program name, whatever driver.DriverName holds.
const QString kReinitProgram = QStringLiteral("M301Manager.Application");

void show(const QString& text) {
  base::messages().showMessage(text);
}

int envInt(const char* name, int fallback) {
  // An unset, blank or non-numeric variable keeps the fallback; "0" parses, so it does replace the
  // value.
  bool ok = false;
  const int v = qEnvironmentVariable(name).trimmed().toInt(&ok);
  return ok ? v : fallback;
}

// A text file as the desk wrote it: UTF-8 when it is valid UTF-8, else the ANSI code page.
QString readText(const QByteArray& bytes) {
  // The whole file is decoded at once. A single invalid UTF-8 sequence sets hasError, and then the
  // whole file is read as cp1251, never a mix of the two.
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString s = utf8.decode(bytes);
  return utf8.hasError() ? fromCp1251(bytes) : s;
}

// A JSON value read as text, as the service's answer is read.
QString valueText(const Json& v) {
  // A number keeps its JSON text (1234.5 gives "1234.5"), so nal and lastNumDoc parse whether the
  // service sends strings or numbers. Any other type becomes empty and makes the later parse fail.
  if (v.is_string()) return qtext(v);
  if (v.is_number()) return QString::fromStdString(v.dump());
  return {};
}

}  // namespace

RegisterSettings RegisterSettings::read(const std::function<QVariant(const QString&)>& column) {
  // Each column is read by name through the callback; QVariant's conversions turn a null or
  // non-numeric value into 0 or an empty string.
  RegisterSettings s;
  s.FP_SPEED = column(QStringLiteral("FP_SPEED")).toInt();
  s.FP_NAME = column(QStringLiteral("FP_NAME")).toString();
  s.FP_CASHIER = column(QStringLiteral("FP_CASHIER")).toInt();
  s.FP_PASSWORD = column(QStringLiteral("FP_PASSWORD")).toInt();
  s.FP_SN = column(QStringLiteral("FP_SN")).toString();
  s.PORTS = column(QStringLiteral("PORTS")).toString();
  return s;
}

ClientConfig ClientConfig::withEnvironment() const {
  // Works on a copy, leaving this config unchanged. ST_FP_ACCESS_CODE replaces the code whenever
  // it is set, even when it is empty.
  ClientConfig c = *this;
  c.timeoutMs = envInt("ST_FP_TIMEOUT_MS", c.timeoutMs);
  c.servicePort = envInt("ST_FP_SERVICE_PORT", c.servicePort);
  if (qEnvironmentVariableIsSet("ST_FP_ACCESS_CODE"))
    c.accessCode = qEnvironmentVariable("ST_FP_ACCESS_CODE");
  return c;
}

FiscalClient::FiscalClient(ClientConfig cfg) : config(std::move(cfg)) {}

FiscalClient::~FiscalClient() {
  // Destroying the client gives up the automation driver's printer lock.
  ReleaseRegister();
}

QString FiscalClient::stationFpPath() const {
  return QDir(config.folder).filePath(QStringLiteral("station.fp"));
}

bool FiscalClient::stationFpExists() const {
  return QFileInfo(stationFpPath()).isFile();
}

// ---------------------------------------------------------------- login

bool FiscalClient::ConnectRegister() {
  // station.fp chooses the route on every call. Once connected, the service route returns at once
  // without reading the file again; FpConnected is set only after /connect succeeds.
  if (stationFpExists()) {
    if (FpConnected) return true;
    if (!FpReadConfig()) return false;
    if (FpConnect()) {
      FpConnected = true;
      show(kConnected);
      return true;
    }
    show(kConnectFailed);
    return false;
  }
  // Without the file, the program name is driver.DriverName with ".Application" appended.
  return createDriver(driver.DriverName + QStringLiteral(".Application"));
}

bool FiscalClient::ReinitRegister() {
  // Always takes the automation route, even on a desk that has station.fp.
  ReleaseRegister();
  return createDriver(kReinitProgram);
}

bool FiscalClient::ReinitRegisterAndReport() {
  const bool ok = ReinitRegister();
  show(ok ? kReinitDone : kReinitFailed);
  return ok;
}

void FiscalClient::ReleaseRegister() {
  // Does nothing without a driver. The printer is unlocked before the driver is dropped, so the
  // lock is not left held.
  if (!ole_) return;
  ole_->UnlockPrinter();
  ole_.reset();
}

bool FiscalClient::createDriver(const QString& programName) {
  // A second session would hold the printer against this one: the old one goes first.
  ReleaseRegister();
  // The cashier callback is optional; without it the personnel number is sent empty.
  const QString nomer = cashierNomer ? cashierNomer() : QString();
  if (automationFactory) ole_ = automationFactory(programName);
  // With no factory, or when the factory has no driver for the name, this returns false and no
  // driver is held.
  if (!ole_) return false;
  const QString machine =
      config.machineName.isEmpty() ? QSysInfo::machineHostName() : config.machineName;
  // The literal "\\\\" is two backslashes put in front of the host name. Success needs InitEx to
  // return 1 and the printer lock within 3000 ms.
  if (ole_->InitEx(driver.DriverArg, nomer, config.accessCode, 0, config.programFile,
                   QStringLiteral("\\\\") + machine) == 1 &&
      ole_->LockPrinter(3000) == 1) {
    // The driver's own error dialogs are turned off; its errors are shown through ShowDriverError
    // instead.
    ole_->SetShowErrorMessages(0);
    return true;
  }
  // On any failure the driver is unlocked and dropped, so ole_ stays empty.
  ole_->UnlockPrinter();
  ole_.reset();
  return false;
}

// ---------------------------------------------------------------- station.fp

bool FiscalClient::FpReadConfig() {
  // Every value is reset first, so a failed read never keeps the previous connection's values and
  // leaves FpConnected false.
  FpConnected = false;
  FpPort = 0;
  FpSpeed = 0;
  FpModel.clear();
  FpCashierNum = 0;
  FpCashierPass = 0;
  FpSerial.clear();
  FpUrl.clear();
  FpPorts.clear();

  QFile f(stationFpPath());
  // A missing file is not an error here; every value then comes from the settings.
  if (f.exists()) {
    if (!f.open(QIODevice::ReadOnly)) {
      show(QStringLiteral("Не удается прочитать файл station.fp : ") + f.errorString());
      return false;
    }
    // Lines are split on '\n'; trimming removes a trailing '\r'. Lines without a colon and unknown
    // keys are skipped, and a repeated key overwrites the earlier value.
    const QStringList lines = readText(f.readAll()).split(QLatin1Char('\n'));
    for (const QString& raw : lines) {
      const qsizetype colon = raw.indexOf(QLatin1Char(':'));
      if (colon < 0) continue;
      const QString key = raw.left(colon).trimmed();
      const QString value = raw.mid(colon + 1).trimmed();
      // An empty value counts as 0, which the settings fallback fills later. A non-number shows
      // the line to the cashier and stops the read.
      auto number = [&](int& target) {
        if (value.isEmpty()) {
          target = 0;
          return true;
        }
        bool ok = false;
        target = value.toInt(&ok);
        if (!ok) show(QStringLiteral("Неверное значение в файле station.fp : ") + raw.trimmed());
        return ok;
      };
      if (key == QLatin1String("COM")) {
        if (!number(FpPort)) return false;
        // Only the low byte of the port is kept: COM: 257 becomes 1.
        FpPort &= 0xFF;
      } else if (key == QLatin1String("SPEED")) {
        if (!number(FpSpeed)) return false;
      } else if (key == QLatin1String("NAME")) {
        FpModel = value;
      } else if (key == QLatin1String("CASHIER")) {
        if (!number(FpCashierNum)) return false;
      } else if (key == QLatin1String("PASSWORD")) {
        if (!number(FpCashierPass)) return false;
      } else if (key == QLatin1String("SN")) {
        FpSerial = value;
      }
    }
  }

  // Zero or empty values from the file are replaced by the station's register settings.
  if (FpSpeed == 0) FpSpeed = settings.FP_SPEED;
  if (FpModel.isEmpty()) FpModel = settings.FP_NAME;
  if (FpCashierNum == 0) FpCashierNum = settings.FP_CASHIER;
  if (FpCashierPass == 0) FpCashierPass = settings.FP_PASSWORD;
  if (FpSerial.isEmpty()) FpSerial = settings.FP_SN;

  // With no port from the file, PORTS is parsed as a comma list with blank pieces skipped, and one
  // bad piece stops the read. If no probed port answers, the read still succeeds with FpPort 0.
  if (FpPort == 0) {
    for (const QString& piece : settings.PORTS.trimmed().split(QLatin1Char(','))) {
      if (piece.trimmed().isEmpty()) continue;
      bool ok = false;
      const int n = piece.trimmed().toInt(&ok);
      if (!ok) {
        show(QStringLiteral("Неверный список портов кассового аппарата : ") +
             settings.PORTS.trimmed());
        return false;
      }
      FpPorts.append(n);
    }
    FpPort = FpFindPort();
  }
  return true;
}

// ---------------------------------------------------------------- driver service

void FiscalClient::newHttpClient() {
  http_ = std::make_unique<httplib::Client>(config.host.toStdString(), config.servicePort);
  // A timeout that is not positive becomes 10000 ms. It is split into seconds and microseconds, so
  // 2500 ms gives 2 s and 500000 µs.
  const int ms = config.timeoutMs > 0 ? config.timeoutMs : 10000;
  http_->set_connection_timeout(ms / 1000, (ms % 1000) * 1000);
  http_->set_read_timeout(ms / 1000, (ms % 1000) * 1000);
  http_->set_write_timeout(ms / 1000, (ms % 1000) * 1000);
  // Keep-alive is off, so each request opens its own connection.
  http_->set_keep_alive(false);
}

PostResult FiscalClient::post(const Json& object, const QString& path, QByteArray* answer,
                              bool silent) {
  // Created lazily when a request comes before any connect or probe.
  if (!http_) newHttpClient();
  const QByteArray body = encodeBody(object);
  // No content type of our own: the service reads the body whatever the library labels it.
  auto res = http_->Post(path.toStdString(), httplib::Headers{}, body.constData(),
                         size_t(body.size()), std::string());
  // No response at all (refused or timed out) gives NoAnswer. The message then carries only the
  // prefix, because the body is empty.
  if (!res) {
    lastPost_ = PostResult::NoAnswer;
    if (!silent) show(kNoAnswer + FpErrorText(QByteArray()));
    return lastPost_;
  }
  const QByteArray received = QByteArray::fromStdString(res->body);
  // The answer is handed back for any response, refusals included; only status 200 counts as Ok.
  if (answer) *answer = received;
  if (res->status == 200) {
    lastPost_ = PostResult::Ok;
    return lastPost_;
  }
  lastPost_ = PostResult::Refused;
  if (!silent) show(kDriverError + FpErrorText(received));
  return lastPost_;
}

bool FiscalClient::FpPost(const Json& object, const QString& path) {
  return post(object, path, nullptr, false) == PostResult::Ok;
}

int FiscalClient::FpFindPort() {
  newHttpClient();
  for (int candidate : FpPorts) {
    // Brought into 0..255 even for negatives: -1 gives 255 and 300 gives 44. Each candidate gets a
    // silent /connect, such as "COM3:115200", and the first Ok wins.
    const int port = ((candidate % 256) + 256) % 256;
    Json body;
    body["url"] = QStringLiteral("COM%1:%2").arg(port).arg(FpSpeed).toStdString();
    body["cashierNum"] = FpCashierNum;
    body["cashierPass"] = FpCashierPass;
    body["model"] = jsonText(FpModel.trimmed());
    if (post(body, QStringLiteral("/connect"), nullptr, true) == PostResult::Ok) return port;
  }
  return 0;
}

bool FiscalClient::FpConnect() {
  newHttpClient();
  // FpUrl is kept here and reused by every later request.
  FpUrl = QStringLiteral("COM%1:%2").arg(FpPort).arg(FpSpeed);
  Json body;
  body["url"] = jsonText(FpUrl);
  body["cashierNum"] = FpCashierNum;
  body["cashierPass"] = FpCashierPass;
  body["model"] = jsonText(FpModel.trimmed());
  QByteArray answer;
  if (post(body, QStringLiteral("/connect"), &answer, false) != PostResult::Ok) return false;
  // Our own emulator says so in its answer; a real driver service does not, so a register is
  // never shown as an emulator unless one answered.
  const auto reply = decodeBody(answer);
  // decodeBody's result is checked before use, so an empty or unparsable answer leaves FpEmulator
  // false.
  FpEmulator = reply && reply->is_object() && reply->value("emulator", false) == true;
  return true;
}

CycleState FiscalClient::parseCycleState(const QByteArray& body) {
  // A parse error, a non-object or a missing key returns the default state. ok needs both values
  // to parse: "1234,50" gives 1234.5 and "0012" gives 12.
  CycleState s;
  Json j;
  try {
    j = Json::parse(body.toStdString());
  } catch (const Json::exception&) {
    return s;
  }
  if (!j.is_object() || !j.contains("nal") || !j.contains("lastNumDoc")) return s;
  QString nal = valueText(j["nal"]).trimmed();
  nal.replace(QLatin1Char(','), QLatin1Char('.'));
  bool okCash = false, okNum = false;
  s.cash = nal.toDouble(&okCash);
  s.lastNumDoc = valueText(j["lastNumDoc"]).trimmed().toInt(&okNum);
  s.ok = okCash && okNum;
  return s;
}

CycleState FiscalClient::FpCycleState() {
  // Nothing is sent without a service connection.
  if (!FpConnected) {
    show(kNotConnected);
    return {};
  }
  Json body;
  body["url"] = jsonText(FpUrl);
  body["serial"] = jsonText(FpSerial.trimmed());
  body["model"] = jsonText(FpModel.trimmed());
  QByteArray answer;
  if (post(body, QStringLiteral("/cyclestate"), &answer, false) != PostResult::Ok) return {};
  const CycleState s = parseCycleState(answer);
  // A 200 answer that does not parse is still shown to the cashier as a bad answer.
  if (!s.ok) show(kNoAnswer + FpErrorText(answer));
  return s;
}

bool FiscalClient::FpServiceCash(bool out, double amount) {
  Json body;
  // Moves cash out by /soutput or in by /sinput; the amount is formatted by base::moneyText.
  body["url"] = jsonText(FpUrl);
  body["serial"] = jsonText(FpSerial);
  body["value"] = base::moneyText(amount).toStdString();
  body["model"] = jsonText(FpModel);
  return FpPost(body, out ? QStringLiteral("/soutput") : QStringLiteral("/sinput"));
}

Json FiscalClient::head(bool trimmed) const {
  // trimmed chooses whether serial and model are sent trimmed; the reports below send them as
  // stored.
  Json body;
  body["url"] = jsonText(FpUrl);
  body["serial"] = jsonText(trimmed ? FpSerial.trimmed() : FpSerial);
  body["model"] = jsonText(trimmed ? FpModel.trimmed() : FpModel);
  return body;
}

bool FiscalClient::FpXReport() {
  return FpPost(head(false), QStringLiteral("/xreport"));
}

bool FiscalClient::FpZReport() {
  return FpPost(head(false), QStringLiteral("/zreport"));
}

bool FiscalClient::FpReportByNumber(int first, int last) {
  Json body = head(false);
  body["startN"] = first;
  body["endN"] = last;
  return FpPost(body, QStringLiteral("/zreportn"));
}

// Dates are sent in yyyy-MM-dd form.
bool FiscalClient::FpReportByDate(const QDate& from, const QDate& to) {
  Json body = head(false);
  body["startD"] = from.toString(QStringLiteral("yyyy-MM-dd")).toStdString();
  body["endD"] = to.toString(QStringLiteral("yyyy-MM-dd")).toStdString();
  return FpPost(body, QStringLiteral("/zreportd"));
}

// A document copy also carries the cashier's number and password.
bool FiscalClient::FpCopyDoc(int number) {
  Json body;
  body["url"] = jsonText(FpUrl);
  body["model"] = jsonText(FpModel);
  body["serial"] = jsonText(FpSerial);
  body["cashierNum"] = FpCashierNum;
  body["cashierPass"] = FpCashierPass;
  body["numDoc"] = number;
  return FpPost(body, QStringLiteral("/doccopy"));
}

Json FiscalClient::zeroReceipt() {
  // One item with quantity 1 and price 0, both payments zero, not a return.
  Json item;
  item["itemName"] = jsonText(QStringLiteral("НУЛЕВОЙ ЧЕК"));
  item["itemQuantity"] = "1.000";
  item["itemUnitPrice"] = "0.00";
  item["sectionNumber"] = 1;
  item["taxNumber"] = 1;
  item["itemUnit"] = "";
  Json r;
  r["cash"] = "0.00";
  r["cashfree"] = "0.00";
  r["items"] = Json::array({item});
  r["isReturn"] = false;
  return r;
}

bool FiscalClient::FpZeroReceipt() {
  Json body;
  body["url"] = jsonText(FpUrl);
  body["serial"] = jsonText(FpSerial);
  body["receipt"] = zeroReceipt();
  body["model"] = jsonText(FpModel);
  return FpPost(body, QStringLiteral("/freceipt"));
}

Json FiscalClient::FpItem(const QString& text, int taxNumber, double quantity, double unitPrice) {
  Json item;
  item["itemName"] = jsonText(text);
  // The quantity goes through base::moneyText, the same as the price.
  item["itemQuantity"] = base::moneyText(quantity).toStdString();
  item["itemUnitPrice"] = base::moneyText(unitPrice).toStdString();
  item["sectionNumber"] = 1;
  item["taxNumber"] = taxNumber;
  item["itemUnit"] = "";
  return item;
}

Json FiscalClient::FpReceipt(const Json& items, bool isReturn, double cash, double cashfree,
                             ReceiptOrder order) {
  Json r;
  // Both orders set the same four keys with the same values; only the order of insertion differs.
  if (order == ReceiptOrder::ItemsFirst) {
    r["items"] = items;
    r["isReturn"] = isReturn;
    r["cash"] = base::moneyText(cash).toStdString();
    r["cashfree"] = base::moneyText(cashfree).toStdString();
  } else {
    r["cash"] = base::moneyText(cash).toStdString();
    r["cashfree"] = base::moneyText(cashfree).toStdString();
    r["items"] = items;
    r["isReturn"] = isReturn;
  }
  return r;
}

Json FiscalClient::receiptRequest(const QStringList& header, const Json& receipt,
                                  const QStringList& footer) const {
  // Header and footer lines each become a JSON array of strings, under "headerTextF" and
  // "footerText".
  auto lines = [](const QStringList& l) {
    Json a = Json::array();
    for (const QString& s : l) a.push_back(jsonText(s));
    return a;
  };
  Json body;
  body["url"] = jsonText(FpUrl);
  body["serial"] = jsonText(FpSerial);
  body["headerTextF"] = lines(header);
  body["receipt"] = receipt;
  body["footerText"] = lines(footer);
  body["model"] = jsonText(FpModel);
  return body;
}

bool FiscalClient::FpSendReceipt(const QStringList& header, const Json& receipt,
                                 const QStringList& footer) {
  return FpPost(receiptRequest(header, receipt, footer), QStringLiteral("/freceipt"));
}

QString FiscalClient::FpErrorText(const QByteArray& body) {
  // The body is read as UTF-8, and only the exact uppercase tags listed are removed: "<B>No
  // paper</B>" gives "No paper", but "<b>" stays.
  QString text = QString::fromUtf8(body);
  for (const char* tag : {"<HTML>", "</HTML>", "<BODY>", "</BODY>", "<B>", "</B>"})
    text.remove(QLatin1String(tag), Qt::CaseSensitive);
  return text;
}

// ---------------------------------------------------------------- either driver

DocInfo FiscalClient::FpDocInfo() {
  // The service route is tried first when connected, then the automation driver. On any failure ok
  // stays false, and lastNumber and cash keep their defaults.
  DocInfo info;
  if (FpConnected) {
    const CycleState s = FpCycleState();
    if (!s.ok) return info;
    info.lastNumber = s.lastNumDoc;
    info.cash = s.cash;
    info.ok = true;
    return info;
  }
  if (!ole_) {
    // Neither driver is there (the login could not connect one): say so instead of
    // reading numbers from nowhere.
    show(kNotConnected);
    return info;
  }
  // Only the last document's number is needed; the text document's number is not asked for.
  if (!ParseDocumentsInfo(ole_->GetDocumentsInfo(), &info.lastNumber, nullptr)) {
    show(QStringLiteral(" Не удается прочитать номер документа "));
    return info;
  }
  info.cash = ParseCashInfo(ole_->GetCashInfo(), false);
  info.ok = true;
  return info;
}

bool FiscalClient::ParseDocumentsInfo(const QString& text, int* lastNumber, int* lastTextNumber) {
  constexpr int kWidth = 10;
  // Two 10-character fields. Each may hold only ASCII digits and blanks, with at least one digit:
  // "0000000123      0045" gives 123 and 45. "  12 34   " fails at toInt. The outputs are written
  // only when both fields parse.
  if (text.size() < 2 * kWidth) return false;
  int numbers[2] = {0, 0};
  for (int field = 0; field < 2; ++field) {
    const QString f = text.mid(field * kWidth, kWidth);
    bool digit = false;
    for (const QChar c : f) {
      if (c.isDigit() && c.unicode() < 128)
        digit = true;
      else if (c != QLatin1Char(' '))
        return false;
    }
    if (!digit) return false;
    bool ok = false;
    numbers[field] = f.trimmed().toInt(&ok);
    if (!ok) return false;  // blanks between the digits
  }
  if (lastNumber) *lastNumber = numbers[0];
  if (lastTextNumber) *lastTextNumber = numbers[1];
  return true;
}

QString FiscalClient::StripLeadingZeros(const QString& text) {
  // Blank or all-zero text gives "0"; otherwise leading zeros go after trimming, so "  000450 "
  // gives "450".
  const QString t = text.trimmed();
  if (t.isEmpty() || t == QLatin1String("0") || t == QLatin1String("0000000000") ||
      t == QLatin1String("00000000000"))
    return QStringLiteral("0");
  qsizetype i = 0;
  while (i < t.size() && t[i] == QLatin1Char('0')) ++i;
  const QString rest = t.mid(i);
  return rest.isEmpty() ? QStringLiteral("0") : rest;
}

double FiscalClient::ParseCashInfo(const QString& text, bool withExtras) {
  // Blank text returns 0, the same as an empty register.
  if (text.trimmed().isEmpty()) return 0;
  // from1 is a 1-based position, so kopecks(56) reads mid(55, 11). "00000012345" gives 12345
  // kopecks, which is 123.45; a non-numeric field counts as 0.
  auto kopecks = [&](int from1) { return StripLeadingZeros(text.mid(from1 - 1, 11)).toLongLong(); };
  qint64 k = kopecks(56);
  // With extras, the second amount is added to the cash and the third is taken away.
  if (withExtras) k += kopecks(67) - kopecks(78);
  return double(k) / 100.0;
}

// ---------------------------------------------------------------- automation driver

void FiscalClient::ShowDriverError() {
  // Shows the driver's last error, then aborts the open check.
  if (!ole_) return;
  show(ole_->LastErrorMessage());
  ole_->AbortCheck();
}

bool FiscalClient::DriverStep(qint64 result) {
  // Any non-zero result counts as success. A zero shows the driver's error and aborts the check,
  // so this fits only calls whose zero means failure.
  if (result != 0) return true;
  ShowDriverError();
  return false;
}

}  // namespace fiscal
