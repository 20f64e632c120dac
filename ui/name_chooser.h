#pragma once
// A directory opened for choosing by name: the names that start with the search text (and,
// where the directory offers it, F5: the names that hold it), Enter takes the row's key and
// name. The rows come from the caller's search, so the dialog knows no database.

#include <QString>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "ui/formdialog.h"
#include "ui/rowsmodel.h"

class QLineEdit;
class QTableView;

namespace ui {

class NameChooser : public FormDialog {
 public:
  using Row = std::pair<int, QString>;
  // text: the search text, trimmed and in lower case; fragment: anywhere in the name.
  using Search = std::function<std::vector<Row>(const QString& text, bool fragment)>;
  struct Look {
    QString caption;
    QString listName;  // the list's object name
    QString findHint, listHint;
    bool fragments = false;  // F5 in the search field, F8 in the list back to it
  };

  NameChooser(const Look& look, Search search, const QString& seed, QWidget* parent);

  std::optional<Row> chosen;
  QLineEdit* EdFind;
  QTableView* list;

 private:
  void reload(bool fragment);
  Search search_;
  RowsModelOf<Row>* model_;
};

}  // namespace ui
