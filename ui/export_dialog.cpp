#include "ui/export_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <exception>

namespace quarvel {

namespace {

constexpr ImageFormat Formats[] = {ImageFormat::Png, ImageFormat::Svg, ImageFormat::Pdf};

QString formatName(ImageFormat format) {
  switch (format) {
    case ImageFormat::Png:
      return QStringLiteral("PNG image");
    case ImageFormat::Svg:
      return QStringLiteral("SVG drawing");
    case ImageFormat::Pdf:
      return QStringLiteral("PDF document");
  }
  return {};
}

}  // namespace

ChartExportDialog::ChartExportDialog(const QList<ChartChoice>& choices, int preselected,
                                     const QString& folder, QWidget* parent)
    : QDialog(parent), choices_(choices), folder_(folder) {
  setObjectName(QStringLiteral("ChartExportDialog"));
  setWindowTitle(QStringLiteral("Export chart"));
  auto* form = new QFormLayout(this);

  chartBox = new QComboBox(this);
  chartBox->setObjectName(QStringLiteral("ExportChartBox"));
  for (const ChartChoice& choice : choices_) chartBox->addItem(choice.label);
  form->addRow(QStringLiteral("Chart:"), chartBox);

  auto* fileRow = new QHBoxLayout;
  fileEdit = new QLineEdit(this);
  fileEdit->setObjectName(QStringLiteral("ExportFileEdit"));
  fileEdit->setMinimumWidth(360);
  auto* browseButton = new QPushButton(QStringLiteral("Browse..."), this);
  fileRow->addWidget(fileEdit, 1);
  fileRow->addWidget(browseButton);
  form->addRow(QStringLiteral("File:"), fileRow);

  formatBox = new QComboBox(this);
  formatBox->setObjectName(QStringLiteral("ExportFormatBox"));
  for (ImageFormat format : Formats)
    formatBox->addItem(QStringLiteral("%1 (*.%2)").arg(formatName(format), extensionOf(format)),
                       static_cast<int>(format));
  form->addRow(QStringLiteral("Format:"), formatBox);

  auto* sizeRow = new QHBoxLayout;
  widthBox = new QDoubleSpinBox(this);
  widthBox->setObjectName(QStringLiteral("ExportWidthBox"));
  heightBox = new QDoubleSpinBox(this);
  heightBox->setObjectName(QStringLiteral("ExportHeightBox"));
  for (QDoubleSpinBox* box : {widthBox, heightBox}) {
    box->setRange(1, 100000);
    box->setDecimals(1);
  }
  unitBox = new QComboBox(this);
  unitBox->setObjectName(QStringLiteral("ExportUnitBox"));
  unitBox->addItem(QStringLiteral("px"), static_cast<int>(SizeUnit::Pixels));
  unitBox->addItem(QStringLiteral("mm"), static_cast<int>(SizeUnit::Millimetres));
  sizeRow->addWidget(widthBox);
  sizeRow->addWidget(new QLabel(QStringLiteral("x"), this));
  sizeRow->addWidget(heightBox);
  sizeRow->addWidget(unitBox);
  sizeRow->addStretch(1);
  form->addRow(QStringLiteral("Size:"), sizeRow);

  dpiBox = new QDoubleSpinBox(this);
  dpiBox->setObjectName(QStringLiteral("ExportDpiBox"));
  dpiBox->setRange(MinDpi, MaxDpi);
  dpiBox->setDecimals(0);
  dpiBox->setSuffix(QStringLiteral(" dpi"));
  dpiBox->setValue(LayoutDpi);
  dpiBox->setToolTip(
      QStringLiteral("Pixels per inch: sets how large a size in pixels is, and how many "
                     "pixels a PNG of a size in millimetres has"));
  form->addRow(QStringLiteral("Resolution:"), dpiBox);

  problemLabel = new QLabel(this);
  problemLabel->setObjectName(QStringLiteral("ExportProblemLabel"));
  problemLabel->setStyleSheet(QStringLiteral("color: #b00000"));
  problemLabel->setWordWrap(true);
  form->addRow(problemLabel);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Export"));
  form->addRow(buttons);

  connect(buttons, &QDialogButtonBox::accepted, this, &ChartExportDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &ChartExportDialog::reject);
  connect(browseButton, &QPushButton::clicked, this, &ChartExportDialog::browse);
  connect(chartBox, &QComboBox::currentIndexChanged, this, &ChartExportDialog::chartChosen);
  connect(formatBox, &QComboBox::currentIndexChanged, this, &ChartExportDialog::formatChosen);
  connect(fileEdit, &QLineEdit::editingFinished, this, &ChartExportDialog::fileEdited);
  connect(unitBox, &QComboBox::currentIndexChanged, this, &ChartExportDialog::unitChosen);

  const int first = preselected >= 0 && preselected < choices_.size() ? preselected : 0;
  chartBox->setCurrentIndex(first);
  chartChosen(first);
}

void ChartExportDialog::chartChosen(int index) {
  if (index < 0 || index >= choices_.size()) return;
  const ChartChoice& choice = choices_[index];
  const auto format = static_cast<ImageFormat>(formatBox->currentData().toInt());
  fileEdit->setText(
      QDir(folder_).filePath(choice.fileStem + QLatin1Char('.') + extensionOf(format)));
  ImageSize size;
  size.width = choice.screenSize.width();
  size.height = choice.screenSize.height();
  size.dpi = dpiBox->value();
  showSize(convertedTo(size, unit_));
}

void ChartExportDialog::formatChosen() {
  const auto format = static_cast<ImageFormat>(formatBox->currentData().toInt());
  QString path = fileEdit->text();
  if (formatOfPath(path)) path.chop(QFileInfo(path).suffix().size() + 1);
  if (!path.isEmpty()) fileEdit->setText(pathForFormat(path, format));
}

void ChartExportDialog::fileEdited() {
  if (const auto format = formatOfPath(fileEdit->text())) {
    const QSignalBlocker quiet(formatBox);
    formatBox->setCurrentIndex(formatBox->findData(static_cast<int>(*format)));
  }
}

void ChartExportDialog::unitChosen() {
  ImageSize size = sizeInFields();
  size.unit = unit_;
  unit_ = static_cast<SizeUnit>(unitBox->currentData().toInt());
  showSize(convertedTo(size, unit_));
}

void ChartExportDialog::browse() {
  const QString filters =
      QStringLiteral("PNG image (*.png);;SVG drawing (*.svg);;PDF document (*.pdf)");
  const auto format = static_cast<ImageFormat>(formatBox->currentData().toInt());
  QString selected =
      QStringList(filters.split(QStringLiteral(";;"))).value(static_cast<int>(format), QString());
  // The dialog asks about replacing a file once the export goes ahead, not here.
  const QString path =
      QFileDialog::getSaveFileName(this, QStringLiteral("Export chart to"), fileEdit->text(),
                                   filters, &selected, QFileDialog::DontConfirmOverwrite);
  if (path.isEmpty()) return;
  fileEdit->setText(path);
  if (formatOfPath(path)) {
    fileEdited();
  } else {
    formatChosen();
  }
}

ImageSize ChartExportDialog::sizeInFields() const {
  ImageSize size;
  size.width = widthBox->value();
  size.height = heightBox->value();
  size.unit = static_cast<SizeUnit>(unitBox->currentData().toInt());
  size.dpi = dpiBox->value();
  return size;
}

void ChartExportDialog::showSize(const ImageSize& size) {
  widthBox->setValue(size.width);
  heightBox->setValue(size.height);
}

std::optional<ChartExportRequest> ChartExportDialog::request() {
  ChartExportRequest request;
  request.choice = chartBox->currentIndex();
  request.format = static_cast<ImageFormat>(formatBox->currentData().toInt());
  request.size = sizeInFields();
  const QString path = fileEdit->text().trimmed();
  if (path.isEmpty() || QFileInfo(path).fileName().isEmpty()) {
    problemLabel->setText(QStringLiteral("Choose the file to export to."));
    return std::nullopt;
  }
  request.path = pathForFormat(path, request.format);
  try {
    layoutSizeOf(request.size);
    if (request.format == ImageFormat::Png) pngPixelsOf(request.size);
  } catch (const std::exception& error) {
    problemLabel->setText(QString::fromStdString(error.what()) + QLatin1Char('.'));
    return std::nullopt;
  }
  problemLabel->clear();
  return request;
}

void ChartExportDialog::accept() {
  fileEdited();
  if (request()) QDialog::accept();
}

}  // namespace quarvel
