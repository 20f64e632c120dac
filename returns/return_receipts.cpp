/*
 * Turns a return Decision and the ticket's money into fiscal receipts: the refund receipt, the
 * retention receipt that takes the kept part back in, and a refund receipt for extra baggage
 * money. Amounts are taken from the Decision and TicketMoney as they are, with no rounding here.
 * Each item carries the context's tax number, except VAT items, which use kVatTax. pay() finally
 * sets the paid sum as card or cash money, depending on the decision's cardRefund.
 */
#include "returns/return_receipts.h"

namespace returns {

namespace {

constexpr int kVatTax = 2;
constexpr int kBasisWidth = 30;

fiscal::ReceiptItem item(const QString& name, Kopecks k, int tax, int code,
                         const QString& shortName = {}) {
  // The quantity is always 1 for items built here.
  return fiscal::ReceiptItem{name, k, tax, 1, shortName, code};
}

QString money(Kopecks k) {
  return base::kopecksText(k);
}

void pay(fiscal::Receipt& r, bool card) {
  // Adds only positive items, each times its quantity. Zero amounts, such as a missing baggage
  // fee, are left out. Only one of card and cash is set.
  Kopecks sum = 0;
  for (const auto& i : r.items)
    if (i.kopecks > 0) sum += i.kopecks * i.quantity;
  (card ? r.card : r.cash) = sum;
}

// Both drivers' bottom lines: the driver service prints them under the header, the automation
// driver as its bottom lines 0 and 1.
void totals(fiscal::Receipt& r, Kopecks refund, Kopecks kept) {
  // The same two lines are added after whatever the header already holds.
  const QString back = QStringLiteral("   ВОЗВРАТ ") + money(refund);
  const QString held = QStringLiteral("   УДЕРЖАНО ") + money(kept);
  r.header << back << held;
  r.bottom << back << held;
}

}  // namespace

QStringList basisLines(const QString& basis) {
  QStringList out;
  const QString b = basis.trimmed();
  // Splits the trimmed basis into pieces of kBasisWidth characters: a 65-character basis gives 30,
  // 30 and 5. A blank basis gives no lines.
  for (int i = 0; i < b.size(); i += kBasisWidth) out << b.mid(i, kBasisWidth);
  return out;
}

fiscal::Receipt refundReceipt(const Decision& d, const TicketMoney& t, const ReceiptContext& c) {
  fiscal::Receipt r;
  // Marked as a refund and linked to the sale receipt through refundOf.
  r.refund = true;
  r.refundOf = c.saleReceipt;
  r.desk = c.desk;
  const QString number = QString::number(c.saleReceipt);
  r.header << QStringLiteral("Возврат по чеку : ") + number;
  r.lines << QStringLiteral("Возврат по чеку ") + number;
  const QString bag = QStringLiteral("Багаж x ") + QString::number(c.baggagePieces);
  // Without baggage pieces the baggage item is 0, and pay() leaves it out.
  const Kopecks bagAmount = c.baggagePieces > 0 ? t.priceBag : 0;
  const int tax = c.taxNumber;

  // Every regime other than FeesKept and Percent takes the default branch.
  switch (d.regime) {
    case Regime::FeesKept:
      r.header << QStringLiteral("(удержаны только сборы)");
      r.lines << QStringLiteral("(Удерживаются только сборы)");
      r.items = {
          item(QStringLiteral("Усл перевозчика"), t.price, tax, 620),
          item(bag, bagAmount, tax, 544, QStringLiteral("Багаж")),
          item(QStringLiteral("Автост сбор"), t.stTake, tax, 621),
          item(QStringLiteral("Усл пред прод"), t.komission, tax, 624),
          item(QStringLiteral("НДС"), t.nds, kVatTax, 625),
          item(QStringLiteral("НДС Багаж"), t.ndsBag, kVatTax, 626, QStringLiteral("НДС багаж"))};
      // The bottom lines split the total into fare, baggage and VAT back against the fees kept.
      // pay() still adds the fee items too, so the receipt pays out the whole total.
      totals(r, t.price + bagAmount + t.nds + t.ndsBag, t.stTake + t.komission);
      break;
    case Regime::Percent: {
      r.header << (d.withhold ? QStringLiteral("(удержано %1% и сборы)").arg(d.percent)
                              : QStringLiteral("(без удержания )"));
      r.lines << r.header.last();
      // The fare is split into the kept share and the rest; for example, a price of 10000 with a
      // keptShare of 2000 gives items of 2000 and 8000.
      r.items = {
          item(QStringLiteral("Усл перевозчика 1"), d.keptShare, tax, 520),
          item(QStringLiteral("Усл перевозчика 2"), t.price - d.keptShare, tax, 517),
          item(bag, bagAmount, tax, 444, QStringLiteral("Багаж")),
          item(QStringLiteral("НДС"), t.nds, kVatTax, 445, QStringLiteral("НДС ")),
          item(QStringLiteral("НДС багаж"), t.ndsBag, kVatTax, 446, QStringLiteral("НДС багаж ")),
          item(QStringLiteral("Автост сбор"), t.stTake, tax, 521),
          item(QStringLiteral("Усл пред прод"), t.komission, tax, 524)};
      totals(r, (t.price - d.keptShare) + bagAmount + t.nds + t.ndsBag,
             d.keptShare + t.stTake + t.komission);
      break;
    }
    default: {
      // The same condition decideReturn uses when it chooses its "only fees" information text.
      const bool feesOnly = t.price <= 0 && t.komission > 0;
      r.header << (feesOnly ? QStringLiteral("(удержаны только сборы)")
                            : QStringLiteral("(Возврат без удержаний)"));
      r.lines << (feesOnly ? QStringLiteral("(Удерживаются только сборы)")
                           : QStringLiteral("(Возврат без удержаний )"));
      r.header << basisLines(c.basis);
      r.lines << basisLines(c.basis);
      // A commission kept (no fare, a trip that ran) is not refunded: no line of it.
      const Kopecks commission = d.kept > 0 ? 0 : t.komission;
      r.items = {
          item(QStringLiteral("Усл перевозчика"), t.price, tax, 720),
          item(QStringLiteral("Автост сбор"), t.stTake, tax, 721),
          item(bag, bagAmount, tax, 722, QStringLiteral("Багаж")),
          item(QStringLiteral("НДС"), t.nds, kVatTax, 730),
          item(QStringLiteral("НДС Багаж"), t.ndsBag, kVatTax, 731, QStringLiteral("НДС багаж")),
          item(QStringLiteral("Усл пред прод"), commission, tax, 724)};
      // Here the totals are the decision's own refund and kept amounts.
      totals(r, d.refund, d.kept);
      break;
    }
  }
  pay(r, d.cardRefund);
  return r;
}

fiscal::Receipt retentionReceipt(const Decision& d, const TicketMoney& t, const ReceiptContext& c) {
  // Has no refund flag: this receipt takes the kept amounts back in as money paid in.
  fiscal::Receipt r;
  r.desk = c.desk;
  r.header << QStringLiteral("КВ. УДЕРЖАНИЯ")
           << QStringLiteral("БИЛЕТ № ") + QString::number(c.saleReceipt)
           << QStringLiteral("РЕЙС № ") + c.tripNomer.trimmed() + QStringLiteral(" ДАТА ") +
                  c.tripDate.toString(QStringLiteral("dd.MM.yyyy"));
  if (d.regime == Regime::Percent) {
    // Shows 0 % when nothing of the fare is withheld.
    r.header << QStringLiteral("ПРИЕМ С УДЕРЖ %1% И СБОРОВ").arg(d.withhold ? d.percent : 0);
    r.header << QStringLiteral("   ВОЗВРАТ ") +
                    money((t.price - d.keptShare) + (c.baggagePieces > 0 ? t.priceBag : 0) + t.nds +
                          t.ndsBag);
    r.items = {item(QStringLiteral("Удержано %"), d.keptShare, c.taxNumber, 963),
               item(QStringLiteral("Автостанц сбор"), t.stTake, c.taxNumber, 973),
               item(QStringLiteral("Усл пред прод"), t.komission, c.taxNumber, 974),
               item(QStringLiteral("НДС"), d.keptVat, kVatTax, 975)};
  } else {
    // Every regime except Percent is treated as fees-only here.
    r.header << QStringLiteral("УДЕРЖИВАЮТСЯ ТОЛЬКО СБОРЫ")
             << QStringLiteral("   ВОЗВРАТ ") + money(t.itogo - t.stTake - t.komission);
    r.items = {item(QStringLiteral("Автостанц сбор"), t.stTake, c.taxNumber, 1173),
               item(QStringLiteral("Усл пред прод"), t.komission, c.taxNumber, 1174)};
  }
  // Copied only after the header is complete.
  r.lines = r.header;
  pay(r, d.cardRefund);
  return r;
}

fiscal::Receipt extraReceipt(const ExtraMoney& e, bool card, int desk) {
  fiscal::Receipt r;
  r.refund = true;
  r.refundOf = e.saleReceipt;
  r.desk = desk;
  // The baggage sum counts only with at least one piece and a positive amount, and VAT only when
  // positive.
  Kopecks total = (e.pieces >= 1 && e.summa > 0 ? e.summa : 0) + (e.ndsBag > 0 ? e.ndsBag : 0);
  r.header << QStringLiteral("Возврат по чеку ") + QString::number(e.saleReceipt)
           << QStringLiteral("   ВОЗВРАТ ") + money(total);
  r.lines = r.header;
  if (e.pieces >= 1)
    r.items.push_back(item(QStringLiteral("Багаж x ") + QString::number(e.pieces), e.summa, 1, 444,
                           QStringLiteral("Багаж ") + QString::number(e.pieces)));
  // Always added; a zero VAT item is then left out by pay().
  r.items.push_back(item(QStringLiteral("НДС"), e.ndsBag, kVatTax, 445, QStringLiteral("НДС ")));
  pay(r, card);
  return r;
}

}  // namespace returns
