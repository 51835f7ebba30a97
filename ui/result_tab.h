#pragma once
// A result tab: one quantity of one mode as a table of periods by surface nodes.

#include <QObject>
#include <QString>

#include "numerics/pipeline.h"
#include "numerics/response_set.h"

class QWidget;

namespace quarvel {

class StoreBinding;
class StringGridModel;
class StringGridView;
class TextTable;

/// The table of one quantity of one mode (Rho TE, Phase TE, ...): a row per period, a column
/// per node with results, each cell in "%6.1f". The user can select and copy, not type.
class ResultTab : public QObject {
  Q_OBJECT

 public:
  /// Builds the read-only grid `gridName` filling `sheet`, over `table` of the store.
  ResultTab(QWidget* sheet, StoreBinding& binding, TextTable& table, const char* gridName,
            const QString& tableName, Mode mode, Quantity quantity, QObject* parent = nullptr);

  /// The grid that shows the table.
  StringGridView* grid() const { return grid_; }
  /// The mode and quantity shown.
  Mode mode() const { return mode_; }
  Quantity quantity() const { return quantity_; }

  /// Empties the data cells (the headers and the shape stay).
  void clearResults();
  /// Writes the results of one period into its row (node columns 1..ndy-1); the table must
  /// have the period's row and the nodes' columns.
  void showPeriod(const PeriodResult& period);

 private:
  StringGridView* grid_ = nullptr;
  TextTable& table_;
  Mode mode_;
  Quantity quantity_;
};

}  // namespace quarvel
