#pragma once
// The sale window's passenger pane: surname, date of birth and document of the passenger, for
// the trips that require them ("МЖД"); switched off on the others. The surname and the
// document's data may not be left blank; once the document is given the pane tells the window.

#include "sale/ui/sale_pane.h"

class QComboBox;
class QDateEdit;
class QLineEdit;

namespace sale {

class PassengerPane : public SalePane {
  Q_OBJECT

 public:
  PassengerPane(ui::FormBase& form, SaleFlow& flow, QWidget* parent);

  void declare() override;

  void setRequired(bool on);
  void clear();
  void focus();
  void focusDocumentData();
  PassengerData data() const;

  QLineEdit* EdFIO = nullptr;
  QDateEdit* DtBirth = nullptr;
  QComboBox* cbDoc = nullptr;
  QLineEdit* EdAnyDoc = nullptr;
  QLineEdit* EdInfDoc = nullptr;

 signals:
  void completed();
  // F8 in the surname: back to the baggage.
  void baggageRequested();
};

}  // namespace sale
