/*
 * Takes a stop's total distance from the trip's first station and stores only the road between the
 * previous stop and this one. The constructor builds the read-only labels and one ContinuedEdit,
 * and registers store() as the field's Enter handler. ContinuedEdit and showEvent together keep
 * the digit typed in the grid as the start of the number. store() writes through rules_ and
 * records the stored road before it accepts, so stored() is nonzero only after a successful write.
 */
#include "reference/ui/fm_distance.h"

#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>

#include "base/messages.h"
#include "reference/ui/routes_rate_menu.h"

namespace reference {

namespace {

// The digit typed in the grid is the start of the number, not a proposal to replace: until
// the next key, entering the field leaves its text unselected with the caret at its end (a
// dialog enters its focused field as if by Tab, which selects).
class ContinuedEdit : public QLineEdit {
 public:
  using QLineEdit::QLineEdit;
  // After the first key press this does nothing, so a later focus entry selects the text as a
  // normal line edit does.
  void continueText() {
    if (typed_) return;
    deselect();
    end(false);
  }

 protected:
  void focusInEvent(QFocusEvent* e) override {
    QLineEdit::focusInEvent(e);
    continueText();
  }
  void keyPressEvent(QKeyEvent* e) override {
    // The flag is set before the base handler runs, so even the first key ends the special caret
    // handling.
    typed_ = true;
    QLineEdit::keyPressEvent(e);
  }

 private:
  bool typed_ = false;
};

}  // namespace

TFmDistance::TFmDistance(TripDirectory& rules, const DistanceStop& stop, const QString& typed,
                         QWidget* parent)
    : ui::FormDialog(QStringLiteral("Расстояние между остановками"), parent),
      rules_(rules),
      stop_(stop) {
  setObjectName(QStringLiteral("TFmDistance"));
  auto* grid = new QFormLayout;
  auto label = [this](const QString& name, const QString& text) {
    auto* l = new QLabel(text, this);
    l->setObjectName(name);
    return l;
  };
  LbRoute = label(QStringLiteral("LbRoute"), stop.route);
  LbBefore = label(QStringLiteral("LbBefore"), QString::number(stop.before, 'f', 2));
  LbFirst = label(QStringLiteral("LbFirst"), stop.firstName);
  LbPrevious = label(QStringLiteral("LbPrevious"), stop.previousName);
  LbStation = label(QStringLiteral("LbStation"), stop.name);
  // The grid's typed text is the field's starting text; continueText later puts the caret after
  // it.
  EdDistance = new ContinuedEdit(typed, this);
  EdDistance->setObjectName(QStringLiteral("EdDistance"));
  // Digits and one decimal point.
  EdDistance->setValidator(new QRegularExpressionValidator(
      QRegularExpression(QStringLiteral("[0-9]*\\.?[0-9]*")), EdDistance));
  grid->addRow(QStringLiteral("Маршрут"), LbRoute);
  grid->addRow(QStringLiteral("От станции"), LbFirst);
  grid->addRow(QStringLiteral("До предыдущей остановки"), LbPrevious);
  grid->addRow(QStringLiteral("Расстояние"), LbBefore);
  grid->addRow(QStringLiteral("Остановка"), LbStation);
  grid->addRow(EdDistance);
  body()->addLayout(grid);
  // store() decides the outcome of Enter: false leaves the dialog on the field, true means it was
  // accepted.
  form().field(EdDistance, QStringLiteral("Укажите расстояние и нажмите Enter Esc - отказаться"),
               [this] { return store(); });
  setInitialField(EdDistance);
}

void TFmDistance::showEvent(QShowEvent* e) {
  ui::FormDialog::showEvent(e);
  // The cast holds because the constructor always creates EdDistance as a ContinuedEdit. It is
  // called again after the base showEvent so the caret goes back to the end of the text.
  static_cast<ContinuedEdit*>(EdDistance)->continueText();
}

bool TFmDistance::store() {
  bool ok = false;
  const double v = EdDistance->text().trimmed().toDouble(&ok);
  if (!ok || v <= stop_.before) {
    base::messages().showMessage(QStringLiteral("Не верно указано расстояние "));
    return false;
  }
  try {
    // The difference is written for the (previous, station) pair; a database error leaves stored_
    // at 0 and the dialog open.
    rules_.setDistance(stop_.previous, stop_.station, v - stop_.before);
  } catch (const db::Error& e) {
    showEditError(e.text());
    return false;
  }
  // This is set only after the write succeeds, and accept() follows it, so a caller reading
  // stored() after exec sees the road just written.
  stored_ = v - stop_.before;
  accept();
  return true;
}

}  // namespace reference
