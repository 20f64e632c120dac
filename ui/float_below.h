#pragma once
// Lists that open under their field like a drop-down. A list laid out among the fields pushes
// every field below it down when it opens and pulls them back when it closes, so the cashier's
// eye loses its place; a floating list covers what lies under it for the moment it is open and
// moves nothing.

class QTableView;
class QWidget;

namespace ui {

// Makes `panel` float over its window just below `anchor`, from `left`'s left edge to
// `right`'s right edge, `height` pixels tall (0: the panel's own size hint), shortened where
// the window ends. The panel is taken out of any layout: the caller shows and hides it as
// before, and it keeps its place when the window is resized.
void floatBelow(QWidget* panel, QWidget* anchor, QWidget* left, QWidget* right, int height = 0);

// The height of a list showing its header and `rows` rows.
int listHeight(const QTableView* view, int rows);

}  // namespace ui
