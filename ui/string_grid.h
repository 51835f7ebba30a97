#pragma once
// A string grid of the window: a table view over one text table of the model store.
//
// Row 0 and column 0 of the text table are the grid's fixed header cells: they show as the
// header sections (cell (0, 0) in the corner) and cannot be edited. Data cell (c, r) of the
// table is item (r - 1, c - 1) of the Qt model. Edits go straight into the text table.
//
// Every grid copies its selection as tab-separated text (Ctrl+C, or Copy in its menu), which
// a spreadsheet takes as it is; an editable grid takes such a block (Ctrl+V, or Paste) at its
// selection, all of it or nothing.

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>
#include <QTableView>
#include <array>
#include <map>

#include "model/text_table.h"

class QAbstractButton;
class QAction;
class QScrollBar;

namespace quarvel {

/// Qt table model over a TextTable that it does not own.
class StringGridModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  /// Shows `table`, which must outlive the model.
  StringGridModel(TextTable& table, QObject* parent);

  /// The text table shown.
  TextTable& table() { return *table_; }
  const TextTable& table() const { return *table_; }

  /// Name of the table in messages ("resistivity table").
  void setTableName(const QString& name) { tableName_ = name; }
  const QString& tableName() const { return tableName_; }
  /// Whether the user may type and paste into the data cells (true at first).
  void setEditable(bool editable) { editable_ = editable; }
  bool editable() const { return editable_; }

  /// Writes a block of texts (rows of cells) into the data cells from item (row, column) on,
  /// as one edit. A block that does not fit into the data cells, or a table that cannot be
  /// edited, is refused with a ModelError naming the table, and no cell changes.
  void pasteBlock(int row, int column, const QList<QStringList>& block);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

  /// Text of the corner cell (0, 0), empty when the table has no cells.
  QString cornerText() const;

  /// Call before the table changes its size or many of its cells.
  void beginTableChange() { beginResetModel(); }
  /// Call after such a change: the views show the table again.
  void endTableChange() { endResetModel(); }
  /// Call after the data cells of table row `row` (1-based, as in the table) got new texts.
  void rowTextsChanged(int row);
  /// Call after every data cell got new texts (the shape stays).
  void allTextsChanged();

 signals:
  /// The user typed or pasted into the data cells.
  void cellsEdited();

 private:
  QString text(int column, int row) const;

  TextTable* table_;
  QString tableName_;
  bool editable_ = true;
};

/// Table view of a string grid: header column of a fixed width, the corner cell's text in
/// the corner, grid column widths that survive a change of the table's shape.
class StringGridView : public QTableView {
  Q_OBJECT

 public:
  explicit StringGridView(QWidget* parent = nullptr);

  /// Shows `model` (owned elsewhere).
  void setGridModel(StringGridModel* model);
  /// The model shown.
  StringGridModel* gridModel() const { return gridModel_; }

  /// Sets the width of grid column `column`, pixels (0 is the header column).
  void setGridColumnWidth(int column, int width);
  /// Width of grid column `column`, pixels.
  int gridColumnWidth(int column) const;
  /// Sets the width of every data column without a width of its own, pixels.
  void setDefaultGridColumnWidth(int width);

  /// Text of grid cell (column, row), header cells included, as the grid shows it.
  QString cellText(int column, int row) const;

  /// The selected data cells (the rectangle around the selection, or the current cell) as
  /// tab-separated text: cells joined by tabs, every row ended by a line end.
  QString selectionText() const;
  /// Copies the selection as tab-separated text to the clipboard.
  void copySelection();
  /// Pastes tab-separated `text` with its first cell at the selection's first cell; a single
  /// value fills the whole selection. Refused (ModelError) when it does not fit or the grid
  /// is read-only.
  void pasteText(const QString& text);
  /// Pastes the clipboard's text as pasteText does; errors go to the standard error box.
  void pasteClipboard();

  /// Makes this grid and `other` scroll together in `orientation`: each follows the other's
  /// scroll position, each can scroll as far as the other, and (across) their column widths
  /// follow each other.
  void linkScrolling(StringGridView* other, Qt::Orientation orientation);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void updateGeometries() override;

 private:
  void applyColumnWidths();
  /// Lets the grid scroll at least to `maximum` in `orientation` (pixels).
  void setScrollReach(Qt::Orientation orientation, int maximum);
  QScrollBar* bar(Qt::Orientation orientation) const;

  StringGridModel* gridModel_ = nullptr;
  QAbstractButton* corner_ = nullptr;
  QAction* copyAction_ = nullptr;
  QAction* pasteAction_ = nullptr;
  std::map<int, int> columnWidths_;  // grid column -> width, pixels
  int defaultColumnWidth_ = 64;
  // Per orientation (0 across, 1 down): how far the grid scrolls by its own contents, and
  // how far a linked grid needs it to scroll.
  std::array<int, 2> naturalReach_{0, 0};
  std::array<int, 2> linkedReach_{0, 0};
  std::array<StringGridView*, 2> linked_{nullptr, nullptr};
};

}  // namespace quarvel
