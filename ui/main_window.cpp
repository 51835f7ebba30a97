#include "ui/main_window.h"

#include <QChartView>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineSeries>
#include <QMenuBar>
#include <QPixmap>
#include <QProgressBar>
#include <QScatterSeries>
#include <QShortcut>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <tuple>
#include <utility>
#include <vector>

#include "numerics/diagnostics.h"
#include "ui/calculation.h"
#include "ui/colour_bar.h"
#include "ui/curves_tab.h"
#include "ui/diagnostics_tab.h"
#include "ui/dialogs.h"
#include "ui/error_box.h"
#include "ui/exports.h"
#include "ui/file_name_edit.h"
#include "ui/graph_tab.h"
#include "ui/help_tab.h"
#include "ui/mesh_tab.h"
#include "ui/result_tab.h"
#include "ui/section_panel.h"
#include "ui/sounding_chart.h"
#include "ui/store_binding.h"
#include "ui/string_grid.h"
#include "ui/window_building.h"

// Resources of a static library are registered by hand, outside any namespace.
static void initQuarvelResources() {
  Q_INIT_RESOURCE(quarvel);
}

namespace quarvel {

namespace {

// The caption, one character code per position, joined when the window is created.
constexpr std::array<char16_t, 80> CaptionCodes = {
    81,  117, 97,  114, 118, 101, 108, 32,  49,  46,  48, 44,  32,  116, 119, 111,
    45,  100, 105, 109, 101, 110, 115, 105, 111, 110, 97, 108, 32,  77,  84,  32,
    109, 111, 100, 101, 108, 105, 110, 103, 32,  40,  99, 41,  32,  50,  48,  50,
    54,  32,  81,  117, 97,  114, 118, 101, 108, 44,  32, 113, 117, 97,  114, 118,
    101, 108, 64,  101, 120, 97,  109, 112, 108, 101, 46, 111, 114, 103, 32,  32};

QString captionText() {
  QString caption;
  caption.reserve(static_cast<qsizetype>(CaptionCodes.size()));
  for (const char16_t code : CaptionCodes) caption += QChar(code);
  return caption;
}

// Client area of the window at start, pixels.
constexpr int ClientWidth = 1252;
constexpr int ClientHeight = 654;
// Least height of the client area: the floating panels and the editor's tables fit.
constexpr int MinClientHeight = 520;

// Runs `handler` of `form` whenever `signal` of `sender` fires, errors shown in the box.
template <class Sender, class Signal, class Form>
void connectGuarded(Sender* sender, Signal signal, Form* form, void (Form::*handler)()) {
  QObject::connect(sender, signal, form,
                   [form, handler] { runGuarded([form, handler] { (form->*handler)(); }); });
}

}  // namespace

TForm1::TForm1(QWidget* parent) : QMainWindow(parent) {
  initQuarvelResources();
  setObjectName(QStringLiteral("Form1"));

  // 1. The store, the frame and one object per tab and panel.
  binding_ = std::make_unique<StoreBinding>();
  buildFrame();
  QStatusBar* status = statusBar();
  status->setObjectName(QStringLiteral("StatusLine"));
  ModelStore& store = binding_->store();
  meshTab_ = std::make_unique<MeshTab>(TabSheet1, this, PageControl1, *binding_, status);
  graphTab_ = std::make_unique<GraphTab>(TabSheet2, this, PageControl1, *binding_);
  rhoTab_ = std::make_unique<ResultTab>(TabSheet3, *binding_, store.StringGrid5, "StringGrid5",
                                        QStringLiteral("Rho TE table"), Mode::TE,
                                        Quantity::ApparentResistivity);
  phaseTab_ =
      std::make_unique<ResultTab>(TabSheet5, *binding_, store.StringGrid10, "StringGrid10",
                                  QStringLiteral("Phase TE table"), Mode::TE, Quantity::Phase);
  rhoTMTab_ = std::make_unique<ResultTab>(RhoTMSheet, *binding_, "RhoTMGrid",
                                          QStringLiteral("Rho TM table"), Mode::TM,
                                          Quantity::ApparentResistivity);
  phaseTMTab_ =
      std::make_unique<ResultTab>(PhaseTMSheet, *binding_, "PhaseTMGrid",
                                  QStringLiteral("Phase TM table"), Mode::TM, Quantity::Phase);
  const auto [tipperRe, tipperIm] = buildTipperSheet();
  tipperReTab_ =
      std::make_unique<ResultTab>(tipperRe, *binding_, "TipperReGrid",
                                  QStringLiteral("Tipper Re table"), Mode::TE, Quantity::TipperRe);
  tipperImTab_ =
      std::make_unique<ResultTab>(tipperIm, *binding_, "TipperImGrid",
                                  QStringLiteral("Tipper Im table"), Mode::TE, Quantity::TipperIm);
  // Both parts of a node and period stand at the same place of their tables.
  tipperReTab_->grid()->linkScrolling(tipperImTab_->grid(), Qt::Horizontal);
  tipperReTab_->grid()->linkScrolling(tipperImTab_->grid(), Qt::Vertical);
  curvesTab_ = std::make_unique<CurvesTab>(TabSheet4, status, store);
  helpTab_ = std::make_unique<HelpTab>(TabSheet7);
  diagnosticsTab_ = std::make_unique<DiagnosticsTab>(TabSheet8);
  calculation_ = std::make_unique<Calculation>(
      Calculation::Controls{meshTab_->Button1, meshTab_->StopButton, meshTab_->AutoCheckBox,
                            meshTab_->ProgressBar1, meshTab_->ModeBox, meshTab_->TipperCheckBox},
      *binding_, *meshTab_,
      std::vector<ResultTab*>{rhoTab_.get(), phaseTab_.get(), rhoTMTab_.get(), phaseTMTab_.get(),
                              tipperReTab_.get(), tipperImTab_.get()},
      *curvesTab_, status);
  buildNoticePanel();
  adoptControls();
  exports_ = std::make_unique<Exports>(
      Exports::Sources{this, PageControl1, TabSheet2, Chart0, colourBar, StringGrid6, status});
  menuBar()->addMenu(exports_->menu());
  connectHandlers();

  // 2. The floating panels lie above the tabs.
  Panel6->raise();
  Panel8->raise();
  Panel7->raise();

  // 3. Size and place; the menu bar lies above the client area, the status line below it.
  resize(ClientWidth, menuBar()->sizeHint().height() + ClientHeight + status->sizeHint().height());
  move(-2, 55);

  runGuarded([this] { FormCreate(); });
  binding_->markSaved();

  // 4. No smaller than the bars of the tabs (the notice fits too): no control is cut off.
  const int barsWidth = std::max({Panel4->childrenRect().right(), Panel5->childrenRect().right(),
                                  ObservedBar->childrenRect().right(),
                                  Panel1->minimumSizeHint().width(), Panel7->width()}) +
                        9;
  PageControl1->setMinimumSize(barsWidth, MinClientHeight);
}

TForm1::~TForm1() {
  // The calculation stops first; then the controls and their bindings go while the store
  // they show still exists.
  calculation_.reset();
  exports_.reset();
  const QList<QWidget*> controls = findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
  for (QWidget* control : controls) delete control;
}

const ModelStore& TForm1::store() const {
  return binding_->store();
}

bool TForm1::modelModified() const {
  return binding_->modified();
}

bool TForm1::calculating() const {
  return calculation_->running();
}

QString TForm1::chosenSaveFile() const {
  return meshTab_->chosenFile();
}

Exports& TForm1::exports() const {
  return *exports_;
}

QChartView* TForm1::soundingChart(int k) const {
  return soundingCharts_.at(static_cast<std::size_t>(k - 1));
}

QScatterSeries* TForm1::observedSeries(int k) const {
  return observedSeries_.at(static_cast<std::size_t>(k - 1));
}

QLineSeries* TForm1::computedSeries(int k) const {
  return computedSeries_.at(static_cast<std::size_t>(k - 1));
}

SoundingChart& TForm1::siteCharts(int k) const {
  return curvesTab_->chart(k);
}

const MisfitSummary& TForm1::misfit() const {
  return curvesTab_->misfit();
}

void TForm1::buildFrame() {
  QUARVEL_CREATE(PageControl1, this);
  setCentralWidget(PageControl1);
  // Tab captions are set by FormCreate; the diagnostics tab keeps its name as caption.
  for (auto [member, name] : {std::pair{&TabSheet1, "TabSheet1"},
                              {&TabSheet2, "TabSheet2"},
                              {&TabSheet3, "TabSheet3"},
                              {&TabSheet5, "TabSheet5"},
                              {&TabSheet4, "TabSheet4"},
                              {&TabSheet7, "TabSheet7"},
                              {&TabSheet8, "TabSheet8"}}) {
    createNamed(*member, name, PageControl1);
    PageControl1->addTab(*member, QString::fromLatin1(name));
  }
  PageControl1->setCurrentIndex(0);
  // The tabs of the TM mode and the tipper join when they are chosen (ModeBoxChange).
  for (auto [member, name] : {std::pair{&RhoTMSheet, "RhoTMSheet"},
                              {&PhaseTMSheet, "PhaseTMSheet"},
                              {&TipperSheet, "TipperSheet"}}) {
    createNamed(*member, name, PageControl1);
    (*member)->hide();
  }
}

std::pair<QWidget*, QWidget*> TForm1::buildTipperSheet() {
  // The real part above the imaginary part, each table under its caption.
  auto* layout = new QVBoxLayout(TipperSheet);
  layout->setContentsMargins(0, 4, 0, 0);
  layout->setSpacing(4);
  std::array<QWidget*, 2> areas{};
  const std::array<QString, 2> captions = {
      QStringLiteral("Tipper Re: real part of Tzy = Hz/Hy (Wiese convention: the real arrow "
                     "points away from a conductor)"),
      QStringLiteral("Tipper Im: imaginary part of Tzy = Hz/Hy")};
  for (std::size_t i = 0; i < 2; ++i) {
    auto* caption = new QLabel(captions[i], TipperSheet);
    caption->setContentsMargins(6, 0, 0, 0);
    layout->addWidget(caption);
    areas[i] = new QWidget(TipperSheet);
    layout->addWidget(areas[i], 1);
  }
  return {areas[0], areas[1]};
}

void TForm1::buildNoticePanel() {
  QUARVEL_CREATE(Panel7, this);
  Panel7->setGeometry(232, 176, 896, 376);
  fillPanel(Panel7, SkyBlue);

  QUARVEL_CREATE(Image1, Panel7);
  Image1->setGeometry(8, 8, 720, 360);
  Image1->setAlignment(Qt::AlignCenter);
  const QPixmap picture(QStringLiteral(":/quarvel/notice_landscape.png"));
  Image1->setPixmap(picture.scaled(Image1->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));

  noticeText_ = new QLabel(Panel7);
  noticeText_->setObjectName(QStringLiteral("NoticeText"));
  noticeText_->setGeometry(740, 16, 148, 300);
  noticeText_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  noticeText_->setWordWrap(true);
  noticeText_->setText(
      QStringLiteral("Quarvel 1.0\n\nTwo-dimensional magnetotelluric TE forward modelling.\n\n"
                     "Provided as is, without any warranty. Check every result before you "
                     "rely on it.\n\nThe Quarvel developers\nquarvel@example.org"));

  QUARVEL_CREATE(Button10, Panel7);
  placeButton(Button10, 736, 344, 75, 25, QStringLiteral("Agree"));
  QUARVEL_CREATE(Button11, Panel7);
  placeButton(Button11, 816, 344, 75, 25, QStringLiteral("Decline"));
}

void TForm1::adoptControls() {
  const MeshTab& mesh = *meshTab_;
  Panel1 = mesh.Panel1;
  FileNameEdit3 = mesh.FileNameEdit3;
  Button1 = mesh.Button1;
  AutoCheckBox = mesh.AutoCheckBox;
  StopButton = mesh.StopButton;
  ProgressBar1 = mesh.ProgressBar1;
  Button20 = mesh.Button20;
  Panel2 = mesh.Panel2;
  Button5 = mesh.Button5;
  Button9 = mesh.Button9;
  Button8 = mesh.Button8;
  Edit25 = mesh.Edit25;
  SaveToButton = mesh.SaveToButton;
  StringGrid4 = mesh.StringGrid4;
  StringGrid2 = mesh.StringGrid2;
  StringGrid1 = mesh.StringGrid1;
  StringGrid3 = mesh.StringGrid3;
  Panel6 = mesh.Panel6;
  Label1 = mesh.Label1;
  Edit1 = mesh.Edit1;
  Label2 = mesh.Label2;
  Edit2 = mesh.Edit2;
  Label3 = mesh.Label3;
  Edit3 = mesh.Edit3;
  Label4 = mesh.Label4;
  Edit4 = mesh.Edit4;
  Button6 = mesh.Button6;
  Button7 = mesh.Button7;
  Edit21 = mesh.Edit21;
  Edit22 = mesh.Edit22;
  Edit23 = mesh.Edit23;
  Edit24 = mesh.Edit24;

  StringGrid5 = rhoTab_->grid();
  StringGrid10 = phaseTab_->grid();
  RhoTMGrid = rhoTMTab_->grid();
  PhaseTMGrid = phaseTMTab_->grid();
  TipperReGrid = tipperReTab_->grid();
  TipperImGrid = tipperImTab_->grid();
  ModeBox = mesh.ModeBox;
  TipperCheckBox = mesh.TipperCheckBox;

  const GraphTab& graph = *graphTab_;
  Panel4 = graph.Panel4;
  Button4 = graph.Button4;
  Button12 = graph.Button12;
  Label5 = graph.Label5;
  Edit5 = graph.Edit5;
  Edit6 = graph.Edit6;
  Edit7 = graph.Edit7;
  Label6 = graph.Label6;
  Edit8 = graph.Edit8;
  Edit9 = graph.Edit9;
  Edit10 = graph.Edit10;
  Label7 = graph.Label7;
  Edit11 = graph.Edit11;
  Button2 = graph.Button2;
  ScrollBox1 = graph.ScrollBox1;
  Chart0 = graph.Chart0;
  MTsites = graph.MTsites;
  linemod = graph.linemod;
  topo = graph.topo;
  num = graph.num;
  MTsitesMarks = graph.MTsitesMarks;
  numMarks = graph.numMarks;
  colourBar = graph.colourBar;

  const SectionPanel& panel = graph.panel();
  Panel8 = panel.Panel8;
  Label11 = panel.Label11;
  Edit19 = panel.Edit19;
  Label12 = panel.Label12;
  Edit20 = panel.Edit20;
  Label10 = panel.Label10;
  Edit18 = panel.Edit18;
  Label8 = panel.Label8;
  Edit16 = panel.Edit16;
  StringGrid6 = panel.StringGrid6;
  Button13 = panel.Button13;
  Button14 = panel.Button14;
  Button15 = panel.Button15;
  StringGrid9 = panel.StringGrid9;

  const CurvesTab& curves = *curvesTab_;
  Panel5 = curves.Panel5;
  FileNameEdit2 = curves.FileNameEdit2;
  Button3 = curves.Button3;
  Label9 = curves.Label9;
  Edit12 = curves.Edit12;
  Edit13 = curves.Edit13;
  Label13 = curves.Label13;
  Edit14 = curves.Edit14;
  Edit15 = curves.Edit15;
  ScrollBox2 = curves.ScrollBox2;
  ObservedBar = curves.ObservedBar;
  EdiButton = curves.EdiButton;
  ErrorFloorEdit = curves.ErrorFloorEdit;
  PhaseMinEdit = curves.PhaseMinEdit;
  PhaseMaxEdit = curves.PhaseMaxEdit;
  MisfitLabel = curves.MisfitLabel;
  const std::array<QChartView**, 12> charts = {&Chart1, &Chart2,  &Chart3,  &Chart4,
                                               &Chart5, &Chart6,  &Chart7,  &Chart8,
                                               &Chart9, &Chart10, &Chart11, &Chart12};
  const std::array<QScatterSeries**, 12> observed = {
      &Chart1LineSeries1,  &Chart1LineSeries3,  &Chart1LineSeries5,  &Chart1LineSeries7,
      &Chart1LineSeries9,  &Chart1LineSeries11, &Chart1LineSeries13, &Chart1LineSeries15,
      &Chart1LineSeries17, &Chart1LineSeries19, &Chart1LineSeries21, &Chart1LineSeries23};
  const std::array<QLineSeries**, 12> computed = {
      &Chart1LineSeries2,  &Chart1LineSeries4,  &Chart1LineSeries6,  &Chart1LineSeries8,
      &Chart1LineSeries10, &Chart1LineSeries12, &Chart1LineSeries14, &Chart1LineSeries16,
      &Chart1LineSeries18, &Chart1LineSeries20, &Chart1LineSeries22, &Chart1LineSeries24};
  for (int k = 1; k <= 12; ++k) {
    const auto i = static_cast<std::size_t>(k - 1);
    const SoundingChart& chart = curves.chart(k);
    *charts[i] = soundingCharts_[i] = chart.view();
    *observed[i] = observedSeries_[i] = chart.observed();
    *computed[i] = computedSeries_[i] = chart.computed();
  }

  Label14 = helpTab_->Label14;
  Label15 = helpTab_->Label15;
  Memo3 = helpTab_->Memo3;
  Label16 = helpTab_->Label16;
  Label17 = helpTab_->Label17;
  Memo4 = helpTab_->Memo4;

  Memo2 = diagnosticsTab_->Memo2;
  Button16 = diagnosticsTab_->Button16;
  Button17 = diagnosticsTab_->Button17;
  Button18 = diagnosticsTab_->Button18;
  Button19 = diagnosticsTab_->Button19;
}

void TForm1::connectHandlers() {
  connectClick(Button10, this, &TForm1::Button10Click);
  connectClick(Button11, this, &TForm1::Button11Click);

  connect(FileNameEdit3, &FileNameEdit::acceptFileName, this, [this](const QString& path) {
    runGuarded([this, &path] { FileNameEdit1AcceptFileName(path); });
  });
  connectClick(Button1, this, &TForm1::Button1Click);
  connectClick(StopButton, this, &TForm1::StopButtonClick);
  connectGuarded(AutoCheckBox, &QCheckBox::clicked, this, &TForm1::AutoCheckBoxClick);
  connectGuarded(ModeBox, &QComboBox::currentIndexChanged, this, &TForm1::ModeBoxChange);
  connectGuarded(TipperCheckBox, &QCheckBox::toggled, this, &TForm1::ModeBoxChange);
  connectClick(Button20, this, &TForm1::Button20Click);
  connectClick(Button5, this, &TForm1::Button5Click);
  connectClick(Button9, this, &TForm1::Button9Click);
  connectClick(SaveToButton, this, &TForm1::SaveToButtonClick);
  connectClick(Button8, this, &TForm1::Button8Click);
  connectClick(Button6, this, &TForm1::Button6Click);
  connectClick(Button7, this, &TForm1::Button7Click);
  auto* save = new QShortcut(QKeySequence::Save, this);
  save->setObjectName(QStringLiteral("SaveShortcut"));
  connectGuarded(save, &QShortcut::activated, this, &TForm1::FormSaveShortcut);

  connectClick(Button4, this, &TForm1::Button4Click);
  connectClick(Button2, this, &TForm1::Button2Click);
  connectClick(Button12, this, &TForm1::Button12Click);
  connectGuarded(Edit16, &QLineEdit::editingFinished, this, &TForm1::Edit16EditingDone);
  connectClick(Button13, this, &TForm1::Button13Click);
  connectClick(Button14, this, &TForm1::Button14Click);
  connectClick(Button15, this, &TForm1::Button15Click);

  connect(FileNameEdit2, &FileNameEdit::acceptFileName, this, [this](const QString& path) {
    runGuarded([this, &path] { FileNameEdit2AcceptFileName(path); });
  });
  connectClick(Button3, this, &TForm1::Button3Click);
  connectClick(EdiButton, this, &TForm1::EdiButtonClick);
  connectGuarded(ErrorFloorEdit, &QLineEdit::editingFinished, this,
                 &TForm1::ErrorFloorEditEditingDone);

  connectClick(Button16, this, &TForm1::Button16Click);
  connectClick(Button17, this, &TForm1::Button17Click);
  connectClick(Button18, this, &TForm1::Button18Click);
  connectClick(Button19, this, &TForm1::Button19Click);

  connect(meshTab_.get(), &MeshTab::meshLoaded, this, &TForm1::resetModelViews);
  connect(calculation_.get(), &Calculation::finished, this, &TForm1::calculationFinished);
  CalculationRunner& runner = calculation_->runner();
  connect(&runner, &CalculationRunner::started, exports_.get(), &Exports::calculationStarted);
  connect(&runner, &CalculationRunner::periodDone, exports_.get(), &Exports::periodComputed);
  connect(&runner, &CalculationRunner::ended, exports_.get(), &Exports::calculationEnded);
}

void TForm1::FormCreate() {
  StoreBinding::Change change(*binding_);
  ModelStore& store = binding_->store();
  // 1. Caption.
  setWindowTitle(captionText());
  // 2. The section plot draws the points of its cells.
  linemod->setPointsVisible(true);
  // 3. The progress bar shows only while Calculate runs.
  ProgressBar1->hide();
  // 4. Table settings.
  StringGrid1->setGridColumnWidth(0, 30);
  StringGrid1->resize(StringGrid1->width(), 80);
  store.StringGrid1.setRowCount(2);
  StringGrid2->setGridColumnWidth(0, 30);
  StringGrid2->setGridColumnWidth(1, 62);
  StringGrid2->resize(118, StringGrid2->height());
  StringGrid3->setGridColumnWidth(0, 30);
  StringGrid4->setGridColumnWidth(0, 30);
  StringGrid4->setGridColumnWidth(1, 78);
  StringGrid4->resize(134, StringGrid4->height());
  StringGrid5->setGridColumnWidth(0, 30);
  StringGrid10->setGridColumnWidth(0, 30);
  StringGrid6->setGridColumnWidth(0, 30);
  StringGrid6->setGridColumnWidth(1, 70);
  StringGrid6->setGridColumnWidth(2, 96);
  // 5. Start texts.
  Edit5->setText(QStringLiteral("-1"));
  Edit6->setText(QStringLiteral("1.0"));
  Edit7->setText(QStringLiteral("13.0"));
  Edit8->setText(QStringLiteral("-3.0"));
  Edit9->setText(QStringLiteral("1.0"));
  Edit10->setText(QStringLiteral("2.0"));
  Edit11->setText(QStringLiteral("1.0"));
  Edit12->setText(QStringLiteral("-3.0"));
  Edit13->setText(QStringLiteral("3.0"));
  Edit14->setText(QStringLiteral("0.0"));
  Edit15->setText(QStringLiteral("3.0"));
  store.Edit18 = "0.5";
  Edit19->setText(QStringLiteral("1"));
  Edit20->setText(QStringLiteral("300"));
  // 6. Tab captions.
  PageControl1->setTabText(PageControl1->indexOf(TabSheet1), QStringLiteral("Mesh Def."));
  PageControl1->setTabText(PageControl1->indexOf(TabSheet2), QStringLiteral("Graph"));
  PageControl1->setTabText(PageControl1->indexOf(TabSheet3), QStringLiteral("Rho TE"));
  PageControl1->setTabText(PageControl1->indexOf(TabSheet5), QStringLiteral("Phase TE"));
  PageControl1->setTabText(PageControl1->indexOf(TabSheet4), QStringLiteral("Curves TE"));
  PageControl1->setTabText(PageControl1->indexOf(TabSheet7), QStringLiteral("Help"));
  // 7. Size rules.
  FormResize();
  // 8. Header cells of the editor tables.
  store.StringGrid1.setCell(0, 1, " dx");
  store.StringGrid2.setCell(1, 0, " dz");
  store.StringGrid3.setCell(0, 0, "rho");
  store.StringGrid4.setCell(1, 0, " freq");
  // 9. The sounding charts show once a curve file or a calculation names their sites.
  for (QChartView* chart : soundingCharts_) chart->hide();
  // 10. Nothing on the tabs reacts until the notice is agreed to.
  PageControl1->setEnabled(false);
  // 11. Header cells of the site table.
  store.StringGrid6.setCell(1, 0, " Position");
  store.StringGrid6.setCell(2, 0, " Sites");
  // 12. No model yet.
  store.MeshLoaded = false;
}

void TForm1::FormResize() {
  meshTab_->applySizeRules();
  placeFloatingPanels();
}

void TForm1::placeFloatingPanels() {
  // Each panel keeps its place in the client area (below the menu bar) while it fits, and
  // moves up and left as far as needed.
  const QPoint places[] = {{24, 216}, {232, 176}, {32, 232}};
  QWidget* panels[] = {Panel6, Panel7, Panel8};
  const int top = menuBar()->isHidden() ? 0 : menuBar()->sizeHint().height();
  for (int i = 0; i < 3; ++i) {
    QWidget* panel = panels[i];
    if (panel == nullptr) continue;
    const int x = std::max(0, std::min(places[i].x(), width() - panel->width()));
    const int y = std::max(0, std::min(places[i].y(), height() - top - panel->height()));
    panel->move(x, top + y);
  }
}

void TForm1::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  runGuarded([this] { FormResize(); });
}

void TForm1::closeEvent(QCloseEvent* event) {
  bool canClose = false;
  runGuarded([this, &canClose] { FormCloseQuery(canClose); });
  event->setAccepted(canClose);
}

void TForm1::FormCloseQuery(bool& canClose) {
  canClose = false;
  if (calculation_->running() &&
      !askToConfirm(this, QStringLiteral("A calculation is running. Stop it and close Quarvel?"),
                    QStringLiteral("Stop and close")))
    return;
  if (!meshTab_->settleUnsavedChanges(QStringLiteral("closing Quarvel"))) return;
  calculation_->stop();
  canClose = true;
}

void TForm1::resetModelViews() {
  exports_->forgetResults();
  graphTab_->clearPlot();
  curvesTab_->forgetModel();
  for (ResultTab* tab :
       {rhoTMTab_.get(), phaseTMTab_.get(), tipperReTab_.get(), tipperImTab_.get()})
    tab->followShape(binding_->store().StringGrid5);
  calculation_->modelReplaced();
}

void TForm1::Button10Click() {
  Panel7->hide();
  PageControl1->setEnabled(true);
}

void TForm1::Button11Click() {
  close();
}

void TForm1::Button20Click() {
  close();
}

void TForm1::FileNameEdit1AcceptFileName(const QString& path) {
  meshTab_->loadMeshFile(path);
}

void TForm1::Button5Click() {
  meshTab_->openConfiguration();
}

void TForm1::Button6Click() {
  meshTab_->applyConfiguration();
}

void TForm1::Button7Click() {
  meshTab_->cancelConfiguration();
}

void TForm1::Button9Click() {
  meshTab_->saveAs();
}

void TForm1::SaveToButtonClick() {
  meshTab_->saveToChosenFile();
}

void TForm1::FormSaveShortcut() {
  if (PageControl1->isEnabled()) meshTab_->saveAgain();
}

void TForm1::Button8Click() {
  meshTab_->update();
}

void TForm1::Button1Click() {
  calculation_->calculate();
}

void TForm1::StopButtonClick() {
  calculation_->stop();
}

void TForm1::AutoCheckBoxClick() {
  calculation_->setAutomatic(AutoCheckBox->isChecked());
}

void TForm1::ModeBoxChange() {
  const std::vector<Mode> modes = modesOfChoice(ModeBox->currentIndex());
  const bool te = std::find(modes.begin(), modes.end(), Mode::TE) != modes.end();
  const bool tm = std::find(modes.begin(), modes.end(), Mode::TM) != modes.end();
  TipperCheckBox->setEnabled(te);
  const bool tipper = te && TipperCheckBox->isChecked();
  // 1. The tables of what is chosen follow Phase TE, in this order.
  int at = PageControl1->indexOf(TabSheet5) + 1;
  for (auto [sheet, caption, shown] : {std::tuple{RhoTMSheet, "Rho TM", tm},
                                       {PhaseTMSheet, "Phase TM", tm},
                                       {TipperSheet, "Tipper", tipper}}) {
    const int index = PageControl1->indexOf(sheet);
    if (shown && index < 0) PageControl1->insertTab(at, sheet, QString::fromLatin1(caption));
    if (!shown && index >= 0) PageControl1->removeTab(index);
    if (shown) ++at;
  }
  // 2. The curves of the modes chosen.
  curvesTab_->setShownModes(te, tm);
  PageControl1->setTabText(PageControl1->indexOf(TabSheet4),
                           te && tm ? QStringLiteral("Curves TE and TM")
                           : tm     ? QStringLiteral("Curves TM")
                                    : QStringLiteral("Curves TE"));
}

void TForm1::FileNameEdit2AcceptFileName(const QString& path) {
  curvesTab_->loadCurveFile(path);
}

void TForm1::Button3Click() {
  curvesTab_->adjust();
}

void TForm1::EdiButtonClick() {
  curvesTab_->chooseEdiFiles(this);
}

void TForm1::ErrorFloorEditEditingDone() {
  curvesTab_->errorFloorEdited();
}

void TForm1::Button4Click() {
  graphTab_->plot();
}

void TForm1::Button2Click() {
  graphTab_->adjust();
}

void TForm1::Button12Click() {
  graphTab_->openSettings();
}

void TForm1::Edit16EditingDone() {
  graphTab_->panel().siteCountEdited();
}

void TForm1::Button13Click() {
  graphTab_->panel().commit();
}

void TForm1::Button14Click() {
  graphTab_->panel().preview();
}

void TForm1::Button15Click() {
  graphTab_->panel().restore();
}

void TForm1::Button16Click() {
  diagnosticsTab_->run(diagnosticOnedz);
}

void TForm1::Button17Click() {
  diagnosticsTab_->run(diagnosticOned);
}

void TForm1::Button18Click() {
  diagnosticsTab_->run(diagnosticMt1de);
}

void TForm1::Button19Click() {
  diagnosticsTab_->run(diagnosticCoeft);
}

}  // namespace quarvel
