/*
 * Shows a text table as a spreadsheet-like grid whose row 0 and column 0 are the headers. The
 * model translates view indexes, which count data cells from 0, to table coordinates, which
 * include the headers and are one higher. Typed text reaches the table through setData and pasted
 * text through pasteBlock; both then emit dataChanged for the views and cellsEdited for listeners
 * that track edits. The view adds copy and paste, column widths that survive model resets, a
 * painted corner cell, and scrolling linked with another grid.
 */
#include "ui/string_grid.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPaintEvent>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStyleOptionHeader>
#include <QStylePainter>
#include <algorithm>
#include <string>

#include "model/errors.h"
#include "ui/error_box.h"

namespace quarvel {

namespace {
constexpr int HeaderRowHeight = 22;
constexpr int DataRowHeight = 22;
// Texts sit at the left of their cells, as typed; padded numbers line up on the right.
constexpr int CellAlignment = Qt::AlignLeft | Qt::AlignVCenter;

// Rows of cells of tab-separated text: lines end with CR LF, LF or CR, a last line end ends
// the last row, cells are separated by tabs.
QList<QStringList> tsvRows(const QString& text) {
  // CR LF comes first in the pattern so that the pair counts as one line end and not as two with
  // an empty row between.
  static const QRegularExpression lineEnd(QStringLiteral("\\r\\n|\\n|\\r"));
  QStringList lines = text.split(lineEnd);
  // Only one empty line is dropped: "a\n\n" gives the row "a" and an empty row, while empty text
  // gives no rows at all.
  if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
  QList<QStringList> rows;
  rows.reserve(lines.size());
  for (const QString& line : lines) rows.append(line.split(QLatin1Char('\t')));
  return rows;
}

std::string numberText(qsizetype n) {
  return std::to_string(static_cast<long long>(n));
}

}  // namespace

// The model keeps a pointer to the caller's table, which must outlive it.
StringGridModel::StringGridModel(TextTable& table, QObject* parent)
    : QAbstractTableModel(parent), table_(&table) {}

int StringGridModel::rowCount(const QModelIndex& parent) const {
  // The header row is not counted, and max keeps an empty table at 0 instead of -1. Cells have no
  // children, so a valid parent has no rows.
  return parent.isValid() ? 0 : std::max(table_->rowCount() - 1, 0);
}

int StringGridModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : std::max(table_->columnCount() - 1, 0);
}

// Takes table coordinates, column first and headers included; a position outside the table gives
// an empty string.
QString StringGridModel::text(int column, int row) const {
  if (column < 0 || row < 0 || column >= table_->columnCount() || row >= table_->rowCount())
    return {};
  return QString::fromStdString(table_->cell(column, row));
}

QVariant StringGridModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
      return text(index.column() + 1, index.row() + 1);
    case Qt::TextAlignmentRole:
      return CellAlignment;
    default:
      return {};
  }
}

bool StringGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!editable_ || !index.isValid() || role != Qt::EditRole) return false;
  const int column = index.column() + 1;
  const int row = index.row() + 1;
  if (column >= table_->columnCount() || row >= table_->rowCount()) return false;
  const std::string text = value.toString().toStdString();
  // Success without signals: closing an editor on unchanged text must not count as an edit of the
  // model.
  if (table_->cell(column, row) == text) return true;  // the editor closed without a change
  table_->setCell(column, row, text);
  emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
  emit cellsEdited();
  return true;
}

// Row and column are the 0-based view position of the block's top left cell. Every check comes
// before the first write, so a refused block leaves the table as it was.
void StringGridModel::pasteBlock(int row, int column, const QList<QStringList>& block) {
  if (!editable_)
    throw ModelError("The " + tableName_.toStdString() +
                     " shows results and cannot be pasted into");
  qsizetype width = 0;
  for (const QStringList& cells : block) width = std::max(width, cells.size());
  if (block.isEmpty() || width == 0) return;
  // A block of 3 rows pasted at view row 2 fills table rows 3 to 5, so lastRow is 2 + 3 = 5 and
  // fits when rowCount() is at least 5.
  const qsizetype lastRow = row + block.size();  // 1-based table row of the last pasted row
  const qsizetype lastColumn = column + width;
  if (row < 0 || column < 0 || lastRow > rowCount() || lastColumn > columnCount())
    throw ModelError("The pasted block of " + numberText(block.size()) + " x " + numberText(width) +
                     " cells (rows x columns) does not fit into the " + tableName_.toStdString() +
                     " from row " + numberText(row + 1) + ", column " + numberText(column + 1) +
                     ": its cells end at row " + numberText(rowCount()) + ", column " +
                     numberText(columnCount()));
  // Rows may differ in length; cells to the right of a short row keep their text. The signal below
  // still covers the full rectangle of the widest row, and listeners get one cellsEdited for the
  // whole block.
  for (qsizetype r = 0; r < block.size(); ++r)
    for (qsizetype c = 0; c < block[r].size(); ++c)
      table_->setCell(static_cast<int>(column + c + 1), static_cast<int>(row + r + 1),
                      block[r][c].toStdString());
  emit dataChanged(index(row, column),
                   index(static_cast<int>(lastRow - 1), static_cast<int>(lastColumn - 1)),
                   {Qt::DisplayRole, Qt::EditRole});
  emit cellsEdited();
}

Qt::ItemFlags StringGridModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  const Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  return editable_ ? flags | Qt::ItemIsEditable : flags;
}

QVariant StringGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role == Qt::TextAlignmentRole) return CellAlignment;
  if (role != Qt::DisplayRole) return {};
  return orientation == Qt::Horizontal ? text(section + 1, 0) : text(0, section + 1);
}

QString StringGridModel::cornerText() const {
  return text(0, 0);
}

// Here row is a table row, so the first data row is 1 and the header row is ignored.
void StringGridModel::rowTextsChanged(int row) {
  if (row < 1 || row >= table_->rowCount() || columnCount() == 0) return;
  emit dataChanged(index(row - 1, 0), index(row - 1, columnCount() - 1),
                   {Qt::DisplayRole, Qt::EditRole});
}

// Unlike a model reset, dataChanged keeps the selection, so this suits a table whose texts changed
// but whose shape did not.
void StringGridModel::allTextsChanged() {
  if (rowCount() == 0 || columnCount() == 0) return;
  emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1),
                   {Qt::DisplayRole, Qt::EditRole});
}

StringGridView::StringGridView(QWidget* parent) : QTableView(parent) {
  // The grid keeps the window's own colours inside a coloured panel.
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, QApplication::palette().color(QPalette::Window));
  setPalette(palette);
  setAutoFillBackground(true);
  setSelectionMode(QAbstractItemView::ContiguousSelection);
  setSelectionBehavior(QAbstractItemView::SelectItems);
  setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                  QAbstractItemView::AnyKeyPressed);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  setShowGrid(true);
  setWordWrap(false);
  horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  horizontalHeader()->setMinimumSectionSize(8);
  horizontalHeader()->setFixedHeight(HeaderRowHeight);
  horizontalHeader()->setHighlightSections(false);
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setDefaultSectionSize(DataRowHeight);
  verticalHeader()->setHighlightSections(false);
  setGridColumnWidth(0, 30);

  // The corner button of the view carries the text of cell (0, 0).
  corner_ = findChild<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly);
  // The corner button has no text of its own; eventFilter catches its paint event and draws the
  // cell instead.
  if (corner_ != nullptr) corner_->installEventFilter(this);

  // Copy and Paste, by key and in the grid's menu. A cell editor that has the focus keeps
  // these keys for its own text.
  copyAction_ = new QAction(QStringLiteral("Copy"), this);
  copyAction_->setShortcut(QKeySequence::Copy);
  // The shortcut works only while the focus is in this grid, so several grids in one window can
  // each have their own Copy and Paste.
  copyAction_->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  connect(copyAction_, &QAction::triggered, this, &StringGridView::copySelection);
  pasteAction_ = new QAction(QStringLiteral("Paste"), this);
  pasteAction_->setShortcut(QKeySequence::Paste);
  pasteAction_->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  connect(pasteAction_, &QAction::triggered, this, &StringGridView::pasteClipboard);
  addAction(copyAction_);
  addAction(pasteAction_);
  // Qt builds this menu from the view's action list, so removing an action, as setGridModel does
  // with Paste, also takes it off the menu.
  setContextMenuPolicy(Qt::ActionsContextMenu);
}

// The model must not be null, and its editable flag must be set beforehand because it is read once
// here. A read-only grid loses its edit triggers and Paste but keeps Copy.
void StringGridView::setGridModel(StringGridModel* model) {
  gridModel_ = model;
  setModel(model);
  if (!model->editable()) {
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    removeAction(pasteAction_);
    pasteAction_->setEnabled(false);
  }
  // A reset makes the header rebuild its sections at the default size. Connecting after setModel
  // lets the view handle the reset first, so the widths are applied to the new sections.
  connect(model, &QAbstractItemModel::modelReset, this, &StringGridView::applyColumnWidths);
  connect(model, &QAbstractItemModel::modelReset, this, [this] {
    if (corner_ != nullptr) corner_->update();
  });
  applyColumnWidths();
}

void StringGridView::setGridColumnWidth(int column, int width) {
  columnWidths_[column] = width;
  applyColumnWidths();
}

// Returns the width on screen, which differs from the requested one after the user has dragged a
// column.
int StringGridView::gridColumnWidth(int column) const {
  if (column == 0) return verticalHeader()->width();
  return columnWidth(column - 1);
}

void StringGridView::setDefaultGridColumnWidth(int width) {
  defaultColumnWidth_ = width;
  applyColumnWidths();
}

// Widths are keyed by table column, so the entry for column 3 goes to section 2 and the entry for
// column 0 to the vertical header. Without a model the widths just stay stored until setGridModel
// applies them. Each run also replaces widths dragged by hand.
void StringGridView::applyColumnWidths() {
  const auto header = columnWidths_.find(0);
  if (header != columnWidths_.end()) verticalHeader()->setFixedWidth(header->second);
  horizontalHeader()->setDefaultSectionSize(defaultColumnWidth_);
  if (model() == nullptr) return;
  for (int section = 0; section < model()->columnCount(); ++section) {
    const auto own = columnWidths_.find(section + 1);
    setColumnWidth(section, own != columnWidths_.end() ? own->second : defaultColumnWidth_);
  }
}

QString StringGridView::cellText(int column, int row) const {
  if (gridModel_ == nullptr) return {};
  if (column == 0 && row == 0) return gridModel_->cornerText();
  if (row == 0) return gridModel_->headerData(column - 1, Qt::Horizontal).toString();
  if (column == 0) return gridModel_->headerData(row - 1, Qt::Vertical).toString();
  return gridModel_->data(gridModel_->index(row - 1, column - 1)).toString();
}

// Falls back on the current cell when nothing is selected. The bounding rectangle equals the
// selection, since the view allows only contiguous ones.
QString StringGridView::selectionText() const {
  if (gridModel_ == nullptr) return {};
  QModelIndexList cells =
      selectionModel() != nullptr ? selectionModel()->selectedIndexes() : QModelIndexList();
  if (cells.isEmpty() && currentIndex().isValid()) cells.append(currentIndex());
  if (cells.isEmpty()) return {};
  int top = cells.front().row();
  int bottom = top;
  int left = cells.front().column();
  int right = left;
  for (const QModelIndex& cell : cells) {
    top = std::min(top, cell.row());
    bottom = std::max(bottom, cell.row());
    left = std::min(left, cell.column());
    right = std::max(right, cell.column());
  }
  QString text;
  for (int row = top; row <= bottom; ++row) {
    for (int column = left; column <= right; ++column) {
      if (column > left) text += QLatin1Char('\t');
      text += gridModel_->data(gridModel_->index(row, column)).toString();
    }
    // Every row gets a line end, which tsvRows drops again for the last one. A single empty cell
    // is thus copied as "\n" and pasted back as one row with one empty cell.
    text += QLatin1Char('\n');
  }
  return text;
}

void StringGridView::copySelection() {
  const QString text = selectionText();
  if (!text.isEmpty()) QApplication::clipboard()->setText(text);
}

// The block starts at the top left cell of the selection, else at the current cell, else at the
// first cell. Errors thrown by pasteBlock pass through to the caller.
void StringGridView::pasteText(const QString& text) {
  if (gridModel_ == nullptr) return;
  const QList<QStringList> block = tsvRows(text);
  if (block.isEmpty()) return;
  const QModelIndexList selected =
      selectionModel() != nullptr ? selectionModel()->selectedIndexes() : QModelIndexList();
  QModelIndex first = currentIndex();
  int rows = 1;
  int columns = 1;
  if (!selected.isEmpty()) {
    int top = selected.front().row();
    int bottom = top;
    int left = selected.front().column();
    int right = left;
    for (const QModelIndex& cell : selected) {
      top = std::min(top, cell.row());
      bottom = std::max(bottom, cell.row());
      left = std::min(left, cell.column());
      right = std::max(right, cell.column());
    }
    first = gridModel_->index(top, left);
    rows = bottom - top + 1;
    columns = right - left + 1;
  }
  // In a grid without cells this index is invalid too; its row and column are then -1, which
  // pasteBlock refuses.
  if (!first.isValid()) first = gridModel_->index(0, 0);
  // One value fills the whole selection, as in a spreadsheet.
  if (block.size() == 1 && block.front().size() == 1 && rows * columns > 1) {
    // With 3 rows and 2 columns selected, the text "5" becomes a block of 3 rows holding "5" twice
    // each.
    QList<QStringList> filled;
    for (int r = 0; r < rows; ++r) {
      QStringList cells;
      for (int c = 0; c < columns; ++c) cells.append(block.front().front());
      filled.append(cells);
    }
    gridModel_->pasteBlock(first.row(), first.column(), filled);
    return;
  }
  // A larger block keeps its own size, whatever the size of the selection.
  gridModel_->pasteBlock(first.row(), first.column(), block);
}

void StringGridView::pasteClipboard() {
  // Key and menu pastes start in the event loop, where no caller could catch the ModelError of a
  // refused block, so they run through runGuarded.
  runGuarded([this] { pasteText(QApplication::clipboard()->text()); });
}

QScrollBar* StringGridView::bar(Qt::Orientation orientation) const {
  return orientation == Qt::Horizontal ? horizontalScrollBar() : verticalScrollBar();
}

// Each grid has at most one partner per orientation, at index 0 for horizontal and 1 for vertical.
// The bars drive each other without looping because setValue emits valueChanged only when the
// value changes.
void StringGridView::linkScrolling(StringGridView* other, Qt::Orientation orientation) {
  const std::size_t i = orientation == Qt::Horizontal ? 0 : 1;
  linked_[i] = other;
  other->linked_[i] = this;
  connect(bar(orientation), &QScrollBar::valueChanged, other->bar(orientation),
          &QScrollBar::setValue);
  connect(other->bar(orientation), &QScrollBar::valueChanged, bar(orientation),
          &QScrollBar::setValue);
  if (orientation == Qt::Horizontal) {
    // A column made wider in one grid is made as wide in the other.
    const auto follow = [](StringGridView* to) {
      return [to](int section, int, int width) {
        // The width test ends the echo: a column set to 80 here sets the partner's to 80, whose
        // own signal then finds nothing to change. The count test covers a partner with fewer
        // columns.
        if (section < to->horizontalHeader()->count() && to->columnWidth(section) != width)
          to->setColumnWidth(section, width);
      };
    };
    connect(horizontalHeader(), &QHeaderView::sectionResized, other, follow(other));
    connect(other->horizontalHeader(), &QHeaderView::sectionResized, this, follow(this));
  }
  // Both grids recompute now so that they exchange their scroll ranges at once, not at the next
  // resize.
  updateGeometries();
  other->updateGeometries();
}

// Called by the partner with its own scroll maximum; an unchanged value returns early and so stops
// the two grids from updating each other endlessly.
void StringGridView::setScrollReach(Qt::Orientation orientation, int maximum) {
  const std::size_t i = orientation == Qt::Horizontal ? 0 : 1;
  if (linkedReach_[i] == maximum) return;
  linkedReach_[i] = maximum;
  updateGeometries();
}

void StringGridView::updateGeometries() {
  QTableView::updateGeometries();
  for (const Qt::Orientation orientation : {Qt::Horizontal, Qt::Vertical}) {
    const std::size_t i = orientation == Qt::Horizontal ? 0 : 1;
    QScrollBar* scrollBar = bar(orientation);
    // The maximum must be read between the base call, which computes it from this grid's cells,
    // and the raise below. The partner is sent this value, not the raised one; otherwise neither
    // grid could shrink its range again.
    const int natural = scrollBar->maximum();
    if (linked_[i] == nullptr) continue;
    // Both grids scroll as far as the farther one, so their cells stay aligned at the end.
    scrollBar->setMaximum(std::max(natural, linkedReach_[i]));
    if (naturalReach_[i] != natural) {
      // Stored before the partner is told, because its update can call back into this function,
      // which must then find the value unchanged.
      naturalReach_[i] = natural;
      linked_[i]->setScrollReach(orientation, natural);
    }
  }
}

// The text is read from the model at each paint, so a plain update() of the button after a reset
// is enough to refresh it. Returning true keeps the button from painting over the drawn header
// section.
bool StringGridView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == corner_ && event->type() == QEvent::Paint && gridModel_ != nullptr) {
    QStylePainter painter(corner_);
    QStyleOptionHeader option;
    option.initFrom(corner_);
    option.rect = corner_->rect();
    option.position = QStyleOptionHeader::OnlyOneSection;
    option.text = gridModel_->cornerText();
    option.textAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    painter.drawControl(QStyle::CE_Header, option);
    return true;
  }
  return QTableView::eventFilter(watched, event);
}

}  // namespace quarvel
