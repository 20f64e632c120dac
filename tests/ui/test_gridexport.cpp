/*
 * Checks GridToExcel by writing an .xlsx file from a table view and reading its parts back with
 * the unzip tool and regular expressions. unzipped() pulls one member of the archive as text, and
 * sharedStrings() and cells() parse the string table and the sheet. The text() lambda joins them,
 * so a cell reference yields its string. The second test gives a plain file as the target folder
 * and expects an empty path and one message shown through ScriptedMessages.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardItemModel>
#include <QTableView>

#include "export/gridexport.h"
#include "tests/support/scripted_messages.h"
#include "tests/support/test_db.h"

using namespace exporting;

namespace {

// Gives an empty string when unzip fails, exits non-zero or runs longer than 10 s, so a missing
// member shows up as failed checks rather than a hang.
QString unzipped(const QString& file, const QString& member) {
  QProcess p;
  p.start(QStringLiteral("unzip"), {QStringLiteral("-p"), file, member});
  if (!p.waitForFinished(10000) || p.exitCode() != 0) return {};
  return QString::fromUtf8(p.readAllStandardOutput());
}

// The shared strings of the workbook, in index order.
QStringList sharedStrings(const QString& xml) {
  QStringList out;
  // The second alternative matches an empty t element, with captured(1) empty. Empty strings
  // therefore keep their place, and the indexes stay aligned with the cells that refer to them.
  static const QRegularExpression si(
      QStringLiteral("<si>\\s*<t[^>]*>(.*?)</t>\\s*</si>|<si>\\s*<t/>\\s*</si>"));
  for (auto it = si.globalMatch(xml); it.hasNext();) out << it.next().captured(1);
  return out;
}

struct Cell {
  QString style;
  QString type;
  QString value;
};

// Cells of the sheet by reference ("A1" -> style, type, value).
QMap<QString, Cell> cells(const QString& xml) {
  QMap<QString, Cell> out;
  // Group 1 is the reference, group 2 the attributes and group 4 the content; group 4 is empty for
  // a self-closing cell, so that cell gets no value. For example, a cell with r "B2", s "1", t "s"
  // and value 3 becomes key "B2" with style "1", type "s" and value "3".
  static const QRegularExpression c(
      QStringLiteral("<c r=\"([A-Z]+[0-9]+)\"([^>]*?)(/>|>(.*?)</c>)"));
  static const QRegularExpression attr(QStringLiteral("(\\w+)=\"([^\"]*)\""));
  static const QRegularExpression v(QStringLiteral("<v>(.*?)</v>"));
  for (auto it = c.globalMatch(xml); it.hasNext();) {
    const auto m = it.next();
    Cell cell;
    for (auto a = attr.globalMatch(m.captured(2)); a.hasNext();) {
      const auto am = a.next();
      if (am.captured(1) == QLatin1String("s")) cell.style = am.captured(2);
      if (am.captured(1) == QLatin1String("t")) cell.type = am.captured(2);
    }
    const auto vm = v.match(m.captured(4));
    if (vm.hasMatch()) cell.value = vm.captured(1);
    out.insert(m.captured(1), cell);
  }
  return out;
}

std::unique_ptr<QStandardItemModel> sampleModel() {
  // Two rows by four columns. Row 0 column 1 holds text for the column the test hides, row 1
  // column 1 is never set, and row 1 column 2 holds a null double, which must come out as a blank
  // cell.
  auto m = std::make_unique<QStandardItemModel>(2, 4);
  m->setHorizontalHeaderLabels({QStringLiteral("Рейс"), QStringLiteral("Служебная"),
                                QStringLiteral("Сумма"), QStringLiteral("Мест")});
  m->setData(m->index(0, 0), QStringLiteral("Киев - Житомир"));
  m->setData(m->index(0, 1), QStringLiteral("hidden"));
  m->setData(m->index(0, 2), 1234.5);
  m->setData(m->index(0, 3), 12);
  m->setData(m->index(1, 0), QStringLiteral("Винница"));
  m->setData(m->index(1, 2), QVariant(QMetaType::fromType<double>()));  // NULL
  m->setData(m->index(1, 3), 0);
  return m;
}

}  // namespace

TEST(GridToExcel, WritesTheSheetLayout) {
  auto model = sampleModel();
  QTableView view;
  view.setModel(model.get());
  view.setColumnHidden(1, true);
  GridExport opt;
  opt.folder = testsupport::tempDir() + "/export";
  const QString path = GridToExcel(&view, opt);  // offscreen: written, not opened
  ASSERT_FALSE(path.isEmpty());
  ASSERT_TRUE(QFile::exists(path));

  EXPECT_TRUE(
      unzipped(path, QStringLiteral("xl/workbook.xml")).contains(QStringLiteral("name=\"Лист1\"")));
  const QStringList strings = sharedStrings(unzipped(path, QStringLiteral("xl/sharedStrings.xml")));
  const auto sheet = cells(unzipped(path, QStringLiteral("xl/worksheets/sheet1.xml")));
  const QString styles = unzipped(path, QStringLiteral("xl/styles.xml"));
  // Only cells of type "s" are looked up, using their value as a shared-string index; any other
  // cell reads as empty.
  auto text = [&](const QString& ref) {
    const Cell c = sheet.value(ref);
    return c.type == QLatin1String("s") ? strings.value(c.value.toInt()) : QString();
  };

  // Titles in grid order without the hidden column, in bold.
  EXPECT_EQ(text("A1"), QStringLiteral("Рейс"));
  EXPECT_EQ(text("B1"), QStringLiteral("Сумма"));
  EXPECT_EQ(text("C1"), QStringLiteral("Мест"));
  // Hiding column 1 leaves three columns, so the titles fill A to C and nothing is written in D.
  EXPECT_FALSE(sheet.contains(QStringLiteral("D1")));
  const QString titleStyle = sheet.value(QStringLiteral("A1")).style;
  ASSERT_FALSE(titleStyle.isEmpty());
  // The title cell's s attribute indexes the xf entries under cellXfs, and their fontId indexes
  // the fonts. Splitting the fonts on the font start tag leaves the text before the first font at
  // index 0, hence fontId + 1.
  const QString cellXfs = styles.mid(styles.indexOf(QStringLiteral("<cellXfs")));
  static const QRegularExpression xf(QStringLiteral("<xf [^>]*fontId=\"(\\d+)\""));
  QStringList fontIds;
  for (auto it = xf.globalMatch(cellXfs); it.hasNext();) fontIds << it.next().captured(1);
  const int fontId = fontIds.value(titleStyle.toInt()).toInt();
  const QString fonts = styles.mid(styles.indexOf(QStringLiteral("<fonts")));
  const QStringList fontList = fonts.split(QStringLiteral("<font>"));
  ASSERT_GT(fontList.size(), fontId + 1);
  EXPECT_TRUE(fontList[fontId + 1].contains(QStringLiteral("<b/>")));

  // Every filled cell is a string cell; the amount is text right-aligned in 15 characters.
  for (auto it = sheet.begin(); it != sheet.end(); ++it) {
    if (it->value.isEmpty()) continue;
    EXPECT_EQ(it->type, QStringLiteral("s")) << it.key().toStdString();
  }
  EXPECT_EQ(text("A2"), QStringLiteral("Киев - Житомир"));
  // Model row 0 lands on sheet row 2, under the titles. 1234.5 becomes 8 spaces plus "1234.50", 15
  // characters in all, and the count 12 is stored as text too.
  EXPECT_EQ(text("B2"), QStringLiteral("        1234.50"));
  EXPECT_EQ(text("C2"), QStringLiteral("12"));
  EXPECT_EQ(text("C3"), QStringLiteral("0"));
  // NULL amount: a blank cell.
  EXPECT_TRUE(sheet.value(QStringLiteral("B3")).value.isEmpty());
  EXPECT_TRUE(sheet.value(QStringLiteral("B3")).type.isEmpty());
  // Only checks that some style in the workbook aligns right, not that it is the amount cell's
  // style.
  EXPECT_TRUE(styles.contains(QStringLiteral("horizontal=\"right\"")));
}

TEST(GridToExcel, UnwritableFolderIsReported) {
  testsupport::ScriptedMessages cashier;
  auto model = sampleModel();
  // A plain file takes the folder's path, so the export cannot create its folder there.
  QFile blocker(testsupport::tempDir() + "/not-a-folder");
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  GridExport opt;
  opt.folder = blocker.fileName();
  // Here the model itself is passed instead of a view.
  EXPECT_TRUE(GridToExcel(model.get(), opt).isEmpty());
  ASSERT_EQ(cashier.shown.size(), 1);
  EXPECT_TRUE(cashier.shown[0].startsWith(QStringLiteral("Ошибка при создании файла ")));
}
