#pragma once
// The Curves TE tab: one sounding chart per site, observed curves from a curve file and the
// computed curves of Calculate, and the common axis ranges.

#include <QObject>
#include <QString>
#include <array>
#include <memory>
#include <vector>

#include "model/curve_file.h"
#include "numerics/mesh_model.h"
#include "numerics/pipeline.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStatusBar;
class QWidget;

namespace quarvel {

class FileNameEdit;
class SoundingChart;

/// The Curves TE tab. Chart k belongs to site k of the last calculation and to block k of
/// the curve file. A chart shows when the last calculation had its site or the curve file
/// declares it; its title is the site's name from the site table, or, for a chart without a
/// site, the name the curve file gives its block.
class CurvesTab : public QObject {
  Q_OBJECT

 public:
  /// Builds the tab's bar and charts on `sheet`; messages go to `status`.
  CurvesTab(QWidget* sheet, QStatusBar* status, QObject* parent = nullptr);
  ~CurvesTab() override;

  QWidget* Panel5 = nullptr;              // bar of the Curves TE tab
  FileNameEdit* FileNameEdit2 = nullptr;  // curve-file box; accepting a file reads it
  QPushButton* Button3 = nullptr;         // "Adjust": sets the axis ranges of the twelve charts
  QLabel* Label9 = nullptr;               // "log(x axis)"
  QLineEdit* Edit12 = nullptr;            // lower bound of the horizontal axes, log10 s
  QLineEdit* Edit13 = nullptr;            // upper bound of the horizontal axes, log10 s
  QLabel* Label13 = nullptr;              // "log(y axis)"
  QLineEdit* Edit14 = nullptr;            // lower bound of the vertical axes, log10 ohm-m
  QLineEdit* Edit15 = nullptr;            // upper bound of the vertical axes, log10 ohm-m
  QScrollArea* ScrollBox2 = nullptr;      // scroll box holding the twelve charts

  /// Sounding chart k (1..12).
  SoundingChart& chart(int k) const;

  /// Reads the curve file `path`: every chart's observed points and names are cleared, then
  /// the blocks fill the charts in file order; a reader's warning shows in the status line;
  /// then Adjust. A file that cannot be read changes no chart.
  void loadCurveFile(const QString& path);
  /// Adjust: sets the axis ranges of all twelve charts from the four range boxes.
  void adjust();

  /// A calculation of these sites starts: every computed curve is emptied, and the charts of
  /// the sites show, titled with their names.
  void beginCalculation(const std::vector<Site>& sites);
  /// Adds a period to the computed curve of every site of the calculation.
  void showPeriod(const PeriodResult& period);
  /// A new model was read: the computed curves and the site names go; the observed curves of
  /// the curve file stay.
  void forgetModel();

 private:
  /// Shows and titles the charts after the sites or the curve file changed.
  void refreshCharts();

  QStatusBar* status_;
  std::array<std::unique_ptr<SoundingChart>, SoundingChartCount> charts_;
  std::vector<Site> sites_;                                // of the last calculation
  int declaredSites_ = 0;                                  // of the curve file
  std::array<QString, SoundingChartCount> observedNames_;  // block names of the curve file
};

}  // namespace quarvel
