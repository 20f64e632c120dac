/*
 * The cashier picks the ticket category in cbDiscount. Index 0 (full fare) settles at once; index
 * 1 opens the benefit list; any higher index opens the free-travel list. A list is filtered by the
 * start of the name, or by a fragment on F5, through flow_.Categories. Taking a row shows its
 * short name, stores its id in flow_.benefit and opens the information field. Enter there emits
 * settled. infCategory_ remembers which category the information was typed for, so choosing
 * another category clears it. F4, F8 and Delete on the combo only emit signals for the window.
 */
#include "sale/ui/category_pane.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QTableView>
#include <QVBoxLayout>

#include "ui/float_below.h"
#include "ui/formbase.h"

namespace sale {

namespace {

const QString kCategoryHint = QStringLiteral(
    "Укажите категорию билета F2-Информация F4-Анулировать билет F8-Дата F9 - Сброс "
    "F10 - ВЫХОД");
const QString kFilterHint = QStringLiteral(
    "Укажите начало наименования категории F5-Поиск по фрагменту F9 - Сброс F10 - ВЫХОД");
const QString kCategoryGridHint =
    QStringLiteral("Enter - Выбор категории F8-Поиск F9 - Сброс F10 - ВЫХОД");
const QString kInfHint = QStringLiteral("Укажите информацию о льготе F9 - Сброс F10 - ВЫХОД");

// cbDiscount's first two items; the others are free travel.
constexpr int kFullFare = 0;
// Any category index above this one is free travel (categoryEnter treats every index other than 1
// after full fare as the free-travel list).
constexpr int kReducedFare = 1;

}  // namespace

// The grid's four columns are the caption, the combo, the chosen category's short name and the
// count of seats sold with a benefit. The two lists are not placed in the grid; they are passed to
// ui::floatBelow with cbDiscount as the anchor.
CategoryPane::CategoryPane(ui::FormBase& form, SaleFlow& flow, QWidget* parent)
    : SalePane(form, flow, parent) {
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setColumnMinimumWidth(0, kCaptionWidth);
  int row = 0;

  cbDiscount = new QComboBox(this);
  cbDiscount->setObjectName("cbDiscount");
  LDiscount = paneLabel(this);
  LDiscountSeat = paneLabel(this);
  grid->addWidget(paneLabel(this, QStringLiteral("Категория")), row, 0);
  grid->addWidget(cbDiscount, row, 1);
  grid->addWidget(LDiscount, row, 2);
  grid->addWidget(LDiscountSeat, row++, 3);

  // The public pointers alias the List members so the form and callers reach the same widgets by
  // these names.
  GbBenefit = makeList(benefit_, false, QStringLiteral("Категории для льготного проезда"),
                       "EdFName", "DBGBenefit");
  EdFName = benefit_.filter;
  DBGBenefit = benefit_.view;
  GbFoc = makeList(foc_, true, QStringLiteral("Категории для бесплатного проезда"), "EdFName1",
                   "DBGFoc");
  EdFName1 = foc_.filter;
  DBGFoc = foc_.view;

  EdInf = new QLineEdit(this);
  EdInf->setObjectName("EdInf");
  EdInf->setMaxLength(TicketTextLimits::information);
  grid->addWidget(paneLabel(this, QStringLiteral("Информация")), row, 0);
  grid->addWidget(EdInf, row++, 1, 1, 3);
  ui::keepRoomWhenHidden(EdInf);
  for (QGroupBox* box : {GbBenefit, GbFoc}) ui::floatBelow(box, cbDiscount, this, this);
}

QGroupBox* CategoryPane::makeList(List& l, bool foc, const QString& title, const char* filterName,
                                  const char* viewName) {
  l.box = new QGroupBox(title, this);
  auto* layout = new QVBoxLayout(l.box);
  l.filter = new QLineEdit(l.box);
  l.filter->setObjectName(QString::fromLatin1(filterName));
  l.rows = new ui::RowsModelOf<CategoryRow>(
      {QStringLiteral("Наименование"), QStringLiteral("Кратко")},
      [](const CategoryRow& c) {
        return QStringList{c.name, c.shortName};
      },
      this);
  l.view = ui::listView(l.rows, QString::fromLatin1(viewName), l.box);
  layout->addWidget(l.filter);
  layout->addWidget(l.view);
  // textEdited fires only on the cashier's typing, not on the programmatic clear in categoryEnter,
  // so each keystroke refills the list by name start.
  connect(l.filter, &QLineEdit::textEdited, this, [this, foc] { fill(foc, false); });
  return l.box;
}

void CategoryPane::declare() {
  form_.field(cbDiscount, kCategoryHint, [this] { return categoryEnter(); });
  for (bool foc : {false, true}) {
    List& l = list(foc);
    form_
        .field(l.filter, kFilterHint,
               [this, &l] {
                 if (l.rows->rowCount() > 0) form_.focus(l.view);
                 return false;
               })
        .field(l.view, kCategoryGridHint, [this, foc] {
          take(foc);
          return false;
        });
    // F5 searches by fragment anywhere in the name instead of by name start.
    keyIn(l.filter, Qt::Key_F5, [this, &l, foc] {
      fill(foc, true);
      if (l.rows->rowCount() > 0) form_.focus(l.view);
    });
    keyIn(l.view, Qt::Key_F8, [this, &l] { form_.focus(l.filter); });
  }
  form_.field(EdInf, kInfHint, [this] { return informationEnter(); });

  // F2 opens the information field only under the full fare. Setting infCategory_ first keeps
  // categoryEnter from wiping that text.
  keyIn(cbDiscount, Qt::Key_F2, [this] {
    if (cbDiscount->currentIndex() != kFullFare) return;
    infCategory_ = kFullFare;
    openInformation();
  });
  keyIn(cbDiscount, Qt::Key_F4, [this] { emit annulRequested(); });
  keyIn(cbDiscount, Qt::Key_F8, [this] { emit dateRequested(); });
  keyIn(cbDiscount, Qt::Key_Delete, [this] { emit counterClearRequested(); });
}

void CategoryPane::setItems(const QStringList& items) {
  cbDiscount->addItems(items);
}

void CategoryPane::clear() {
  cbDiscount->setCurrentIndex(kFullFare);
  // The benefit id goes back to 0, so a category chosen earlier never reaches the next sale.
  flow_.benefit = 0;
  infCategory_ = kFullFare;
  LDiscount->clear();
  EdInf->clear();
  EdInf->hide();
  GbBenefit->hide();
  GbFoc->hide();
}

void CategoryPane::reset() {
  clear();
  LDiscountSeat->clear();
}

void CategoryPane::clearInformation() {
  EdInf->clear();
}

void CategoryPane::focus() {
  form_.focus(cbDiscount);
}

void CategoryPane::showDiscountSeats() {
  LDiscountSeat->setText(QStringLiteral("Льготных - ") +
                         QString::number(flow_.seats.discountCount));
}

int CategoryPane::category() const {
  return cbDiscount->currentIndex();
}

QString CategoryPane::information() const {
  return EdInf->text().trimmed();
}

// For example, information typed under full fare via F2, then the category changed to 1: the field
// is cleared and hidden. The benefit id and short name are reset on every Enter, so a category
// must be taken again. An index of 0 or less, including -1 for no item, settles immediately.
bool CategoryPane::categoryEnter() {
  const int cat = cbDiscount->currentIndex();
  // The information belongs to the category it was typed for.
  if (cat != infCategory_) {
    EdInf->clear();
    EdInf->hide();
  }
  flow_.benefit = 0;
  LDiscount->clear();
  GbBenefit->hide();
  GbFoc->hide();
  if (cat <= kFullFare) {
    emit settled();
    return false;
  }
  const bool foc = cat != kReducedFare;
  List& l = list(foc);
  l.box->show();
  l.filter->clear();
  fill(foc, false);
  form_.focus(l.filter);
  return false;
}

void CategoryPane::fill(bool foc, bool fragment) {
  List& l = list(foc);
  std::vector<CategoryRow> found;
  // When the lookup fails, guarded returns false and both lists are left exactly as they were.
  if (!guarded([&] { found = flow_.Categories(foc, l.filter->text(), fragment); })) return;
  // One list is filled at a time: the other one's choice no longer stands.
  list(!foc).rows->clear();
  l.rows->setRows(std::move(found));
  ui::selectFirstRow(l.view);
}

void CategoryPane::take(bool foc) {
  List& l = list(foc);
  // With no current row (for example an empty list) Enter does nothing and the list stays open.
  const CategoryRow* c = l.rows->row(ui::currentRow(l.view));
  if (!c) return;
  l.box->hide();
  LDiscount->setText(c->shortName);
  flow_.benefit = c->id;
  infCategory_ = cbDiscount->currentIndex();
  openInformation();
}

void CategoryPane::openInformation() {
  EdInf->show();
  EdInf->setReadOnly(false);
  form_.focus(EdInf);
}

bool CategoryPane::informationEnter() {
  // Enter rewrites the field through InformationWithPrefix with the short name shown in LDiscount,
  // then tells the window the category is settled.
  EdInf->setText(InformationWithPrefix(LDiscount->text(), EdInf->text()));
  emit settled();
  return false;
}

}  // namespace sale
