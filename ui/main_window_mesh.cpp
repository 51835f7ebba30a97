// The Mesh Def. tab: top bar, mesh definition editor, Configuration panel, the mesh-file
// reader, Save As and Update.

#include <QChartView>
#include <QFile>
#include <QLineSeries>
#include <QProgressBar>
#include <QScatterSeries>
#include <QVBoxLayout>

#include "model/curve_file.h"
#include "model/mesh_file.h"
#include "model/store_commands.h"
#include "ui/file_name_edit.h"
#include "ui/main_window.h"
#include "ui/store_change.h"
#include "ui/string_grid.h"
#include "ui/window_building.h"

namespace quarvel {

// Only the two panels go into the layout: the top bar keeps its 40 pixels and the editor, with
// stretch 1, takes the rest. The controls inside them are placed by fixed pixel positions, so a
// new one must be given a free rectangle by hand.
void TForm1::buildMeshTab() {
  auto* layout = new QVBoxLayout(TabSheet1);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  // Top bar.
  QUARVEL_CREATE(Panel1, TabSheet1);
  Panel1->setFixedHeight(40);
  fillPanel(Panel1, SkyBlue);
  layout->addWidget(Panel1);

  QUARVEL_CREATE(FileNameEdit3, Panel1, QString());
  FileNameEdit3->setGeometry(8, 8, 560, 28);
  QUARVEL_CREATE(Button1, Panel1);
  placeButton(Button1, 592, 8, 75, 25, QStringLiteral("Calculate"));
  QUARVEL_CREATE(ProgressBar1, Panel1);
  ProgressBar1->setGeometry(680, 8, 316, 20);
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setValue(0);
  ProgressBar1->setTextVisible(false);
  QUARVEL_CREATE(Button20, Panel1);
  placeButton(Button20, 1088, 8, 75, 25, QStringLiteral("Exit"));

  // Editor area.
  QUARVEL_CREATE(Panel2, TabSheet1);
  fillPanel(Panel2, MoneyGreen);
  layout->addWidget(Panel2, 1);
  // The layout sizes Panel2, not this code, so the window has to watch the panel's events to learn
  // of a resize.
  Panel2->installEventFilter(this);

  // Update lies under Save As: created first, so Save As covers it.
  QUARVEL_CREATE(Button8, Panel2);
  placeButton(Button8, 152, 8, 104, 25, QStringLiteral("Update"));
  Button8->setEnabled(false);
  QUARVEL_CREATE(Button5, Panel2);
  placeButton(Button5, 16, 8, 104, 25, QStringLiteral("Configuration"));
  QUARVEL_CREATE(Button9, Panel2);
  placeButton(Button9, 152, 8, 104, 25, QStringLiteral("Save As"));
  QUARVEL_CREATE(Edit25, Panel2);
  placeEdit(Edit25, 152, 40, 104, 28, QString::fromLatin1(SaveAsFileName));
  Edit25->setEnabled(false);

  QUARVEL_CREATE(StringGrid4, Panel2);
  StringGrid4->setGridModel(gridModel(store_.StringGrid4));
  StringGrid4->setGeometry(6, 58, 134, 200);
  StringGrid4->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  QUARVEL_CREATE(StringGrid2, Panel2);
  StringGrid2->setGridModel(gridModel(store_.StringGrid2));
  StringGrid2->setGeometry(144, 88, 118, 200);
  StringGrid2->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  QUARVEL_CREATE(StringGrid1, Panel2);
  StringGrid1->setGridModel(gridModel(store_.StringGrid1));
  // The same 80-pixel columns and the same left edge, 268, as StringGrid3 put each width over its
  // resistivity column. Change both tables together.
  StringGrid1->setDefaultGridColumnWidth(80);
  StringGrid1->setGeometry(268, 4, 400, 80);
  StringGrid1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  QUARVEL_CREATE(StringGrid3, Panel2);
  StringGrid3->setGridModel(gridModel(store_.StringGrid3));
  StringGrid3->setDefaultGridColumnWidth(80);
  StringGrid3->setGeometry(268, 88, 400, 200);

  // The inner lambda holds path by reference, so it must finish before this slot returns.
  connect(FileNameEdit3, &FileNameEdit::acceptFileName, this, [this](const QString& path) {
    runGuarded([this, &path] { FileNameEdit1AcceptFileName(path); });
  });
  connectClick(Button1, this, &TForm1::Button1Click);
  connectClick(Button20, this, &TForm1::Button20Click);
  connectClick(Button5, this, &TForm1::Button5Click);
  connectClick(Button9, this, &TForm1::Button9Click);
  connectClick(Button8, this, &TForm1::Button8Click);
}

// The panel is a child of the window, not of the tab sheet, so it still takes input while
// PageControl1 is disabled.
void TForm1::buildConfigurationPanel() {
  QUARVEL_CREATE(Panel6, this);
  Panel6->setGeometry(24, 216, 280, 168);
  fillPanel(Panel6, SkyBlue);
  Panel6->hide();

  QUARVEL_CREATE(Label1, Panel6);
  placeLabel(Label1, 16, 16, QStringLiteral("Number fo freqencies :"));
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
  // The panel is 280 pixels wide and Qt clips children to their parent, so boxes at x 300 hold
  // text without being seen.
  placeEdit(Edit21, 300, 12, 72, 28, QStringLiteral("Edit21"));
  QUARVEL_CREATE(Edit22, Panel6);
  placeEdit(Edit22, 300, 49, 72, 28, QStringLiteral("Edit22"));
  QUARVEL_CREATE(Edit23, Panel6);
  placeEdit(Edit23, 300, 85, 72, 28, QStringLiteral("Edit23"));
  QUARVEL_CREATE(Edit24, Panel6);
  placeEdit(Edit24, 300, 122, 72, 28, QStringLiteral("Edit24"));

  // applyCounts gets only the store, not the boxes, so typed counts have to reach it through these
  // bindings.
  bindEdit(Edit1, &ModelStore::Edit1);
  bindEdit(Edit2, &ModelStore::Edit2);
  bindEdit(Edit3, &ModelStore::Edit3);
  bindEdit(Edit4, &ModelStore::Edit4);

  connectClick(Button6, this, &TForm1::Button6Click);
  connectClick(Button7, this, &TForm1::Button7Click);
}

// If the reader throws, resetModelViews is skipped and the views of the previous model stay as
// they were.
void TForm1::FileNameEdit1AcceptFileName(const QString& path) {
  {
    // The inner block ends the change before the views are reset.
    StoreChange change(*this);
    // The reader replaces the store only when the whole file has been read.
    readMeshFile(QFile::encodeName(path).toStdString(), store_);
  }
  resetModelViews();
}

// Empties the plots drawn from the previous model. Sounding charts are numbered from 1, so the
// loop includes SoundingChartCount itself.
void TForm1::resetModelViews() {
  MTsites->clear();
  linemod->clear();
  topo->clear();
  num->clear();
  for (int k = 1; k <= SoundingChartCount; ++k) {
    soundingChart(k)->hide();
    observedSeries(k)->clear();
    computedSeries(k)->clear();
  }
}

void TForm1::Button5Click() {
  if (!store_.MeshLoaded) return;
  Panel6->show();
  Panel6->raise();
  // With the tabs disabled, the user cannot edit the tables while the counts are undecided. Both
  // OK and Cancel must enable them again.
  PageControl1->setEnabled(false);
  Edit21->setText(Edit1->text());
  Edit22->setText(Edit2->text());
  Edit23->setText(Edit3->text());
  Edit24->setText(Edit4->text());
}

// The panel is closed and the tabs are enabled before the counts are applied, so an exception from
// applyCounts cannot leave the window locked.
void TForm1::Button6Click() {
  Panel6->hide();
  PageControl1->setEnabled(true);
  StoreChange change(*this);
  applyCounts(store_);
}

// Only the count texts need restoring, because the tables are reshaped on OK alone. The backups
// start as the placeholder texts Edit21 to Edit24, so this relies on Button5Click having filled
// them.
void TForm1::Button7Click() {
  Panel6->hide();
  PageControl1->setEnabled(true);
  Edit1->setText(Edit21->text());
  Edit2->setText(Edit22->text());
  Edit3->setText(Edit23->text());
  Edit4->setText(Edit24->text());
}

void TForm1::Button9Click() {
  saveMeshFile(store_);
}

// Without a loaded mesh there are no counts to shape the result tables by, so the click does
// nothing.
void TForm1::Button8Click() {
  if (!store_.MeshLoaded) return;
  StoreChange change(*this);
  updateResultTables(store_);
}

}  // namespace quarvel
