/*
 * Renders a Receipt through whichever driver the register uses. ServiceRegister turns it into one
 * JSON "/freceipt" request built by FiscalClient, posts it on a fresh connection and maps the
 * post's result to a PrintResult. AutomationRegister calls the AutomationDriver step by step
 * through FiscalClient::DriverStep, stops at the first failing step, and prints a receipt of no
 * money that has textLines as a text document. Both forward to the one FiscalClient they share,
 * and failures reach the cashier through base::messages() or the client's ShowDriverError().
 */
#include "fiscal/register.h"

#include "base/messages.h"
#include "base/money.h"

namespace fiscal {

namespace {

// Messages shown to the cashier when the automation driver is missing, a receipt cannot be opened,
// the key stands wrong or the document numbers cannot be parsed.
const QString kNotConnected = QStringLiteral("Аппарат не подключен ");
const QString kCannotOpen = QStringLiteral("Не удается открыть чек");
const QString kKeyToX = QStringLiteral(" Установите ключ по положение X ");
const QString kKeyToZ = QStringLiteral(" Поставьте ключ в положение Z ");
const QString kNoNumbers = QStringLiteral(" Не удается прочитать номер документа ");

// The automation driver's key positions.
constexpr int kKeyX = 2;
constexpr int kKeyZ = 3;
// The automation driver's modes the desk prints every receipt with.
constexpr int kTaxesCalcMode = 1;
constexpr int kCheckMessagesMode = 1;

void show(const QString& text) {
  base::messages().showMessage(text);
}

// The price comes as its own argument rather than from i.kopecks, so that the no-money fallback
// can send the first line at 0. Quantity is formatted as an amount: a quantity of 2 gets the text
// of 200 kopecks.
Json serviceItem(const ReceiptItem& i, base::Kopecks kopecks) {
  Json item;
  item["itemName"] = jsonText(i.name);
  item["itemQuantity"] = base::kopecksText(base::Kopecks(i.quantity) * 100).toStdString();
  item["itemUnitPrice"] = base::kopecksText(kopecks).toStdString();
  item["sectionNumber"] = 1;
  item["taxNumber"] = i.tax;
  item["itemUnit"] = "";
  return item;
}

}  // namespace

bool waitForKeyPosition(AutomationDriver& driver, int position, const QString& message,
                        int maxTries) {
  // Each try reads the key first; a wrong position asks the cashier, and "no" ends the wait with
  // false. After maxTries wrong readings the result is false too.
  for (int i = 0; i < maxTries; ++i) {
    if (driver.GetPrinterKeyPosition() == position) return true;
    if (!base::messages().askYesNo(message, true)) return false;
  }
  return false;
}

// ---------------------------------------------------------------- driver service

DocInfo ServiceRegister::docInfo() {
  return c_.FpDocInfo();
}

ReceiptNumbers ServiceRegister::numbers(const Receipt&) {
  const DocInfo i = docInfo();
  // The service gives one document number, so both last and counter take it.
  return {i.ok, i.lastNumber, i.lastNumber};
}

Json ServiceRegister::request(const Receipt& r) const {
  Json items = Json::array();
  for (const ReceiptItem& i : r.items)
    if (i.kopecks > 0) items.push_back(serviceItem(i, i.kopecks));
  // A receipt of no money still goes out, its first line at 0.00, so that it has a number like
  // every other receipt.
  if (items.empty() && !r.items.empty()) {
    // A copy, so resetting the quantity leaves r untouched; when r has no items at all, items
    // stays empty.
    ReceiptItem first = r.items.front();
    first.quantity = 1;
    items.push_back(serviceItem(first, 0));
  }
  const std::string cash = base::kopecksText(r.cash).toStdString();
  const std::string card = base::kopecksText(r.card).toStdString();
  Json receipt;
  // The two branches set the same members and differ only in the order they are set.
  if (r.cashFirst) {
    receipt["cash"] = cash;
    receipt["cashfree"] = card;
    receipt["items"] = items;
    receipt["isReturn"] = r.refund;
  } else {
    receipt["items"] = items;
    receipt["isReturn"] = r.refund;
    receipt["cash"] = cash;
    receipt["cashfree"] = card;
  }
  return c_.receiptRequest(r.header, receipt, r.footer);
}

PrintResult ServiceRegister::print(const Receipt& r) {
  // Each receipt on a connection of its own, as the service expects.
  if (!c_.FpConnect()) return PrintResult::NotSent;
  c_.FpPost(request(r), QStringLiteral("/freceipt"));
  switch (c_.lastPost()) {
    case PostResult::Ok:
      return PrintResult::Printed;
    case PostResult::Refused:
      return PrintResult::Refused;
    // No answer falls through to NoAnswer: the receipt may have printed.
    case PostResult::NoAnswer:
      break;
  }
  return PrintResult::NoAnswer;
}

std::optional<double> ServiceRegister::drawerCash() {
  const CycleState s = c_.FpCycleState();
  // An unreadable cycle state yields no value rather than a zero.
  if (!s.ok) return std::nullopt;
  return s.cash;
}

bool ServiceRegister::xReport() {
  return c_.FpXReport();
}

bool ServiceRegister::zReport() {
  return c_.FpZReport();
}

bool ServiceRegister::moveCash(bool out, base::Kopecks kopecks) {
  // The service takes whole currency units: 12345 kopecks become 123.45.
  return c_.FpServiceCash(out, double(kopecks) / 100.0);
}

std::optional<QString> ServiceRegister::cashInfoText() {
  const CycleState s = c_.FpCycleState();
  if (!s.ok) return std::nullopt;
  return QStringLiteral(" Остаток в кассе Mars") + base::moneyField(s.cash);
}

// The service has no text documents; the lines become one message and the result is always true.
bool ServiceRegister::textDocument(const QStringList& lines) {
  show(lines.join('\n'));
  return true;
}

// ---------------------------------------------------------------- automation driver

bool AutomationRegister::isTextDocument(const Receipt& r) {
  return r.total() <= 0 && !r.textLines.isEmpty();
}

DocInfo AutomationRegister::docInfo() {
  return c_.FpDocInfo();
}

ReceiptNumbers AutomationRegister::numbers(const Receipt& r) {
  AutomationDriver* d = c_.OleDriver();
  if (d && isTextDocument(r)) {
    // A text document has numbers of its own; the log still names the last fiscal document.
    // An answer without its layout is no number: after printing, the outcome is unknown.
    ReceiptNumbers n;
    // The counter here is the text documents' own, so a text document is judged by that number
    // rather than by docInfo.
    n.ok = FiscalClient::ParseDocumentsInfo(d->GetDocumentsInfo(), &n.last, &n.counter);
    if (!n.ok) show(kNoNumbers);
    return n;
  }
  const DocInfo i = docInfo();
  return {i.ok, i.lastNumber, i.lastNumber};
}

PrintResult AutomationRegister::print(const Receipt& r) {
  AutomationDriver* d = c_.OleDriver();
  if (!d) {
    show(kNotConnected);
    return PrintResult::NotSent;
  }
  const bool ok = isTextDocument(r) ? printText(*d, r) : printReceipt(*d, r);
  // Every failure after the driver is found counts as Refused, never as NoAnswer.
  return ok ? PrintResult::Printed : PrintResult::Refused;
}

bool AutomationRegister::printReceipt(AutomationDriver& d, const Receipt& r) {
  // value() yields an empty string for a missing second line, so a one-line display still works.
  if (!r.display.isEmpty()) d.PutToDisplay(r.display.value(0), r.display.value(1));
  d.SetTaxesCalcMode(kTaxesCalcMode);
  d.SetTableMode(r.tableMode);
  d.SetCheckMessagesMode(kCheckMessagesMode);
  if (r.refund) {
    d.SetReturnCheckNumber(r.refundOf);
    // A failed return opening shows the driver's error, while a failed ordinary opening shows
    // kCannotOpen.
    if (d.OpenReturnCheck(r.desk) != 1) {
      c_.ShowDriverError();
      return false;
    }
  } else if (d.OpenCheck(r.desk) != 1) {
    show(kCannotOpen);
    return false;
  }
  for (const QString& l : r.lines)
    if (!c_.DriverStep(d.FreeTextLine(1, 0, 0, l))) return false;
  const int mode = c_.driver.DriverMode;
  for (size_t i = 0; i < r.items.size(); ++i) {
    const ReceiptItem& item = r.items[i];
    if (item.kopecks <= 0) continue;
    const QString text = item.shortName.isEmpty() ? item.name : item.shortName;
    // Skipped lines keep their place in the numbering: the third item with code 0 gets code 3 even
    // when an earlier item was skipped.
    const int code = item.code != 0 ? item.code : int(i) + 1;
    // The amount is the line's kopecks times its quantity: 150 kopecks times 3 sends 450.
    if (!c_.DriverStep(d.FiscalLine(text, 0, item.kopecks * item.quantity, 0, mode, mode, code)))
      return false;
  }
  for (int i = 0; i < r.bottom.size(); ++i)
    if (!c_.DriverStep(d.SetCheckBottomLineEx(i, 0, 0, r.bottom[i]))) return false;
  // Only a card payment closes with CloseCheckEx and the card amount; otherwise CloseCheck is
  // called with no amount.
  return c_.DriverStep(r.card > 0 ? d.CloseCheckEx(0, r.card, 0, 0, 0) : d.CloseCheck());
}

bool AutomationRegister::printText(AutomationDriver& d, const Receipt& r) {
  return printTextLines(d, r.textLines);
}

bool AutomationRegister::printTextLines(AutomationDriver& d, const QStringList& lines) {
  if (d.OpenTextDocument() != 1) {
    c_.ShowDriverError();
    return false;
  }
  for (const QString& l : lines)
    if (!c_.DriverStep(d.FreeTextLine(1, 0, 0, l))) return false;
  return c_.DriverStep(d.CloseTextDocument(0));
}

std::optional<double> AutomationRegister::drawerCash() {
  AutomationDriver* d = c_.OleDriver();
  if (!d) return std::nullopt;
  // The second argument is true here and false in cashInfoText, which counts the drawer alone.
  return FiscalClient::ParseCashInfo(d->GetCashInfo(), true);
}

bool AutomationRegister::xReport() {
  AutomationDriver* d = c_.OleDriver();
  if (!d) {
    show(kNotConnected);
    return false;
  }
  if (!waitForKeyPosition(*d, kKeyX, kKeyToX)) return false;
  return c_.DriverStep(d->XReport());
}

bool AutomationRegister::zReport() {
  AutomationDriver* d = c_.OleDriver();
  if (!d) {
    show(kNotConnected);
    return false;
  }
  if (!waitForKeyPosition(*d, kKeyZ, kKeyToZ)) return false;
  return c_.DriverStep(d->ZReport());
}

void AutomationRegister::printSummary(const std::vector<TextLine>& lines) {
  AutomationDriver* d = c_.OleDriver();
  // Failures here are not passed through DriverStep, so nothing is shown and the summary is simply
  // skipped or cut short.
  if (!d || d->OpenTextDocument() != 1) return;
  for (const TextLine& l : lines) d->FreeTextLine(1, 0, l.bold ? 1 : 0, l.text);
  d->CloseTextDocument(0);
}

bool AutomationRegister::moveCash(bool out, base::Kopecks kopecks) {
  AutomationDriver* d = c_.OleDriver();
  if (!d) {
    show(kNotConnected);
    return false;
  }
  // Taking cash out passes 0 to MoveCash and putting it in passes 1.
  return c_.DriverStep(d->MoveCash(out ? 0 : 1, kopecks));
}

std::optional<QString> AutomationRegister::cashInfoText() {
  AutomationDriver* d = c_.OleDriver();
  if (!d) {
    show(kNotConnected);
    return std::nullopt;
  }
  // The drawer alone: a receipt left open does not count here.
  return QStringLiteral(" Остаток ") +
         base::moneyField(FiscalClient::ParseCashInfo(d->GetCashInfo(), false));
}

bool AutomationRegister::textDocument(const QStringList& lines) {
  AutomationDriver* d = c_.OleDriver();
  if (!d) {
    show(kNotConnected);
    return false;
  }
  return printTextLines(*d, lines);
}

}  // namespace fiscal
