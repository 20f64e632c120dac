/*
 * Builds the passenger fields in three grid rows and declares them on the form, so that Enter
 * walks surname, date of birth, document kind, other document and document data, and F8 steps back
 * one field. F8 in the surname leaves the pane through baggageRequested. Enter on the surname or
 * on the document data refuses a blank entry with a message and keeps the focus there. Enter on
 * the document data emits completed. clear sets every field back to its starting value, and data()
 * reads all five at once into PassengerData.
 */
#include "sale/ui/passenger_pane.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QLineEdit>

#include "base/messages.h"

namespace sale {

namespace {

const QString kFioHint =
    QStringLiteral("Укажите фамилию пассажира F8-Багаж F9 - Сброс F10 - ВЫХОД");
const QString kBirthHint =
    QStringLiteral("Укажите дату рождения F8-Фамилия F9 - Сброс F10 - ВЫХОД");
const QString kDocHint = QStringLiteral("Укажите вид документа F8-Дата рождения F10 - ВЫХОД");
const QString kAnyDocHint = QStringLiteral("Укажите другой документ F8-Вид документа F10 - ВЫХОД");
const QString kInfDocHint =
    QStringLiteral("Укажите информацию о документе F8-Другой документ F10 - ВЫХОД");

// What the date of birth shows before it is given.
const QDate kBirthProposal(2000, 1, 1);

}  // namespace

PassengerPane::PassengerPane(ui::FormBase& form, SaleFlow& flow, QWidget* parent)
    : SalePane(form, flow, parent) {
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setColumnMinimumWidth(0, kCaptionWidth);

  EdFIO = new QLineEdit(this);
  EdFIO->setObjectName("EdFIO");
  // The lengths come from TicketTextLimits, so no field can hold more text than the ticket has
  // room for.
  EdFIO->setMaxLength(TicketTextLimits::surname);
  DtBirth = new QDateEdit(this);
  DtBirth->setObjectName("DtBirth");
  DtBirth->setDisplayFormat("dd.MM.yyyy");
  cbDoc = new QComboBox(this);
  cbDoc->setObjectName("cbDoc");
  // The document kind is one of two fixed items; clear puts index 0 back.
  cbDoc->addItems({QStringLiteral("Паспорт"), QStringLiteral("Св о рожд")});
  EdAnyDoc = new QLineEdit(this);
  EdAnyDoc->setObjectName("EdAnyDoc");
  EdAnyDoc->setMaxLength(TicketTextLimits::document);
  EdInfDoc = new QLineEdit(this);
  EdInfDoc->setObjectName("EdInfDoc");
  EdInfDoc->setMaxLength(TicketTextLimits::documentData);
  grid->addWidget(paneLabel(this, QStringLiteral("Фамилия")), 0, 0);
  grid->addWidget(EdFIO, 0, 1);
  grid->addWidget(paneLabel(this, QStringLiteral("Дата рождения")), 0, 2);
  grid->addWidget(DtBirth, 0, 3);
  grid->addWidget(paneLabel(this, QStringLiteral("Документ")), 1, 0);
  grid->addWidget(cbDoc, 1, 1);
  // The other document spans the two right columns of row 1, beside the document kind.
  grid->addWidget(EdAnyDoc, 1, 2, 1, 2);
  grid->addWidget(paneLabel(this, QStringLiteral("Данные документа")), 2, 0);
  grid->addWidget(EdInfDoc, 2, 1, 1, 3);
}

void PassengerPane::declare() {
  // Each field's Enter goes to the next one and F8 back to the one before.
  auto moveTo = [this](QWidget* next) {
    return [this, next] {
      form_.focus(next);
      return false;
    };
  };
  form_
      .field(EdFIO, kFioHint,
             [this] {
               // The text is trimmed, so a surname of only spaces counts as blank and the focus
               // does not move on.
               if (EdFIO->text().trimmed().isEmpty()) {
                 base::messages().showMessage(texts::kSurnameRequired);
                 return false;
               }
               form_.focus(DtBirth);
               return false;
             })
      .field(DtBirth, kBirthHint, moveTo(cbDoc))
      .field(cbDoc, kDocHint, moveTo(EdAnyDoc))
      .field(EdAnyDoc, kAnyDocHint, moveTo(EdInfDoc))
      .field(EdInfDoc, kInfDocHint, [this] {
        // Same rule as for the surname: completed is emitted only once the document data holds
        // more than spaces.
        if (EdInfDoc->text().trimmed().isEmpty()) {
          base::messages().showMessage(texts::kDocumentRequired);
          return false;
        }
        emit completed();
        return false;
      });

  keyIn(EdFIO, Qt::Key_F8, [this] { emit baggageRequested(); });
  keyIn(DtBirth, Qt::Key_F8, [this] { form_.focus(EdFIO); });
  keyIn(cbDoc, Qt::Key_F8, [this] { form_.focus(DtBirth); });
  keyIn(EdAnyDoc, Qt::Key_F8, [this] { form_.focus(cbDoc); });
  keyIn(EdInfDoc, Qt::Key_F8, [this] { form_.focus(EdAnyDoc); });
}

void PassengerPane::setRequired(bool on) {
  // All five fields are switched on or off together; their contents are kept.
  for (QWidget* w : std::initializer_list<QWidget*>{EdFIO, DtBirth, cbDoc, EdAnyDoc, EdInfDoc})
    w->setEnabled(on);
}

void PassengerPane::clear() {
  EdFIO->clear();
  // A QDateEdit always holds some date, so clear puts back the proposal instead of leaving it
  // empty.
  DtBirth->setDate(kBirthProposal);
  cbDoc->setCurrentIndex(0);
  EdAnyDoc->clear();
  EdInfDoc->clear();
}

void PassengerPane::focus() {
  form_.focus(EdFIO);
}

void PassengerPane::focusDocumentData() {
  form_.focus(EdInfDoc);
}

PassengerData PassengerPane::data() const {
  // The texts are read as typed, not trimmed; cbDoc gives the visible item's text, not its index.
  return {EdFIO->text(), DtBirth->date(), cbDoc->currentText(), EdAnyDoc->text(), EdInfDoc->text()};
}

}  // namespace sale
