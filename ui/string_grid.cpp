#include "ui/string_grid.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHeaderView>
#include <QPaintEvent>
#include <QStyleOptionHeader>
#include <QStylePainter>
#include <algorithm>

namespace quarvel {

namespace {
constexpr int HeaderRowHeight = 22;
constexpr int DataRowHeight = 22;
// Texts sit at the left of their cells, as typed; padded numbers line up on the right.
constexpr int CellAlignment = Qt::AlignLeft | Qt::AlignVCenter;
}  // namespace

StringGridModel::StringGridModel(TextTable& table, QObject* parent)
    : QAbstractTableModel(parent), table_(&table) {}

int StringGridModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : std::max(table_->rowCount() - 1, 0);
}

int StringGridModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : std::max(table_->columnCount() - 1, 0);
}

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
  if (!index.isValid() || role != Qt::EditRole) return false;
  const int column = index.column() + 1;
  const int row = index.row() + 1;
  if (column >= table_->columnCount() || row >= table_->rowCount()) return false;
  table_->setCell(column, row, value.toString().toStdString());
  emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
  return true;
}

Qt::ItemFlags StringGridModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

QVariant StringGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role == Qt::TextAlignmentRole) return CellAlignment;
  if (role != Qt::DisplayRole) return {};
  return orientation == Qt::Horizontal ? text(section + 1, 0) : text(0, section + 1);
}

QString StringGridModel::cornerText() const {
  return text(0, 0);
}

void StringGridModel::rowTextsChanged(int row) {
  if (row < 1 || row >= table_->rowCount() || columnCount() == 0) return;
  emit dataChanged(index(row - 1, 0), index(row - 1, columnCount() - 1),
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
  if (corner_ != nullptr) corner_->installEventFilter(this);
}

void StringGridView::setGridModel(StringGridModel* model) {
  gridModel_ = model;
  setModel(model);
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

int StringGridView::gridColumnWidth(int column) const {
  if (column == 0) return verticalHeader()->width();
  return columnWidth(column - 1);
}

void StringGridView::setDefaultGridColumnWidth(int width) {
  defaultColumnWidth_ = width;
  applyColumnWidths();
}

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
