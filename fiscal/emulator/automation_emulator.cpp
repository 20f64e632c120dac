/*
 * Plays the automation driver inside the process on a shared RegisterModel. Each call is first
 * appended to calls_, then passes through injected faults and through InitEx and LockPrinter as
 * the required first steps. The call is then checked against the open-document state in open_, and
 * checks, return checks and text documents collect their lines in doc_ until a close hands them to
 * the model's print. A 0 result always leaves its reason in error_, which LastErrorMessage
 * returns. The two factories at the end create sessions by program name; the default one puts
 * every session on one process-wide model.
 */
#include "fiscal/emulator/automation_emulator.h"

#include <QtGlobal>

#include "base/money.h"

namespace fiscal {

namespace {

// Zero-pads v to width, with a negative v counted as 0; right(width) keeps only the low digits of
// a wider value, so digits(42, 5) is "00042" and digits(123456, 3) is "456".
QString digits(qint64 v, int width) {
  return QStringLiteral("%1").arg(v < 0 ? 0 : v, width, 10, QLatin1Char('0')).right(width);
}

}  // namespace

AutomationEmulator::AutomationEmulator(std::shared_ptr<RegisterModel> model, Options options)
    : model_(std::move(model)), options_(std::move(options)) {}

// Releases this session's hold on the model's printer even when UnlockPrinter was never called, so
// a dropped session does not keep later sessions' LockPrinter failing.
AutomationEmulator::~AutomationEmulator() {
  model_->unlockPrinter(this);
}

// Replaces any fault already set for the same method; a count of zero or less is stored but never
// fires, because injected skips it.
void AutomationEmulator::failNext(const QString& method, const QString& error, int count) {
  faults_[method] = qMakePair(error, count);
}

// Adds to the pending count, so two calls of one each keep the number for the next two documents.
void AutomationEmulator::keepDocNumberNext(int count) {
  keepNumber_ += count;
}

void AutomationEmulator::answerDocumentsInfoNext(const QString& answer, int skip, int count) {
  docInfoAnswer_ = answer;
  docInfoSkip_ = skip;
  docInfoCount_ = count;
}

void AutomationEmulator::log(const QString& call) {
  calls_ << call;
}

// Sets error_ so LastErrorMessage reports the injected text, and erases the entry when its last
// pending failure fires.
bool AutomationEmulator::injected(const QString& method) {
  auto it = faults_.find(method);
  if (it == faults_.end() || it->second <= 0) return false;
  error_ = it->first;
  if (--it->second == 0) faults_.erase(it);
  return true;
}

int AutomationEmulator::fail(const QString& error) {
  error_ = error;
  return 0;
}

// The injected fault is tested first, so it fires even before InitEx; only then come the
// initialised and locked checks, in that order.
bool AutomationEmulator::ready(const QString& method) {
  if (injected(method)) return false;
  if (!initialised_) {
    error_ = QStringLiteral("Драйвер не инициализирован");
    return false;
  }
  if (!locked_) {
    error_ = QStringLiteral("Принтер не захвачен");
    return false;
  }
  return true;
}

// The keep counter drops only after the model printed, so a failed print does not use up a kept
// number; error_ is cleared so a success leaves no stale reason.
int AutomationEmulator::printDoc(Document& doc) {
  doc.source = QStringLiteral("automation");
  const bool keep = keepNumber_ > 0;
  const QString err = model_->print(doc, keep);
  if (!err.isEmpty()) return fail(err);
  if (keep) --keepNumber_;
  error_.clear();
  return 1;
}

int AutomationEmulator::InitEx(int driverArg, const QString& cashierNomer,
                               const QString& accessCode, int reserved, const QString& programFile,
                               const QString& machine) {
  // The access code is a secret of the installation: never written to the call log.
  log(QStringLiteral("InitEx(%1,%2,***,%3,%4,%5)")
          .arg(driverArg)
          .arg(cashierNomer)
          .arg(reserved)
          .arg(programFile, machine));
  // Logged before the fault check, so calls() also lists the calls that failed.
  if (injected(QStringLiteral("InitEx"))) return 0;
  // An empty configured code accepts any code; a wrong code leaves initialised_ as it was, so an
  // earlier successful InitEx still counts.
  if (!options_.accessCode.isEmpty() && accessCode != options_.accessCode)
    return fail(QStringLiteral("Неверный код доступа"));
  initialised_ = true;
  return 1;
}

int AutomationEmulator::LockPrinter(int timeoutMs) {
  log(QStringLiteral("LockPrinter(%1)").arg(timeoutMs));
  if (injected(QStringLiteral("LockPrinter"))) return 0;
  if (!initialised_) return fail(QStringLiteral("Драйвер не инициализирован"));
  // The model holds the printer per session, so this fails while another session on the same model
  // has it.
  if (!model_->lockPrinter(this)) return fail(QStringLiteral("Принтер занят другой программой"));
  locked_ = true;
  return 1;
}

// Releases unconditionally, even when this session never locked.
void AutomationEmulator::UnlockPrinter() {
  log(QStringLiteral("UnlockPrinter()"));
  model_->unlockPrinter(this);
  locked_ = false;
}

void AutomationEmulator::SetShowErrorMessages(int value) {
  log(QStringLiteral("ShowErrorMessages=%1").arg(value));
  showErrors_ = value;
}

int AutomationEmulator::GetPrinterKeyPosition() {
  log(QStringLiteral("GetPrinterKeyPosition()"));
  return model_->keyPosition();
}

// Needs neither InitEx nor the lock. With answerDocumentsInfoNext(answer, 1, 2) the calls give the
// true text, then answer twice, then the true text again.
QString AutomationEmulator::GetDocumentsInfo() {
  log(QStringLiteral("GetDocumentsInfo()"));
  if (docInfoCount_ > 0) {
    if (docInfoSkip_ > 0) {
      --docInfoSkip_;
    } else {
      --docInfoCount_;
      return docInfoAnswer_;
    }
  }
  // Thirty digits: the last document's number, the last text document's and the shift number, ten
  // each.
  return digits(model_->lastDocNumber(), 10) + digits(model_->lastTextNumber(), 10) +
         digits(model_->shiftNumber(), 10);
}

QString AutomationEmulator::GetCashInfo() {
  log(QStringLiteral("GetCashInfo()"));
  // 1-10 shift, 11-25 sales, 26-40 refunds, 41-55 reserved, 56-66 cash, 67-77 and 78-88 the
  // amounts of a receipt still open (sold and refunded), all in kopecks.
  qint64 openIn = 0, openOut = 0;
  // A return check, or a receipt whose total is negative, counts into the refunded amount as an
  // absolute value: a return with a total of -500 gives openOut 500.
  if (open_ == Open::Check || open_ == Open::ReturnCheck) {
    const qint64 t = doc_.total();
    (open_ == Open::ReturnCheck || t < 0 ? openOut : openIn) += t < 0 ? -t : t;
  }
  return digits(model_->shiftNumber(), 10) + digits(model_->shiftSales(), 15) +
         digits(model_->shiftRefunds(), 15) + digits(0, 15) + digits(model_->cashKopecks(), 11) +
         digits(openIn, 11) + digits(openOut, 11);
}

QString AutomationEmulator::LastErrorMessage() {
  log(QStringLiteral("LastErrorMessage()"));
  return error_;
}

// Drops any open document, a text one included, without the ready checks; the number from
// SetReturnCheckNumber is kept.
void AutomationEmulator::AbortCheck() {
  log(QStringLiteral("AbortCheck()"));
  open_ = Open::None;
  doc_ = Document();
  direction_ = 0;
}

// This setter and the next three only log; SetCheckBottomLine adds no footer, only
// SetCheckBottomLineEx does.
void AutomationEmulator::SetTaxesCalcMode(int mode) {
  log(QStringLiteral("SetTaxesCalcMode(%1)").arg(mode));
}
void AutomationEmulator::SetTableMode(int mode) {
  log(QStringLiteral("SetTableMode(%1)").arg(mode));
}
void AutomationEmulator::SetCheckMessagesMode(int mode) {
  log(QStringLiteral("SetCheckMessagesMode(%1)").arg(mode));
}
void AutomationEmulator::SetCurrentCheckDirection(int direction) {
  log(QStringLiteral("SetCurrentCheckDirection(%1)").arg(direction));
  direction_ = direction;
}
void AutomationEmulator::SetCheckBottomLine(const QString& text) {
  log(QStringLiteral("SetCheckBottomLine(%1)").arg(text));
}

int AutomationEmulator::OpenCheck(int desk) {
  log(QStringLiteral("OpenCheck(%1)").arg(desk));
  if (!ready(QStringLiteral("OpenCheck"))) return 0;
  if (open_ != Open::None) return fail(QStringLiteral("Документ уже открыт"));
  // The key must be in position 1 at this moment, as the model reports it now.
  if (model_->keyPositionNow() != 1) return fail(QStringLiteral("Ключ не в положении Р"));
  open_ = Open::Check;
  doc_ = Document();
  doc_.kind = DocKind::Receipt;
  direction_ = 0;
  return 1;
}

int AutomationEmulator::OpenReturnCheck(int desk) {
  log(QStringLiteral("OpenReturnCheck(%1)").arg(desk));
  if (!ready(QStringLiteral("OpenReturnCheck"))) return 0;
  if (open_ != Open::None) return fail(QStringLiteral("Документ уже открыт"));
  if (model_->keyPositionNow() != 1) return fail(QStringLiteral("Ключ не в положении Р"));
  open_ = Open::ReturnCheck;
  doc_ = Document();
  doc_.kind = DocKind::Return;
  // Takes the number from the last SetReturnCheckNumber, so that call must come before this one;
  // the number is never reset.
  doc_.returnOf = returnNumber_;
  direction_ = 0;
  return 1;
}

void AutomationEmulator::SetReturnCheckNumber(int number) {
  log(QStringLiteral("SetReturnCheckNumber(%1)").arg(number));
  returnNumber_ = number;
}

int AutomationEmulator::FreeTextLine(int kind, int flag1, int flag2, const QString& text) {
  log(QStringLiteral("FreeTextLine(%1,%2,%3,%4)").arg(kind).arg(flag1).arg(flag2).arg(text));
  if (injected(QStringLiteral("FreeTextLine"))) return 0;
  if (open_ == Open::None) return fail(QStringLiteral("Документ не открыт"));
  // In a text document every line goes to its text; in a check, lines before the first fiscal line
  // form the header and later ones the text. kind and the flags are ignored.
  if (open_ == Open::Text || doc_.lines.isEmpty())
    (open_ == Open::Text ? doc_.text : doc_.header) << text;
  else
    doc_.text << text;
  return 1;
}

qint64 AutomationEmulator::FiscalLine(const QString& text, int quantity, qint64 kopecks,
                                      int reserved, int mode1, int mode2, int code) {
  log(QStringLiteral("FiscalLine(%1,%2,%3,%4,%5,%6,%7)")
          .arg(text)
          .arg(quantity)
          .arg(kopecks)
          .arg(reserved)
          .arg(mode1)
          .arg(mode2)
          .arg(code));
  if (injected(QStringLiteral("FiscalLine"))) return 0;
  if (open_ != Open::Check && open_ != Open::ReturnCheck)
    return fail(QStringLiteral("Чек не открыт"));
  // The amount must be positive; the sign comes only from direction_, so after
  // SetCurrentCheckDirection(1) the line is negative.
  if (kopecks <= 0) return fail(QStringLiteral("Неверная сумма"));
  ReceiptLine l;
  l.name = text;
  // The quantity is informative (baggage places); the amount is the line's total.
  l.quantityMilli = qint64(qMax(quantity, 1)) * 1000;
  const qint64 signedSum = direction_ == 1 ? -kopecks : kopecks;
  l.sumKopecks = signedSum;
  // A quantity of zero or less counts as one. When the sum does not divide evenly, the line
  // becomes one unit at the full sum: 1000 kopecks over 3 gives 333 × 3 = 999, so the line is
  // quantity 1000 (one unit) at price 1000.
  l.priceKopecks = signedSum / qMax(quantity, 1);
  if (l.priceKopecks * qMax(quantity, 1) != signedSum) {
    l.quantityMilli = 1000;
    l.priceKopecks = signedSum;
  }
  l.code = code;
  doc_.lines.append(l);
  // Returns the unsigned amount whatever the direction.
  return kopecks;
}

int AutomationEmulator::SetCheckBottomLineEx(int index, int flag1, int flag2, const QString& text) {
  log(QStringLiteral("SetCheckBottomLineEx(%1,%2,%3,%4)")
          .arg(index)
          .arg(flag1)
          .arg(flag2)
          .arg(text));
  if (injected(QStringLiteral("SetCheckBottomLineEx"))) return 0;
  if (open_ != Open::Check && open_ != Open::ReturnCheck)
    return fail(QStringLiteral("Чек не открыт"));
  // A negative index or an empty text is dropped without failing.
  if (index >= 0 && !text.isEmpty()) doc_.footer << text;
  return 1;
}

int AutomationEmulator::CloseCheck() {
  log(QStringLiteral("CloseCheck()"));
  if (injected(QStringLiteral("CloseCheck"))) return 0;
  if (open_ != Open::Check && open_ != Open::ReturnCheck)
    return fail(QStringLiteral("Чек не открыт"));
  const qint64 t = doc_.total();
  // The whole absolute total is paid in cash.
  doc_.cash = t < 0 ? -t : t;
  doc_.cashless = 0;
  // When the print fails, the check stays open with its lines, so the caller can close again or
  // call AbortCheck.
  if (!printDoc(doc_)) return 0;
  open_ = Open::None;
  doc_ = Document();
  direction_ = 0;
  return 1;
}

int AutomationEmulator::CloseCheckEx(int reserved1, qint64 kopecks, int reserved2, int reserved3,
                                     int reserved4) {
  log(QStringLiteral("CloseCheckEx(%1,%2,%3,%4,%5)")
          .arg(reserved1)
          .arg(kopecks)
          .arg(reserved2)
          .arg(reserved3)
          .arg(reserved4));
  if (injected(QStringLiteral("CloseCheckEx"))) return 0;
  if (open_ != Open::Check && open_ != Open::ReturnCheck)
    return fail(QStringLiteral("Чек не открыт"));
  const qint64 t = doc_.total();
  const qint64 due = t < 0 ? -t : t;
  // The cashless part may not exceed the amount due and the rest is cash: with 1500 due and 500
  // given, cashless is 500 and cash 1000.
  if (kopecks < 0 || kopecks > due) return fail(QStringLiteral("Неверная сумма оплаты"));
  doc_.cashless = kopecks;
  doc_.cash = due - kopecks;
  if (!printDoc(doc_)) return 0;
  open_ = Open::None;
  doc_ = Document();
  direction_ = 0;
  return 1;
}

int AutomationEmulator::OpenTextDocument() {
  log(QStringLiteral("OpenTextDocument()"));
  // Unlike the checks, a text document needs no key position.
  if (!ready(QStringLiteral("OpenTextDocument"))) return 0;
  if (open_ != Open::None) return fail(QStringLiteral("Документ уже открыт"));
  open_ = Open::Text;
  doc_ = Document();
  doc_.kind = DocKind::Text;
  return 1;
}

int AutomationEmulator::CloseTextDocument(int reserved) {
  log(QStringLiteral("CloseTextDocument(%1)").arg(reserved));
  if (injected(QStringLiteral("CloseTextDocument"))) return 0;
  if (open_ != Open::Text) return fail(QStringLiteral("Документ не открыт"));
  if (!printDoc(doc_)) return 0;
  open_ = Open::None;
  doc_ = Document();
  return 1;
}

void AutomationEmulator::PutToDisplay(const QString& line1, const QString& line2) {
  log(QStringLiteral("PutToDisplay(%1,%2)").arg(line1, line2));
  // Keeps the two lines joined by a newline, or only the first when the second is empty.
  display_ = line2.isEmpty() ? line1 : line1 + QLatin1Char('\n') + line2;
}

int AutomationEmulator::MoveCash(int direction, qint64 kopecks) {
  log(QStringLiteral("MoveCash(%1,%2)").arg(direction).arg(kopecks));
  if (!ready(QStringLiteral("MoveCash"))) return 0;
  if (open_ != Open::None) return fail(QStringLiteral("Документ уже открыт"));
  Document d;
  // Direction 1 is cash in and any other value cash out; the amount is not checked here.
  d.kind = direction == 1 ? DocKind::CashIn : DocKind::CashOut;
  d.amount = kopecks;
  return printDoc(d);
}

int AutomationEmulator::NullCheck() {
  log(QStringLiteral("NullCheck()"));
  if (!ready(QStringLiteral("NullCheck"))) return 0;
  if (open_ != Open::None) return fail(QStringLiteral("Документ уже открыт"));
  Document d;
  d.kind = DocKind::Zero;
  ReceiptLine l;
  l.name = QStringLiteral("НУЛЕВОЙ ЧЕК");
  // The zero receipt carries one named line and no amounts.
  d.lines.append(l);
  return printDoc(d);
}

int AutomationEmulator::XReport() {
  log(QStringLiteral("XReport()"));
  if (!ready(QStringLiteral("XReport"))) return 0;
  if (open_ != Open::None) return fail(QStringLiteral("Документ уже открыт"));
  Document d;
  d.kind = DocKind::XReport;
  return printDoc(d);
}

int AutomationEmulator::ZReport() {
  log(QStringLiteral("ZReport()"));
  if (!ready(QStringLiteral("ZReport"))) return 0;
  if (open_ != Open::None) return fail(QStringLiteral("Документ уже открыт"));
  Document d;
  d.kind = DocKind::ZReport;
  return printDoc(d);
}

int AutomationEmulator::PeriodicalFiscalReport(int first, int last) {
  log(QStringLiteral("PeriodicalFiscalReport(%1,%2)").arg(first).arg(last));
  if (!ready(QStringLiteral("PeriodicalFiscalReport"))) return 0;
  if (open_ != Open::None) return fail(QStringLiteral("Документ уже открыт"));
  Document d;
  d.kind = DocKind::ReportByNumber;
  d.first = first;
  d.last = last;
  return printDoc(d);
}

int AutomationEmulator::PeriodicalFiscalReportDate(const QDate& from, const QDate& to) {
  log(QStringLiteral("PeriodicalFiscalReportDate(%1,%2)")
          .arg(from.toString(Qt::ISODate), to.toString(Qt::ISODate)));
  if (!ready(QStringLiteral("PeriodicalFiscalReportDate"))) return 0;
  if (open_ != Open::None) return fail(QStringLiteral("Документ уже открыт"));
  Document d;
  d.kind = DocKind::ReportByDate;
  d.from = from;
  d.to = to;
  return printDoc(d);
}

AutomationFactory emulatorFactory(std::shared_ptr<RegisterModel> model,
                                  AutomationEmulator::Options options) {
  return [model, options](const QString& name) -> std::unique_ptr<AutomationDriver> {
    // The name must end in ".Application" and have something before it, so ".Application" alone
    // gives null.
    if (!name.endsWith(QLatin1String(".Application")) ||
        name.size() <= int(qstrlen(".Application")))
      return nullptr;
    // Each call makes a new session; all sessions from one factory share its model and options.
    return std::make_unique<AutomationEmulator>(model, options);
  };
}

AutomationFactory defaultAutomationFactory() {
  // Built once per process on the first call. When ST_FP_AUTOMATION_STATE is set, the model is
  // loaded from that file and keeps it as its state file; every later call reuses this model.
  static std::shared_ptr<RegisterModel> model = [] {
    auto m = std::make_shared<RegisterModel>();
    const QString state = qEnvironmentVariable("ST_FP_AUTOMATION_STATE");
    if (!state.isEmpty()) {
      m->load(state);
      m->setStateFile(state);
    }
    return m;
  }();
  AutomationEmulator::Options o;
  // Read again on each call of defaultAutomationFactory, unlike the model.
  o.accessCode = qEnvironmentVariable("ST_FP_ACCESS_CODE");
  return emulatorFactory(model, o);
}

}  // namespace fiscal
