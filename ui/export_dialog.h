#pragma once
// The dialog that asks which chart to export, into which file, in which format and at which
// size (internal to the ui layer).

#include <QDialog>
#include <QList>
#include <QSize>
#include <QString>
#include <functional>
#include <optional>

#include "ui/chart_export.h"

class QChartView;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;

namespace quarvel {

/// A chart picture the user can export.
struct ChartChoice {
  QString label;                     ///< what the dialog lists ("Section plot with colour bar")
  QString fileStem;                  ///< file name it suggests, without extension
  QSize screenSize;                  ///< its size on screen, pixels: the size suggested
  const QWidget* sheet = nullptr;    ///< the tab it is on
  const QChartView* view = nullptr;  ///< the one chart it shows (none for a set of charts)
  /// Arranges the picture for a layout size (layout pixels).
  std::function<Picture(QSizeF layoutSize)> arrange;
};

/// What the user asked for.
struct ChartExportRequest {
  int choice = 0;  ///< index into the choices offered
  QString path;    ///< the file, with the extension of `format`
  ImageFormat format = ImageFormat::Png;
  ImageSize size;
};

/// Asks for a chart export: the picture (from `choices`, `preselected` first shown), the
/// file (a Browse button opens the file dialog), the format (it follows a typed .png, .svg
/// or .pdf), width and height in pixels or millimetres and the resolution. OK checks the
/// file name and the size and says what is wrong without closing.
class ChartExportDialog : public QDialog {
  Q_OBJECT

 public:
  ChartExportDialog(const QList<ChartChoice>& choices, int preselected, const QString& folder,
                    QWidget* parent = nullptr);

  /// The request as the dialog's fields stand; none (and the reason in the dialog) when a
  /// field is not right.
  std::optional<ChartExportRequest> request();

  QComboBox* chartBox = nullptr;
  QLineEdit* fileEdit = nullptr;
  QComboBox* formatBox = nullptr;
  QDoubleSpinBox* widthBox = nullptr;
  QDoubleSpinBox* heightBox = nullptr;
  QComboBox* unitBox = nullptr;
  QDoubleSpinBox* dpiBox = nullptr;
  QLabel* problemLabel = nullptr;

 public slots:
  void accept() override;

 private:
  void chartChosen(int index);
  void formatChosen();
  void fileEdited();
  void unitChosen();
  void browse();
  ImageSize sizeInFields() const;
  void showSize(const ImageSize& size);

  QList<ChartChoice> choices_;
  QString folder_;
  SizeUnit unit_ = SizeUnit::Pixels;
};

}  // namespace quarvel
