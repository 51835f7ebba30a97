#include "ui/help_tab.h"

#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QVBoxLayout>
#include <stdexcept>

#include "ui/window_building.h"

namespace quarvel {

namespace {

// The example files of the examples/ folder, built into the program as resources, so the
// tab shows exactly the files that ship beside it.
QString exampleText(const QString& name) {
  QFile file(QStringLiteral(":/quarvel/examples/") + name);
  if (!file.open(QIODevice::ReadOnly))
    throw std::runtime_error("The built-in example " + name.toStdString() + " is missing");
  return QString::fromUtf8(file.readAll());
}

void placeExample(QPlainTextEdit* memo, int left, int top, int width, int height,
                  const QString& text) {
  memo->setGeometry(left, top, width, height);
  memo->setReadOnly(true);
  memo->setLineWrapMode(QPlainTextEdit::NoWrap);
  memo->setPlainText(text);
}

}  // namespace

HelpTab::HelpTab(QWidget* sheet, QObject* parent) : QObject(parent) {
  QWidget* area = scrolledArea(sheet, scrollArea, QStringLiteral("HelpArea"));

  QUARVEL_CREATE(Label14, area);
  placeLabel(Label14, 16, 8,
             QStringLiteral("The mesh file contains : number  of frequencies, ndz, ndy;  the "
                            "atmospheric layer; array of frequencies, dz, dy;"));
  QUARVEL_CREATE(Label15, area);
  placeLabel(Label15, 16, 32,
             QStringLiteral(" 2-D resistivity mesh; ground elevation in meter, number of MT "
                            "sites; nodal position of MT sites; array of MT site name   "));
  QUARVEL_CREATE(Memo3, area);
  placeExample(Memo3, 8, 64, 800, 554, exampleText(QStringLiteral("example.msh")));
  Memo3->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  Memo3->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

  QUARVEL_CREATE(Label16, area);
  placeLabel(Label16, 880, 8, QStringLiteral("Curve file contains number of MT sites; "));
  QUARVEL_CREATE(Label17, area);
  placeLabel(Label17, 880, 32, QStringLiteral("Number of frequencies array of T vs rho app."));
  QUARVEL_CREATE(Memo4, area);
  placeExample(Memo4, 880, 64, 240, 488, exampleText(QStringLiteral("example.crv")));
  Memo4->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Memo4->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

  fitToContents(area);
}

}  // namespace quarvel
