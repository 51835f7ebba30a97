// The diagnostics tab: a memo and four test buttons of the numerical core, disabled.

#include <QPlainTextEdit>

#include "ui/main_window.h"
#include "ui/window_building.h"

namespace quarvel {

void TForm1::buildDiagnosticsTab() {
  QUARVEL_CREATE(Memo2, TabSheet8);
  Memo2->setGeometry(32, 56, 648, 560);
  Memo2->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo2->setPlainText(QString());  // one empty line

  QUARVEL_CREATE(Button16, TabSheet8);
  placeButton(Button16, 48, 16, 75, 25, QStringLiteral("test -1"));
  QUARVEL_CREATE(Button17, TabSheet8);
  placeButton(Button17, 152, 16, 75, 25, QStringLiteral("test -2"));
  QUARVEL_CREATE(Button18, TabSheet8);
  placeButton(Button18, 256, 16, 75, 25, QStringLiteral("test-3"));
  QUARVEL_CREATE(Button19, TabSheet8);
  placeButton(Button19, 382, 16, 75, 25, QStringLiteral("test -4"));
  for (QPushButton* button : {Button16, Button17, Button18, Button19}) button->setEnabled(false);
}

}  // namespace quarvel
