/*
 * Tests for the generic table model RowsModelOf and the listView helpers built on it. The model
 * keeps a list of plain structs and turns each one into cells through a function given at
 * construction. The tests check that replacing or clearing the list resets the model, and that
 * out-of-range access yields empty or null instead of failing. They also check that a view made by
 * listView allows one whole row at a time and drops its current row when the list is replaced.
 */
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QSignalSpy>
#include <QTableView>

#include "ui/rowsmodel.h"

namespace {

struct Station {
  int id = 0;
  QString name;
  QString region;
};

// Builds a two-column model; a station without a region yields one cell, which exercises short
// rows.
ui::RowsModelOf<Station>* stations(QObject* parent = nullptr) {
  return new ui::RowsModelOf<Station>(
      {QStringLiteral("Станция"), QStringLiteral("Область")},
      [](const Station& s) {
        // A row may give fewer cells than there are columns.
        return s.region.isEmpty() ? QStringList{s.name} : QStringList{s.name, s.region};
      },
      parent);
}

}  // namespace

TEST(RowsModel, ShowsTheRowsThroughTheCellsFunctionAndGivesTheRowsBack) {
  std::unique_ptr<ui::RowsModelOf<Station>> m(stations());
  EXPECT_EQ(m->rowCount(), 0);
  EXPECT_EQ(m->columnCount(), 2);
  EXPECT_EQ(m->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Станция"));
  EXPECT_EQ(m->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Область"));

  // The spy counts resets, so each setRows and clear must emit exactly one modelReset.
  QSignalSpy reset(m.get(), &QAbstractItemModel::modelReset);
  m->setRows({{5, QStringLiteral("Житомир"), QStringLiteral("Житомирська")},
              {7, QStringLiteral("Київ"), QString()}});
  EXPECT_EQ(reset.count(), 1);
  ASSERT_EQ(m->rowCount(), 2);
  EXPECT_EQ(m->index(0, 1).data().toString(), QStringLiteral("Житомирська"));
  EXPECT_EQ(m->cell(1, 0), QStringLiteral("Київ"));
  struct Case {
    int row, column;
  };
  // Outside the list and past a short row: empty, never a crash.
  for (const Case c : {Case{1, 1}, Case{2, 0}, Case{-1, 0}, Case{0, 5}})
    EXPECT_TRUE(m->cell(c.row, c.column).isEmpty()) << c.row << "," << c.column;
  // Only display text is provided; the edit role returns an invalid variant.
  EXPECT_FALSE(m->index(0, 0).data(Qt::EditRole).isValid());

  // row() returns the stored struct by pointer, so callers get the id that no column shows;
  // out-of-range indices return nullptr.
  ASSERT_NE(m->row(1), nullptr);
  EXPECT_EQ(m->row(1)->id, 7);
  EXPECT_EQ(m->row(2), nullptr);
  EXPECT_EQ(m->row(-1), nullptr);

  m->clear();
  EXPECT_EQ(m->rowCount(), 0);
  EXPECT_TRUE(m->rows().empty());
  // clear() is also a reset, bringing the count to two.
  EXPECT_EQ(reset.count(), 2);
}

TEST(RowsModel, ListViewChoosesWholeRowsAndFollowsTheModel) {
  QWidget parent;
  auto* m = stations(&parent);
  QTableView* v = ui::listView(m, QStringLiteral("DBGStation"), &parent);
  EXPECT_EQ(v->objectName(), QStringLiteral("DBGStation"));
  EXPECT_EQ(v->model(), m);
  EXPECT_EQ(v->selectionBehavior(), QAbstractItemView::SelectRows);
  EXPECT_EQ(v->selectionMode(), QAbstractItemView::SingleSelection);
  EXPECT_EQ(v->editTriggers(), QAbstractItemView::NoEditTriggers);
  EXPECT_FALSE(v->tabKeyNavigation());
  // isVisibleTo is used because the parent is never shown, so isVisible would be false for every
  // child.
  EXPECT_FALSE(v->verticalHeader()->isVisibleTo(&parent));

  // With no current index, currentRow reports -1.
  EXPECT_EQ(ui::currentRow(v), -1);
  ui::selectFirstRow(v);  // an empty list: nothing to choose
  EXPECT_EQ(ui::currentRow(v), -1);
  m->setRows({{1, QStringLiteral("A"), {}}, {2, QStringLiteral("B"), {}}});
  ui::selectFirstRow(v);
  EXPECT_EQ(ui::currentRow(v), 0);
  v->setCurrentIndex(m->index(1, 0));
  // The view's current row maps back to the struct through row(), here the second station with id
  // 2.
  EXPECT_EQ(m->row(ui::currentRow(v))->id, 2);
  // A new list forgets the old choice.
  m->setRows({{3, QStringLiteral("C"), {}}});
  // A reset drops the view's current index, so -1 comes back.
  EXPECT_EQ(ui::currentRow(v), -1);
}
