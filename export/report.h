#pragma once
// Printed reports of the windows: one small layer every list, statement and receipt report
// goes through. A report is a template written as code — its title, the named text fields a
// window fills in (shown under the title in the order the template declares them), the
// columns of its table and a page footer — rendered with QTextDocument onto any paged device:
// the print preview, a printer, or a PDF file.
//
//   exporting::Report r(QStringLiteral("Список рейсов до станции"));
//   r.declareField(QStringLiteral("Станция отправления"));
//   r.setField(QStringLiteral("Станция отправления"), stationName);
//   r.setColumns({"Прибытие", "Рейс", ...});
//   r.addRow({...});
//   exporting::showReport(r, this);   // the preview, where the user prints or saves a PDF
//
// The page footer may name fields as "[name]"; "[Лист]" and "[Листов]" are the page and the
// number of pages. Amounts in words for a field come from base::RETSTRSUM. Nothing here
// throws; a file that cannot be written is reported as false.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QPagedPaintDevice;
class QWidget;

namespace exporting {

class Report {
 public:
  explicit Report(QString title);

  const QString& title() const { return title_; }
  // The date and time printed at the top (default: when the report was made).
  void setPrinted(const QDateTime& when) { printed_ = when; }

  // A text field of the template, printed as "<name> <value>" under the title.
  void declareField(const QString& name);
  // Sets a field's value; a name the template did not declare is kept for the footer only.
  void setField(const QString& name, const QString& value);
  QString field(const QString& name) const;

  void setColumns(QStringList captions) { columns_ = std::move(captions); }
  void addRow(QStringList cells) { rows_.push_back(std::move(cells)); }
  const std::vector<QStringList>& rows() const { return rows_; }

  // The footer of every page, e.g. "Лист [Лист] из [Листов]   [Рейс]".
  void setPageFooter(QString text) { footer_ = std::move(text); }

  // The body as HTML (what the pages show above their footers).
  QString html() const;
  // Paints the report onto a paged device (printer, PDF writer); returns the number of pages.
  int render(QPagedPaintDevice& device) const;
  // Writes the report as a PDF file (A4). False when the file cannot be written.
  bool savePdf(const QString& path) const;

 private:
  QString footerText(int page, int pages) const;

  QString title_;
  QDateTime printed_;
  QStringList declared_;
  std::vector<std::pair<QString, QString>> fields_;
  QStringList columns_;
  std::vector<QStringList> rows_;
  QString footer_;
};

// Shows a report the way every window prints: the print preview with printing and "PDF".
// Tests (and a desk without a display) replace the presenter with setReportPresenter.
void showReport(const Report& report, QWidget* parent = nullptr);
using ReportPresenter = std::function<void(const Report& report, QWidget* parent)>;
// Replaces what showReport does; an empty function puts the preview back.
void setReportPresenter(ReportPresenter presenter);
// The preview dialog itself (modal).
void previewReport(const Report& report, QWidget* parent = nullptr);

}  // namespace exporting
