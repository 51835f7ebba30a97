#include "ui/main_window.h"

#include <QChartView>
#include <QEvent>
#include <QLineSeries>
#include <QPixmap>
#include <QProgressBar>
#include <QScatterSeries>
#include <QTabWidget>
#include <algorithm>

#include "ui/error_box.h"
#include "ui/store_change.h"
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

}  // namespace

TForm1::TForm1(QWidget* parent) : QMainWindow(parent) {
  initQuarvelResources();
  setObjectName(QStringLiteral("Form1"));

  buildFrame();
  buildMeshTab();
  buildGraphTab();
  buildResultTabs();
  buildCurvesTab();
  buildHelpTab();
  buildDiagnosticsTab();
  buildConfigurationPanel();
  buildSectionPanel();
  buildNoticePanel();

  // The floating panels lie above the tabs.
  Panel6->raise();
  Panel8->raise();
  Panel7->raise();

  resize(1252, 654);
  move(-2, 55);

  runGuarded([this] { FormCreate(); });
}

TForm1::~TForm1() {
  // The controls and their bindings go while the store they show still exists.
  const QList<QWidget*> controls = findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
  for (QWidget* control : controls) delete control;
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

  connect(Button10, &QPushButton::clicked, this,
          [this] { runGuarded([this] { Button10Click(); }); });
  connect(Button11, &QPushButton::clicked, this,
          [this] { runGuarded([this] { Button11Click(); }); });
}

StringGridModel* TForm1::gridModel(TextTable& table) {
  auto* model = new StringGridModel(table, this);
  gridModels_.push_back(model);
  return model;
}

void TForm1::bindEdit(QLineEdit* edit, std::string ModelStore::*field) {
  boundEdits_.emplace_back(edit, field);
  edit->setText(QString::fromStdString(store_.*field));
  connect(edit, &QLineEdit::textChanged, this,
          [this, field](const QString& text) { store_.*field = text.toStdString(); });
}

void TForm1::showStoreFields() {
  for (const auto& [edit, field] : boundEdits_) {
    const QString text = QString::fromStdString(store_.*field);
    if (edit->text() != text) edit->setText(text);
  }
}

void TForm1::FormCreate() {
  StoreChange change(*this);
  // 1. Caption.
  setWindowTitle(captionText());
  // 2. The section plot draws the points of its cells.
  linemod->setPointsVisible(true);
  // 3. The progress bar shows only while Calculate runs.
  ProgressBar1->hide();
  // 4. Table settings.
  StringGrid1->setGridColumnWidth(0, 30);
  StringGrid1->resize(StringGrid1->width(), 80);
  store_.StringGrid1.setRowCount(2);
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
  store_.Edit18 = "0.5";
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
  store_.StringGrid1.setCell(0, 1, " dx");
  store_.StringGrid2.setCell(1, 0, " dz");
  store_.StringGrid3.setCell(0, 0, "rho");
  store_.StringGrid4.setCell(1, 0, " freq");
  // 9. The sounding charts show only once a curve file names their sites.
  for (QChartView* chart : soundingCharts_) chart->hide();
  // 10. Nothing on the tabs reacts until the notice is agreed to.
  PageControl1->setEnabled(false);
  // 11. Header cells of the site table.
  store_.StringGrid6.setCell(1, 0, " Position");
  store_.StringGrid6.setCell(2, 0, " Sites");
  // 12. No model yet.
  store_.MeshLoaded = false;
}

void TForm1::FormResize() {
  if (StringGrid3 == nullptr) return;  // resized while the controls are being built
  const int width = Panel2->width();
  const int height = Panel2->height();
  StringGrid3->resize(std::max(width - StringGrid3->x() - 4, 0),
                      std::max(height - StringGrid3->y() - 4, 0));
  StringGrid1->resize(std::max(width - StringGrid1->x() - 4, 0), StringGrid1->height());
  StringGrid2->resize(StringGrid2->width(), std::max(height - StringGrid2->y() - 4, 0));
  StringGrid4->resize(StringGrid4->width(), std::max(height - StringGrid4->y() - 4, 0));
}

void TForm1::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  runGuarded([this] { FormResize(); });
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  // The editor area gets its size from the tab's layout, after the window's own resize.
  if (watched == Panel2 && event->type() == QEvent::Resize) runGuarded([this] { FormResize(); });
  return QMainWindow::eventFilter(watched, event);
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

}  // namespace quarvel
