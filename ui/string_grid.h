#pragma once
// A string grid of the window: a table view over one text table of the model store.
//
// Row 0 and column 0 of the text table are the grid's fixed header cells: they show as the
// header sections (cell (0, 0) in the corner) and cannot be edited. Data cell (c, r) of the
// table is item (r - 1, c - 1) of the Qt model. Edits go straight into the text table.

#include <QAbstractTableModel>
#include <QTableView>
#include <map>

#include "model/text_table.h"

class QAbstractButton;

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

 private:
  QString text(int column, int row) const;

  TextTable* table_;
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

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void applyColumnWidths();

  StringGridModel* gridModel_ = nullptr;
  QAbstractButton* corner_ = nullptr;
  std::map<int, int> columnWidths_;  // grid column -> width, pixels
  int defaultColumnWidth_ = 64;
};

}  // namespace quarvel
