#include "ui/diagnostics_tab.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStringList>

#include "ui/window_building.h"

namespace quarvel {

DiagnosticsTab::DiagnosticsTab(QWidget* sheet, QObject* parent) : QObject(parent) {
  QWidget* area = scrolledArea(sheet, scrollArea, QStringLiteral("DiagnosticsArea"));

  QUARVEL_CREATE(Memo2, area);
  Memo2->setGeometry(32, 56, 648, 560);
  Memo2->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo2->setPlainText(QString());  // one empty line

  QUARVEL_CREATE(Button16, area);
  placeButton(Button16, 48, 16, 75, 25, QStringLiteral("test -1"));
  QUARVEL_CREATE(Button17, area);
  placeButton(Button17, 152, 16, 75, 25, QStringLiteral("test -2"));
  QUARVEL_CREATE(Button18, area);
  placeButton(Button18, 256, 16, 75, 25, QStringLiteral("test-3"));
  QUARVEL_CREATE(Button19, area);
  placeButton(Button19, 382, 16, 75, 25, QStringLiteral("test -4"));
  for (QPushButton* button : {Button16, Button17, Button18, Button19}) button->setEnabled(false);

  fitToContents(area);
}

void DiagnosticsTab::run(std::vector<std::string> (*test)()) {
  // Every test starts from an empty memo, so a second press shows one copy.
  Memo2->clear();
  const std::vector<std::string> lines = test();
  QStringList texts;
  texts.reserve(static_cast<qsizetype>(lines.size()));
  for (const std::string& line : lines) texts.append(QString::fromStdString(line));
  Memo2->setPlainText(texts.join(QLatin1Char('\n')));
}

}  // namespace quarvel
