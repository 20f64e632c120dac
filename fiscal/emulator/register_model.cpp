/*
 * Keeps the state of one emulated fiscal register: the document counter, the cash in the drawer,
 * the shift totals, the key position, the printer owner and the journal. All of it sits behind one
 * mutex. print checks a Document, then numbers it, moves the cash, updates the shift and journals
 * it. documentJson and documentFromJson convert documents to and from JSON, and documentTape
 * renders them as tape text. Each public change ends with saveLocked, which writes stateJsonLocked
 * to the state file, and load reads such a file back.
 */
#include "fiscal/emulator/register_model.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "base/money.h"

namespace fiscal {

namespace {

// Links a kind to its journal name (the JSON "kind" value) and to the heading printed on the tape.
struct KindName {
  DocKind kind;
  const char* name;
  const char* title;  // as printed on the tape
};

const KindName kKinds[] = {
    {DocKind::Receipt, "receipt", "ФИСКАЛЬНЫЙ ЧЕК"},
    {DocKind::Return, "return", "ЧЕК ВОЗВРАТА"},
    {DocKind::Zero, "zero", "НУЛЕВОЙ ЧЕК"},
    {DocKind::CashIn, "cashIn", "СЛУЖЕБНЫЙ ВНОС"},
    {DocKind::CashOut, "cashOut", "СЛУЖЕБНАЯ ВЫДАЧА"},
    {DocKind::XReport, "xReport", "X-ОТЧЕТ"},
    {DocKind::ZReport, "zReport", "Z-ОТЧЕТ"},
    {DocKind::ReportByNumber, "reportByNumber", "ПЕРИОДИЧЕСКИЙ ОТЧЕТ ПО НОМЕРАМ"},
    {DocKind::ReportByDate, "reportByDate", "ПЕРИОДИЧЕСКИЙ ОТЧЕТ ПО ДАТАМ"},
    {DocKind::Copy, "copy", "КОПИЯ"},
    {DocKind::Text, "text", "ТЕКСТОВЫЙ ДОКУМЕНТ"},
};

// Searches kKinds in order; a kind missing from the table falls back to the first entry rather
// than failing.
const KindName& kindInfo(DocKind k) {
  for (const auto& e : kKinds)
    if (e.kind == k) return e;
  return kKinds[0];
}

// Matches the journal name exactly and case-sensitively; on no match k is left as it was and false
// is returned.
bool kindFromName(const QString& name, DocKind& k) {
  for (const auto& e : kKinds)
    if (name == QLatin1String(e.name)) {
      k = e.kind;
      return true;
    }
  return false;
}

bool isReceipt(DocKind k) {
  return k == DocKind::Receipt || k == DocKind::Return || k == DocKind::Zero;
}

Json textArray(const QStringList& l) {
  Json a = Json::array();
  for (const auto& s : l) a.push_back(jsonText(s));
  return a;
}

// Returns an empty list when the key is missing or not an array, and silently skips elements that
// are not strings.
QStringList textList(const Json& j, const char* key) {
  QStringList out;
  if (j.contains(key) && j[key].is_array())
    for (const auto& e : j[key])
      if (e.is_string()) out << qtext(e);
  return out;
}

// Returns the string value of key, or an empty string when the key is missing or not a string.
QString money(const Json& j, const char* key) {
  return j.contains(key) && j[key].is_string() ? qtext(j[key]) : QString();
}

// Yields 0 both when the key is missing and when its text does not parse with two decimals.
qint64 kopecksOf(const Json& j, const char* key) {
  return base::parseFixed(money(j, key), 2).value_or(0);
}

constexpr int kTapeWidth = 40;

// Right-aligns right against a 40-column line; for example, a 10-char left and a 6-char right get
// 24 spaces, and text that overflows still gets one space.
QString tapeLine(const QString& left, const QString& right) {
  const int pad = kTapeWidth - int(left.size()) - int(right.size());
  return left + QString(qMax(1, pad), QLatin1Char(' ')) + right;
}

// Renders thousandths as a fixed three-decimal text: 1500 gives "1.500", 250 gives "0.250".
QString quantityText(qint64 milli) {
  return QStringLiteral("%1.%2").arg(milli / 1000).arg(int(milli % 1000), 3, 10, QLatin1Char('0'));
}

}  // namespace

QString docKindName(DocKind kind) {
  return QString::fromLatin1(kindInfo(kind).name);
}

// Signed sum, so refund lines with negative sums make the total negative.
qint64 Document::total() const {
  qint64 t = 0;
  for (const auto& l : lines) t += l.sumKopecks;
  return t;
}

// The whole call holds the mutex, so the checks and the changes that follow are seen as one step;
// every rejection returns before any state is touched.
QString RegisterModel::print(Document& doc, bool keepNumber) {
  std::lock_guard lock(mutex_);
  qint64 cashMove = 0;
  switch (doc.kind) {
    case DocKind::Receipt:
    case DocKind::Return:
    case DocKind::Zero: {
      if (doc.lines.isEmpty()) return QStringLiteral("Чек не содержит строк");
      if (doc.cash < 0 || doc.cashless < 0) return QStringLiteral("Неверная сумма оплаты");
      const qint64 t = doc.total();
      // Payment must match the lines in absolute value: lines summing to -15000 with cash 10000
      // and cashless 5000 pass, because 15000 == 10000 + 5000.
      if ((t < 0 ? -t : t) != doc.cash + doc.cashless)
        return QStringLiteral("Сумма строк чека (%1) не равна сумме оплаты (%2)")
            .arg(base::kopecksText(t < 0 ? -t : t), base::kopecksText(doc.cash + doc.cashless));
      // A sale receipt whose lines add up to a negative total is treated like a refund; only the
      // cash part leaves the drawer and is checked against it, because cashless money never enters
      // cash_.
      const bool payout = doc.kind == DocKind::Return || t < 0;
      if (payout && doc.cash > cash_) return QStringLiteral("Недостаточно наличных в кассе");
      cashMove = payout ? -doc.cash : doc.cash;
      break;
    }
    case DocKind::CashIn:
      if (doc.amount <= 0) return QStringLiteral("Неверная сумма");
      cashMove = doc.amount;
      break;
    case DocKind::CashOut:
      if (doc.amount <= 0) return QStringLiteral("Неверная сумма");
      if (doc.amount > cash_) return QStringLiteral("Недостаточно наличных в кассе");
      cashMove = -doc.amount;
      break;
    case DocKind::Copy: {
      if (journal_.isEmpty()) return QStringLiteral("Документ не найден");
      // A copy of 0 means the last journalled document, and that number is written back into doc.
      if (doc.copyOf == 0) doc.copyOf = journal_.last().number;
      bool found = false;
      for (const auto& d : journal_)
        if (d.number == doc.copyOf && !d.numberKept) found = true;
      if (!found) return QStringLiteral("Документ %1 не найден").arg(doc.copyOf);
      break;
    }
    case DocKind::ReportByDate:
      if (!doc.from.isValid() || !doc.to.isValid()) return QStringLiteral("Неверная дата");
      break;
    default:
      break;
  }

  // Reached only after every check passed, so a rejected document gets no time or number.
  doc.time = QDateTime::currentDateTime();
  // keepNumber reuses the current counter without advancing it: with lastNumber_ 41 the document
  // is numbered 41 again; without it, it gets 42 and the counter becomes 42.
  if (keepNumber) {
    doc.number = lastNumber_;
    doc.numberKept = true;
  } else {
    doc.number = ++lastNumber_;
    doc.numberKept = false;
  }
  if (doc.kind == DocKind::Text) lastText_ = doc.number;
  cash_ += cashMove;

  // Only receipts and service cash movements open the shift; reports, copies and text documents
  // leave it as it is.
  const bool fiscal =
      isReceipt(doc.kind) || doc.kind == DocKind::CashIn || doc.kind == DocKind::CashOut;
  if (fiscal) shiftOpen_ = true;
  if (isReceipt(doc.kind)) {
    const qint64 t = doc.total();
    // Refunds add their absolute total; shiftCard_ collects the cashless part of sales and refunds
    // alike.
    if (doc.kind == DocKind::Return || t < 0)
      shiftRefunds_ += t < 0 ? -t : t;
    else
      shiftSales_ += t;
    shiftCard_ += doc.cashless;
  } else if (doc.kind == DocKind::CashIn) {
    shiftIn_ += doc.amount;
  } else if (doc.kind == DocKind::CashOut) {
    shiftOut_ += doc.amount;
  }

  // The reports print the shift's totals.
  if (doc.kind == DocKind::XReport || doc.kind == DocKind::ZReport) {
    // Built before the Z reset below, so a Z report prints the totals of the shift it closes; the
    // drawer cash is not part of the shift and is printed as it stands.
    doc.text = {QStringLiteral("Смена %1").arg(shiftNumber_),
                tapeLine(QStringLiteral("Продажи"), base::kopecksText(shiftSales_)),
                tapeLine(QStringLiteral("Возвраты"), base::kopecksText(shiftRefunds_)),
                tapeLine(QStringLiteral("В т.ч. безналичными"), base::kopecksText(shiftCard_)),
                tapeLine(QStringLiteral("Служебный внос"), base::kopecksText(shiftIn_)),
                tapeLine(QStringLiteral("Служебная выдача"), base::kopecksText(shiftOut_)),
                tapeLine(QStringLiteral("Наличных в кассе"), base::kopecksText(cash_))};
  }
  // Closing the shift zeroes its totals and advances the shift number, but the cash in the drawer
  // carries over to the next shift.
  if (doc.kind == DocKind::ZReport) {
    shiftOpen_ = false;
    ++shiftNumber_;
    shiftSales_ = shiftRefunds_ = shiftCard_ = shiftIn_ = shiftOut_ = 0;
  }

  // The journal holds the document as finally printed, with its number, time and report text, and
  // the state file is rewritten before returning.
  journal_.append(doc);
  saveLocked();
  return {};
}

int RegisterModel::lastDocNumber() const {
  std::lock_guard lock(mutex_);
  return lastNumber_;
}
int RegisterModel::lastTextNumber() const {
  std::lock_guard lock(mutex_);
  return lastText_;
}
qint64 RegisterModel::cashKopecks() const {
  std::lock_guard lock(mutex_);
  return cash_;
}
bool RegisterModel::shiftOpen() const {
  std::lock_guard lock(mutex_);
  return shiftOpen_;
}
int RegisterModel::shiftNumber() const {
  std::lock_guard lock(mutex_);
  return shiftNumber_;
}
qint64 RegisterModel::shiftSales() const {
  std::lock_guard lock(mutex_);
  return shiftSales_;
}
qint64 RegisterModel::shiftRefunds() const {
  std::lock_guard lock(mutex_);
  return shiftRefunds_;
}
QList<Document> RegisterModel::journal() const {
  std::lock_guard lock(mutex_);
  return journal_;
}

void RegisterModel::setLastDocNumber(int number) {
  std::lock_guard lock(mutex_);
  lastNumber_ = number;
  saveLocked();
}
void RegisterModel::setCashKopecks(qint64 kopecks) {
  std::lock_guard lock(mutex_);
  cash_ = kopecks;
  saveLocked();
}
void RegisterModel::clearJournal() {
  std::lock_guard lock(mutex_);
  journal_.clear();
  saveLocked();
}

// Scripted positions are answered first-in first-out, one per call, and each is consumed; after
// that, the set position is returned.
int RegisterModel::keyPosition() {
  std::lock_guard lock(mutex_);
  if (!keyScript_.empty()) {
    const int k = keyScript_.front();
    keyScript_.pop_front();
    return k;
  }
  return key_;
}
int RegisterModel::keyPositionNow() const {
  std::lock_guard lock(mutex_);
  return key_;
}
void RegisterModel::setKeyPosition(int position) {
  std::lock_guard lock(mutex_);
  key_ = position;
}
void RegisterModel::scriptKeyPositions(const QList<int>& positions) {
  std::lock_guard lock(mutex_);
  for (int p : positions) keyScript_.push_back(p);
}

// A repeated lock by the same owner succeeds; there is no count, so one unlockPrinter releases the
// printer however often it was locked.
bool RegisterModel::lockPrinter(const void* owner) {
  std::lock_guard lock(mutex_);
  if (lockOwner_ && lockOwner_ != owner) return false;
  lockOwner_ = owner;
  return true;
}
// An unlock by anyone but the current owner is ignored.
void RegisterModel::unlockPrinter(const void* owner) {
  std::lock_guard lock(mutex_);
  if (lockOwner_ == owner) lockOwner_ = nullptr;
}

// Optional members are written only when set, and money is written as text with two decimals, so
// the output can be read back by documentFromJson.
Json RegisterModel::documentJson(const Document& d) {
  Json j;
  j["number"] = d.number;
  j["kind"] = docKindName(d.kind).toStdString();
  j["time"] = d.time.toString(Qt::ISODate).toStdString();
  if (d.numberKept) j["numberKept"] = true;
  if (!d.source.isEmpty()) j["source"] = jsonText(d.source);
  if (!d.header.isEmpty()) j["header"] = textArray(d.header);
  if (isReceipt(d.kind)) {
    Json lines = Json::array();
    for (const auto& l : d.lines) {
      Json jl;
      jl["name"] = jsonText(l.name);
      jl["quantity"] = quantityText(l.quantityMilli).toStdString();
      jl["price"] = base::kopecksText(l.priceKopecks).toStdString();
      jl["sum"] = base::kopecksText(l.sumKopecks).toStdString();
      jl["section"] = l.section;
      jl["tax"] = l.tax;
      // A line code of 0 is left out and comes back as 0 when read.
      if (l.code) jl["code"] = l.code;
      lines.push_back(jl);
    }
    j["lines"] = lines;
    j["total"] = base::kopecksText(d.total()).toStdString();
    j["cash"] = base::kopecksText(d.cash).toStdString();
    j["cashless"] = base::kopecksText(d.cashless).toStdString();
    if (d.returnOf) j["returnOf"] = d.returnOf;
  }
  if (d.kind == DocKind::CashIn || d.kind == DocKind::CashOut)
    j["amount"] = base::kopecksText(d.amount).toStdString();
  if (d.kind == DocKind::ReportByNumber) {
    j["first"] = d.first;
    j["last"] = d.last;
  }
  if (d.kind == DocKind::ReportByDate) {
    j["from"] = d.from.toString(Qt::ISODate).toStdString();
    j["to"] = d.to.toString(Qt::ISODate).toStdString();
  }
  if (d.kind == DocKind::Copy) j["copyOf"] = d.copyOf;
  if (!d.text.isEmpty()) j["text"] = textArray(d.text);
  if (!d.footer.isEmpty()) j["footer"] = textArray(d.footer);
  return j;
}

// Only an object with an integer number and a known kind name is accepted; every other member
// falls back to a default (quantity 1000, section 1, tax 1, amounts 0). Lines are appended, so doc
// should start empty.
bool RegisterModel::documentFromJson(const Json& j, Document& d) {
  if (!j.is_object() || !j.contains("number") || !j.contains("kind")) return false;
  if (!j["number"].is_number_integer() || !j["kind"].is_string()) return false;
  if (!kindFromName(qtext(j["kind"]), d.kind)) return false;
  d.number = j["number"].get<int>();
  d.time = QDateTime::fromString(money(j, "time"), Qt::ISODate);
  d.numberKept = j.value("numberKept", false);
  d.source = money(j, "source");
  d.header = textList(j, "header");
  d.footer = textList(j, "footer");
  d.text = textList(j, "text");
  if (j.contains("lines") && j["lines"].is_array()) {
    for (const auto& jl : j["lines"]) {
      ReceiptLine l;
      l.name = money(jl, "name");
      l.quantityMilli = base::parseFixed(money(jl, "quantity"), 3).value_or(1000);
      l.priceKopecks = kopecksOf(jl, "price");
      l.sumKopecks = kopecksOf(jl, "sum");
      l.section = jl.value("section", 1);
      l.tax = jl.value("tax", 1);
      l.code = jl.value("code", 0);
      d.lines.append(l);
    }
  }
  d.cash = kopecksOf(j, "cash");
  d.cashless = kopecksOf(j, "cashless");
  d.amount = kopecksOf(j, "amount");
  d.first = j.value("first", 0);
  d.last = j.value("last", 0);
  d.from = QDate::fromString(money(j, "from"), Qt::ISODate);
  d.to = QDate::fromString(money(j, "to"), Qt::ISODate);
  d.copyOf = j.value("copyOf", 0);
  d.returnOf = j.value("returnOf", 0);
  return true;
}

Json RegisterModel::journalJson() const {
  std::lock_guard lock(mutex_);
  Json a = Json::array();
  for (const auto& d : journal_) a.push_back(documentJson(d));
  return a;
}

// Each document starts with a dashed rule, its title and the number and time; "(!)" after the
// number marks a document printed with a kept number.
QString RegisterModel::documentTape(const Document& d) {
  QStringList out;
  out << QString(kTapeWidth, QLatin1Char('-'));
  out << kindInfo(d.kind).title;
  out << tapeLine(QStringLiteral("N %1%2").arg(d.number).arg(d.numberKept ? " (!)" : ""),
                  d.time.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")));
  out << d.header;
  if (isReceipt(d.kind)) {
    if (d.returnOf) out << QStringLiteral("Возврат по чеку %1").arg(d.returnOf);
    for (const auto& l : d.lines) {
      out << l.name;
      out << tapeLine(QStringLiteral("  %1 x %2")
                          .arg(quantityText(l.quantityMilli), base::kopecksText(l.priceKopecks)),
                      QStringLiteral("%1 Н%2").arg(base::kopecksText(l.sumKopecks)).arg(l.tax));
    }
    out << tapeLine(QStringLiteral("СУММА"), base::kopecksText(d.total()));
    if (d.cash) out << tapeLine(QStringLiteral("НАЛИЧНЫМИ"), base::kopecksText(d.cash));
    if (d.cashless) out << tapeLine(QStringLiteral("КАРТОЙ"), base::kopecksText(d.cashless));
  }
  if (d.kind == DocKind::CashIn || d.kind == DocKind::CashOut)
    out << tapeLine(QStringLiteral("СУММА"), base::kopecksText(d.amount));
  if (d.kind == DocKind::ReportByNumber)
    out << QStringLiteral("С %1 ПО %2").arg(d.first).arg(d.last);
  if (d.kind == DocKind::ReportByDate)
    out << QStringLiteral("С %1 ПО %2")
               .arg(d.from.toString(QStringLiteral("dd.MM.yyyy")),
                    d.to.toString(QStringLiteral("dd.MM.yyyy")));
  if (d.kind == DocKind::Copy) out << QStringLiteral("КОПИЯ ДОКУМЕНТА N %1").arg(d.copyOf);
  out << d.text;
  out << d.footer;
  return out.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QString RegisterModel::tape() const {
  std::lock_guard lock(mutex_);
  QString out;
  for (const auto& d : journal_) out += documentTape(d);
  return out;
}

// Expects the mutex to be held by the caller, as stateJson and saveLocked do.
Json RegisterModel::stateJsonLocked() const {
  Json j;
  j["lastDocNumber"] = lastNumber_;
  j["lastTextNumber"] = lastText_;
  j["cash"] = base::kopecksText(cash_).toStdString();
  j["shiftOpen"] = shiftOpen_;
  j["shiftNumber"] = shiftNumber_;
  j["shiftSales"] = base::kopecksText(shiftSales_).toStdString();
  j["shiftRefunds"] = base::kopecksText(shiftRefunds_).toStdString();
  j["shiftCard"] = base::kopecksText(shiftCard_).toStdString();
  j["shiftIn"] = base::kopecksText(shiftIn_).toStdString();
  j["shiftOut"] = base::kopecksText(shiftOut_).toStdString();
  j["keyPosition"] = key_;
  Json a = Json::array();
  for (const auto& d : journal_) a.push_back(documentJson(d));
  j["journal"] = a;
  return j;
}

Json RegisterModel::stateJson() const {
  std::lock_guard lock(mutex_);
  return stateJsonLocked();
}

// Expects the mutex to be held; without a state file nothing is written, and an open failure is
// dropped silently. QSaveFile writes a temporary file and replaces the target only on commit.
void RegisterModel::saveLocked() const {
  if (stateFile_.isEmpty()) return;
  QSaveFile f(stateFile_);
  if (!f.open(QIODevice::WriteOnly)) return;
  f.write(QByteArray::fromStdString(stateJsonLocked().dump(1)));
  f.commit();
}

// Writes at once, so the file matches the current state even before the next change.
void RegisterModel::setStateFile(const QString& path) {
  std::lock_guard lock(mutex_);
  stateFile_ = path;
  saveLocked();
}

// An absent file returns true and leaves the state untouched; the state file path is not set by
// this call.
bool RegisterModel::load(const QString& path, QString* error) {
  QFile f(path);
  if (!f.exists()) return true;
  if (!f.open(QIODevice::ReadOnly)) {
    if (error) *error = QStringLiteral("cannot read %1: %2").arg(path, f.errorString());
    return false;
  }
  Json j;
  try {
    j = Json::parse(f.readAll().toStdString());
  } catch (const Json::exception& e) {
    if (error) *error = QStringLiteral("%1 is not a register state: %2").arg(path, e.what());
    return false;
  }
  if (!j.is_object()) {
    if (error) *error = QStringLiteral("%1 is not a register state").arg(path);
    return false;
  }
  // The whole journal is converted before the mutex is taken, so one unreadable entry rejects the
  // file and leaves the current state unchanged.
  QList<Document> docs;
  if (j.contains("journal") && j["journal"].is_array())
    for (const auto& jd : j["journal"]) {
      Document d;
      if (!documentFromJson(jd, d)) {
        if (error) *error = QStringLiteral("%1: a journal entry cannot be read").arg(path);
        return false;
      }
      docs.append(d);
    }
  // Missing keys get the defaults of a fresh register (shift 1, key position 1); the key script
  // and the printer owner are kept.
  std::lock_guard lock(mutex_);
  lastNumber_ = j.value("lastDocNumber", 0);
  lastText_ = j.value("lastTextNumber", 0);
  cash_ = kopecksOf(j, "cash");
  shiftOpen_ = j.value("shiftOpen", false);
  shiftNumber_ = j.value("shiftNumber", 1);
  shiftSales_ = kopecksOf(j, "shiftSales");
  shiftRefunds_ = kopecksOf(j, "shiftRefunds");
  shiftCard_ = kopecksOf(j, "shiftCard");
  shiftIn_ = kopecksOf(j, "shiftIn");
  shiftOut_ = kopecksOf(j, "shiftOut");
  key_ = j.value("keyPosition", 1);
  journal_ = docs;
  return true;
}

}  // namespace fiscal
