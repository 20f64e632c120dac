/*
 * Builds a report's body as HTML from its print time, title, declared fields and table, then lays
 * that HTML out with a QTextDocument on a paged device. The document is cut into page-high slices,
 * and each slice gets a footer whose "[...]" placeholders are filled in for that page. savePdf and
 * the preview dialog both paint through render. showReport hands the report to a replaceable
 * presenter kept in a function-local static, and falls back to the modal preview when none is set.
 * Fields are stored in the order they were set, but the body prints only declared names, in
 * declaration order.
 */
#include "export/report.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QFile>
#include <QFileDialog>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTextDocument>
#include <QToolBar>

namespace exporting {

namespace {

// Created on first use and shared by every call, so setReportPresenter and showReport read and
// write the same object.
ReportPresenter& presenter() {
  static ReportPresenter p;
  return p;
}

// Every text that goes into the HTML passes through here, so a value such as "a<b" prints as
// written instead of opening a tag.
QString esc(const QString& s) {
  return s.toHtmlEscaped();
}

// Reports print in one plain font the machine is sure to have, so a PDF reads the same on
// every desk.
QFont reportFont() {
  QFont f(QStringLiteral("DejaVu Sans"));
  f.setPointSizeF(9);
  return f;
}

}  // namespace

Report::Report(QString title) : title_(std::move(title)), printed_(QDateTime::currentDateTime()) {}

void Report::declareField(const QString& name) {
  // A repeated declaration is ignored, so a field prints once, at the place of its first
  // declaration.
  if (!declared_.contains(name)) declared_ << name;
}

void Report::setField(const QString& name, const QString& value) {
  // Linear search by name: setting a name again replaces the value and keeps its first position. A
  // new name is appended, declared or not, so footerText can still use it.
  for (auto& f : fields_) {
    if (f.first == name) {
      f.second = value;
      return;
    }
  }
  fields_.emplace_back(name, value);
}

QString Report::field(const QString& name) const {
  for (const auto& f : fields_)
    if (f.first == name) return f.second;
  // An unset name gives an empty string, so a declared field without a value prints its name
  // followed by an empty bold part.
  return {};
}

QString Report::html() const {
  QString h;
  h += QStringLiteral("<p align=\"right\">%1</p>")
           .arg(esc(printed_.toString(QStringLiteral("dd.MM.yyyy hh:mm"))));
  h += QStringLiteral("<h3 align=\"center\">%1</h3>").arg(esc(title_));
  for (const QString& name : declared_)
    h += QStringLiteral("<p>%1 <b>%2</b></p>").arg(esc(name), esc(field(name)));
  // The table appears only when columns are set; rows added without columns are not printed.
  if (!columns_.isEmpty()) {
    h += QStringLiteral(
        "<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\" width=\"100%\"><tr>");
    for (const QString& c : columns_) h += QStringLiteral("<th>%1</th>").arg(esc(c));
    h += QStringLiteral("</tr>");
    for (const QStringList& r : rows_) {
      h += QStringLiteral("<tr>");
      // Each row is cut or padded to the column count: with three columns, the row {"a"} gives "a"
      // and two empty cells, and a fourth cell is dropped.
      for (int i = 0; i < columns_.size(); ++i)
        h += QStringLiteral("<td>%1</td>").arg(esc(i < r.size() ? r[i] : QString()));
      h += QStringLiteral("</tr>");
    }
    h += QStringLiteral("</table>");
  }
  return h;
}

QString Report::footerText(int page, int pages) const {
  // Page placeholders are replaced first, then each field's "[name]" in the order the fields were
  // set. "Лист [Лист] из [Листов]" on page 2 of 5 becomes "Лист 2 из 5"; a bracketed name with no
  // field stays as written.
  QString t = footer_;
  t.replace(QStringLiteral("[Лист]"), QString::number(page));
  t.replace(QStringLiteral("[Листов]"), QString::number(pages));
  for (const auto& f : fields_) t.replace('[' + f.first + ']', f.second);
  return t;
}

int Report::render(QPagedPaintDevice& device) const {
  QTextDocument doc;
  doc.setDefaultFont(reportFont());
  // Layout is measured against the target device before the HTML is set, so the text sizes match
  // that device's resolution.
  doc.documentLayout()->setPaintDevice(&device);
  doc.setHtml(html());

  QPainter painter(&device);
  painter.setFont(reportFont());
  const double width = device.width();
  // The footer's line (and a gap above it) is kept free on every page.
  const double footerHeight = footer_.isEmpty() ? 0 : painter.fontMetrics().height() * 2.0;
  const double bodyHeight = device.height() - footerHeight;
  doc.setPageSize(QSizeF(width, bodyHeight));
  // At least one page is painted, even when the layout reports none.
  const int pages = qMax(1, doc.pageCount());
  for (int page = 0; page < pages; ++page) {
    // The device starts on its first page, so a new page is requested only before the second and
    // later ones.
    if (page > 0) device.newPage();
    painter.save();
    // Page n shows document heights n*bodyHeight to (n+1)*bodyHeight, shifted up to the top: with
    // bodyHeight 3000, page index 1 draws document y 3000–6000 at device y 0. restore removes the
    // shift before the footer is drawn.
    painter.translate(0, -page * bodyHeight);
    doc.drawContents(&painter, QRectF(0, page * bodyHeight, width, bodyHeight));
    painter.restore();
    if (!footer_.isEmpty())
      painter.drawText(QRectF(0, bodyHeight, width, footerHeight), Qt::AlignLeft | Qt::AlignBottom,
                       footerText(page + 1, pages));
  }
  return pages;
}

bool Report::savePdf(const QString& path) const {
  QPdfWriter writer(path);
  // A failed page size returns false before anything is painted.
  if (!writer.setPageSize(QPageSize(QPageSize::A4))) return false;
  writer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
  writer.setTitle(title_);
  // The resolution is set before render, because render reads the device's width and height in
  // device units.
  writer.setResolution(300);
  render(writer);
  // QPdfWriter reports no error of its own: an unwritable file is simply absent.
  QFile f(path);
  return f.exists() && f.size() > 0;
}

void previewReport(const Report& report, QWidget* parent) {
  QPrinter printer(QPrinter::HighResolution);
  printer.setPageSize(QPageSize(QPageSize::A4));
  printer.setDocName(report.title());
  QPrintPreviewDialog dialog(&printer, parent);
  dialog.setWindowTitle(report.title());
  // The preview calls render whenever it needs its pages. Capturing the report by reference holds
  // only because exec below blocks until the dialog closes.
  QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested,
                   [&report](QPrinter* p) { report.render(*p); });
  // Saving as PDF sits beside printing, as one more button of the preview's tool bar.
  if (auto* bar = dialog.findChild<QToolBar*>()) {
    QAction* pdf = bar->addAction(QStringLiteral("PDF"));
    pdf->setObjectName(QStringLiteral("AcPdf"));
    QObject::connect(pdf, &QAction::triggered, &dialog, [&report, &dialog] {
      const QString path = QFileDialog::getSaveFileName(&dialog, QStringLiteral("Сохранить"),
                                                        report.title() + QStringLiteral(".pdf"),
                                                        QStringLiteral("PDF (*.pdf)"));
      // A cancelled file dialog gives an empty path, and then nothing is written.
      if (!path.isEmpty()) report.savePdf(path);
    });
  }
  dialog.exec();
}

void showReport(const Report& report, QWidget* parent) {
  // An empty std::function tests false, so after setReportPresenter({}) the preview is used again.
  if (presenter())
    presenter()(report, parent);
  else
    previewReport(report, parent);
}

void setReportPresenter(ReportPresenter p) {
  presenter() = std::move(p);
}

}  // namespace exporting
