#include "ui/result_tab.h"

#include <QVBoxLayout>
#include <QWidget>
#include <stdexcept>

#include "model/response_tables.h"
#include "model/text_table.h"
#include "ui/store_binding.h"
#include "ui/string_grid.h"
#include "ui/window_building.h"

namespace quarvel {

namespace {

// The values of `quantity` in a period's response of one mode.
const DArray& valuesOf(const ModeResponse& response, Quantity quantity) {
  switch (quantity) {
    case Quantity::ApparentResistivity:
      return response.rhoa;
    case Quantity::Phase:
      return response.phase;
    case Quantity::TipperRe:
      return response.tipperRe;
    case Quantity::TipperIm:
      return response.tipperIm;
  }
  throw std::logic_error("unknown quantity");
}

}  // namespace

ResultTab::ResultTab(QWidget* sheet, StoreBinding& binding, TextTable& table, const char* gridName,
                     const QString& tableName, Mode mode, Quantity quantity, QObject* parent)
    : QObject(parent), table_(table), mode_(mode), quantity_(quantity) {
  auto* layout = new QVBoxLayout(sheet);
  layout->setContentsMargins(0, 0, 0, 0);
  createNamed(grid_, gridName, sheet);
  grid_->setGridModel(binding.gridModel(table, tableName, false));
  layout->addWidget(grid_);
}

void ResultTab::clearResults() {
  for (int row = 1; row < table_.rowCount(); ++row)
    for (int column = 1; column < table_.columnCount(); ++column) table_.setCell(column, row, {});
  grid_->gridModel()->allTextsChanged();
}

void ResultTab::showPeriod(const PeriodResult& period) {
  const DArray& values = valuesOf(period.of(mode_), quantity_);
  for (int c = 1; c < table_.columnCount() && static_cast<std::size_t>(c) < values.length(); ++c)
    table_.setCell(c, period.k, resultCellText(values[static_cast<std::size_t>(c)]));
  grid_->gridModel()->rowTextsChanged(period.k);
}

}  // namespace quarvel
