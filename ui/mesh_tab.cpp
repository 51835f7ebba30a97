#include "ui/mesh_tab.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "model/mesh_file.h"
#include "model/mesh_save.h"
#include "model/store_commands.h"
#include "ui/dialogs.h"
#include "ui/file_name_edit.h"
#include "ui/store_binding.h"
#include "ui/string_grid.h"
#include "ui/window_building.h"

namespace quarvel {

MeshTab::MeshTab(QWidget* sheet, QWidget* window, QTabWidget* pages, StoreBinding& binding,
                 QStatusBar* status, QObject* parent)
    : QObject(parent), binding_(binding), pages_(pages), status_(status) {
  auto* layout = new QVBoxLayout(sheet);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  buildTopBar(sheet);
  layout->addWidget(Panel1);
  buildEditor(sheet);
  layout->addWidget(Panel2, 1);
  buildConfigurationPanel(window);
}

void MeshTab::buildTopBar(QWidget* sheet) {
  QUARVEL_CREATE(Panel1, sheet);
  Panel1->setFixedHeight(40);
  fillPanel(Panel1, SkyBlue);

  // Left to right: the mesh-file box (narrower when the window is), Calculate with its
  // Auto box, Stop and the progress bar while a calculation runs, and Exit at the right end.
  auto* bar = new QHBoxLayout(Panel1);
  bar->setContentsMargins(8, 0, 12, 0);
  bar->setSpacing(0);
  QUARVEL_CREATE(FileNameEdit3, Panel1, QString());
  FileNameEdit3->setPreferredWidth(560);
  FileNameEdit3->setMinimumWidth(200);
  FileNameEdit3->setFixedHeight(28);
  FileNameEdit3->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  bar->addWidget(FileNameEdit3, 0, Qt::AlignVCenter);
  bar->addSpacing(24);
  QUARVEL_CREATE(Button1, Panel1);
  placeButton(Button1, 0, 0, 75, 25, QStringLiteral("Calculate"));
  Button1->setFixedSize(75, 25);
  bar->addWidget(Button1, 0, Qt::AlignVCenter);
  bar->addSpacing(8);
  QUARVEL_CREATE(AutoCheckBox, Panel1);
  AutoCheckBox->setText(QStringLiteral("Auto"));
  AutoCheckBox->setToolTip(
      QStringLiteral("Calculate again in the background after every edit of a cell or count"));
  bar->addWidget(AutoCheckBox, 0, Qt::AlignVCenter);
  bar->addSpacing(12);
  // The modes to compute: TE alone unless the user asks for more.
  QUARVEL_CREATE(ModeBox, Panel1);
  ModeBox->addItems({QStringLiteral("TE"), QStringLiteral("TM"), QStringLiteral("TE and TM")});
  ModeBox->setToolTip(QStringLiteral(
      "Modes Calculate computes and the tabs show: TE (E along strike), TM (H along strike) "
      "or both"));
  ModeBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  bar->addWidget(ModeBox, 0, Qt::AlignVCenter);
  bar->addSpacing(8);
  QUARVEL_CREATE(TipperCheckBox, Panel1);
  TipperCheckBox->setText(QStringLiteral("Tipper"));
  TipperCheckBox->setToolTip(
      QStringLiteral("Also compute the tipper Hz/Hy of the TE field (with TE or TE and TM)"));
  bar->addWidget(TipperCheckBox, 0, Qt::AlignVCenter);
  bar->addSpacing(12);
  QUARVEL_CREATE(StopButton, Panel1);
  placeButton(StopButton, 0, 0, 75, 25, QStringLiteral("Stop"));
  StopButton->setFixedSize(75, 25);
  StopButton->hide();
  bar->addWidget(StopButton, 0, Qt::AlignVCenter);
  bar->addSpacing(8);
  QUARVEL_CREATE(ProgressBar1, Panel1);
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setValue(0);
  ProgressBar1->setTextVisible(false);
  ProgressBar1->setFixedHeight(20);
  ProgressBar1->setMinimumWidth(80);
  ProgressBar1->setMaximumWidth(316);
  ProgressBar1->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  bar->addWidget(ProgressBar1, 316, Qt::AlignVCenter);
  bar->addStretch(1);
  QUARVEL_CREATE(Button20, Panel1);
  placeButton(Button20, 0, 0, 75, 25, QStringLiteral("Exit"));
  Button20->setFixedSize(75, 25);
  bar->addWidget(Button20, 0, Qt::AlignVCenter);
}

void MeshTab::buildEditor(QWidget* sheet) {
  QUARVEL_CREATE(Panel2, sheet);
  fillPanel(Panel2, MoneyGreen);
  Panel2->installEventFilter(this);

  // Update lies under Save As: created first, so Save As covers it.
  QUARVEL_CREATE(Button8, Panel2);
  placeButton(Button8, 152, 8, 104, 25, QStringLiteral("Update"));
  Button8->setEnabled(false);
  QUARVEL_CREATE(Button5, Panel2);
  placeButton(Button5, 16, 8, 104, 25, QStringLiteral("Configuration"));
  QUARVEL_CREATE(Button9, Panel2);
  placeButton(Button9, 152, 8, 104, 25, QStringLiteral("Save As"));
  Button9->setToolTip(QStringLiteral("Save the model as temp.msh in the working folder"));
  QUARVEL_CREATE(Edit25, Panel2);
  placeEdit(Edit25, 152, 40, 104, 28, QString::fromLatin1(SaveAsFileName));
  Edit25->setEnabled(false);
  QUARVEL_CREATE(SaveToButton, Panel2);
  placeButton(SaveToButton, 16, 34, 104, 22, QStringLiteral("Save to..."));
  SaveToButton->setToolTip(
      QStringLiteral("Save the model as a mesh file of your choice (Ctrl+S saves to it again)"));

  QUARVEL_CREATE(StringGrid4, Panel2);
  StringGrid4->setGridModel(
      binding_.gridModel(binding_.store().StringGrid4, QStringLiteral("period table"), true));
  StringGrid4->setGeometry(6, 58, 134, 200);
  StringGrid4->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  QUARVEL_CREATE(StringGrid2, Panel2);
  StringGrid2->setGridModel(
      binding_.gridModel(binding_.store().StringGrid2, QStringLiteral("thickness table"), true));
  StringGrid2->setGeometry(144, 88, 118, 200);
  StringGrid2->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  QUARVEL_CREATE(StringGrid1, Panel2);
  StringGrid1->setGridModel(
      binding_.gridModel(binding_.store().StringGrid1, QStringLiteral("width table"), true));
  StringGrid1->setDefaultGridColumnWidth(80);
  StringGrid1->setGeometry(268, 4, 400, 80);
  StringGrid1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  QUARVEL_CREATE(StringGrid3, Panel2);
  StringGrid3->setGridModel(
      binding_.gridModel(binding_.store().StringGrid3, QStringLiteral("resistivity table"), true));
  StringGrid3->setDefaultGridColumnWidth(80);
  StringGrid3->setGeometry(268, 88, 400, 200);

  // Width column j stands over resistivity column j, height row i beside resistivity row i.
  StringGrid3->linkScrolling(StringGrid1, Qt::Horizontal);
  StringGrid3->linkScrolling(StringGrid2, Qt::Vertical);
}

void MeshTab::buildConfigurationPanel(QWidget* window) {
  QUARVEL_CREATE(Panel6, window);
  Panel6->setGeometry(24, 216, 280, 168);
  fillPanel(Panel6, SkyBlue);
  Panel6->hide();

  QUARVEL_CREATE(Label1, Panel6);
  placeLabel(Label1, 16, 16, QStringLiteral("Number of frequencies :"));
  QUARVEL_CREATE(Edit1, Panel6);
  Edit1->setGeometry(192, 12, 72, 28);
  QUARVEL_CREATE(Label2, Panel6);
  placeLabel(Label2, 16, 49, QStringLiteral("Grid size"));
  QUARVEL_CREATE(Edit2, Panel6);
  Edit2->setGeometry(96, 49, 72, 28);
  QUARVEL_CREATE(Label3, Panel6);
  placeLabel(Label3, 176, 49, QStringLiteral("x   "));
  QUARVEL_CREATE(Edit3, Panel6);
  Edit3->setGeometry(192, 49, 72, 28);
  QUARVEL_CREATE(Label4, Panel6);
  placeLabel(Label4, 16, 85, QStringLiteral("Atmospheric layer :"));
  QUARVEL_CREATE(Edit4, Panel6);
  Edit4->setGeometry(192, 85, 72, 28);
  QUARVEL_CREATE(Button6, Panel6);
  placeButton(Button6, 96, 128, 72, 25, QStringLiteral("OK"));
  QUARVEL_CREATE(Button7, Panel6);
  placeButton(Button7, 192, 128, 72, 25, QStringLiteral("Cancel"));

  // Backups of the counts, beyond the panel's right edge.
  QUARVEL_CREATE(Edit21, Panel6);
  placeEdit(Edit21, 300, 12, 72, 28, QStringLiteral("Edit21"));
  QUARVEL_CREATE(Edit22, Panel6);
  placeEdit(Edit22, 300, 49, 72, 28, QStringLiteral("Edit22"));
  QUARVEL_CREATE(Edit23, Panel6);
  placeEdit(Edit23, 300, 85, 72, 28, QStringLiteral("Edit23"));
  QUARVEL_CREATE(Edit24, Panel6);
  placeEdit(Edit24, 300, 122, 72, 28, QStringLiteral("Edit24"));

  binding_.bindEdit(Edit1, &ModelStore::Edit1);
  binding_.bindEdit(Edit2, &ModelStore::Edit2);
  binding_.bindEdit(Edit3, &ModelStore::Edit3);
  binding_.bindEdit(Edit4, &ModelStore::Edit4);
}

bool MeshTab::eventFilter(QObject* watched, QEvent* event) {
  // The editor area gets its size from the tab's layout, after the window's own resize.
  if (watched == Panel2 && event->type() == QEvent::Resize) applySizeRules();
  return QObject::eventFilter(watched, event);
}

void MeshTab::applySizeRules() {
  if (StringGrid3 == nullptr) return;  // resized while the controls are being built
  const int width = Panel2->width();
  const int height = Panel2->height();
  StringGrid3->resize(std::max(width - StringGrid3->x() - 4, 0),
                      std::max(height - StringGrid3->y() - 4, 0));
  StringGrid1->resize(std::max(width - StringGrid1->x() - 4, 0), StringGrid1->height());
  StringGrid2->resize(StringGrid2->width(), std::max(height - StringGrid2->y() - 4, 0));
  StringGrid4->resize(StringGrid4->width(), std::max(height - StringGrid4->y() - 4, 0));
}

void MeshTab::loadMeshFile(const QString& path) {
  if (!settleUnsavedChanges(QStringLiteral("reading another mesh file"))) {
    FileNameEdit3->setFileName(loadedFile_);
    return;
  }
  {
    StoreBinding::Change change(binding_);
    // The reader replaces the store only when the whole file has been read.
    readMeshFile(QFile::encodeName(path).toStdString(), binding_.store());
  }
  binding_.markSaved();
  loadedFile_ = path;
  status_->showMessage(QStringLiteral("Read the mesh file %1")
                           .arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath())));
  emit meshLoaded();
}

void MeshTab::openConfiguration() {
  if (!binding_.store().MeshLoaded) return;
  Panel6->show();
  Panel6->raise();
  pages_->setEnabled(false);
  Edit21->setText(Edit1->text());
  Edit22->setText(Edit2->text());
  Edit23->setText(Edit3->text());
  Edit24->setText(Edit4->text());
}

void MeshTab::applyConfiguration() {
  Panel6->hide();
  pages_->setEnabled(true);
  {
    StoreBinding::Change change(binding_);
    applyCounts(binding_.store());
  }
  binding_.notifyEdited();
}

void MeshTab::cancelConfiguration() {
  Panel6->hide();
  pages_->setEnabled(true);
  Edit1->setText(Edit21->text());
  Edit2->setText(Edit22->text());
  Edit3->setText(Edit23->text());
  Edit4->setText(Edit24->text());
}

void MeshTab::saveTo(const QString& path) {
  saveCheckedMeshFile(binding_.store(), QFile::encodeName(path).toStdString());
  binding_.markSaved();
  status_->showMessage(QStringLiteral("Saved the model to %1")
                           .arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath())));
}

void MeshTab::saveAs() {
  saveTo(QString::fromLatin1(SaveAsFileName));
}

bool MeshTab::saveToChosenFile() {
  QString start = chosenFile_;
  if (start.isEmpty() && !loadedFile_.isEmpty()) start = QFileInfo(loadedFile_).absolutePath();
  const QString path = askSaveFileName(Panel2->window(), start);
  if (path.isEmpty()) return false;
  saveTo(path);
  chosenFile_ = path;
  return true;
}

bool MeshTab::saveAgain() {
  if (chosenFile_.isEmpty()) return saveToChosenFile();
  saveTo(chosenFile_);
  return true;
}

void MeshTab::update() {
  if (!binding_.store().MeshLoaded) return;
  // Only the result tables change: the table being edited keeps its cell and selection.
  ModelStore& store = binding_.store();
  StoreBinding::Change change(binding_, {&store.StringGrid5, &store.StringGrid10});
  updateResultTables(store);
}

bool MeshTab::settleUnsavedChanges(const QString& action) {
  if (!binding_.modified()) return true;
  switch (askUnsavedChanges(
      Panel2->window(),
      QStringLiteral("The model has changes that are not saved. Save them before %1?")
          .arg(action))) {
    case UnsavedChoice::Save:
      return saveAgain();
    case UnsavedChoice::Discard:
      return true;
    case UnsavedChoice::Cancel:
      break;
  }
  return false;
}

}  // namespace quarvel
