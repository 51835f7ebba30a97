// The diagnostics tab: a memo and four test buttons of the numerical core, disabled.

#include <QPlainTextEdit>
#include <QStringList>

#include "numerics/diagnostics.h"
#include "ui/main_window.h"
#include "ui/window_building.h"

namespace quarvel {

// Builds a memo with four test buttons and shows the text lines a chosen test returns. Each
// button's handler passes its test function to runDiagnostic, which runs it and replaces the
// memo's content. The buttons are created disabled but are connected all the same, so enabling one
// is enough to make it work.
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

  connectClick(Button16, this, &TForm1::Button16Click);
  connectClick(Button17, this, &TForm1::Button17Click);
  connectClick(Button18, this, &TForm1::Button18Click);
  connectClick(Button19, this, &TForm1::Button19Click);
}

// Takes a plain function pointer, so a test gets no arguments and hands back its whole output at
// once; nothing appears while it runs.
void TForm1::runDiagnostic(std::vector<std::string> (*test)()) {
  // Every test starts from an empty memo, so a second press shows one copy.
  Memo2->clear();
  // If the test throws, the memo stays empty, since it was cleared beforehand.
  const std::vector<std::string> lines = test();
  QStringList texts;
  texts.reserve(static_cast<qsizetype>(lines.size()));
  for (const std::string& line : lines) texts.append(QString::fromStdString(line));
  // Joining puts line breaks between the lines but none after the last.
  Memo2->setPlainText(texts.join(QLatin1Char('\n')));
}

void TForm1::Button16Click() {
  runDiagnostic(diagnosticOnedz);
}

void TForm1::Button17Click() {
  runDiagnostic(diagnosticOned);
}

void TForm1::Button18Click() {
  runDiagnostic(diagnosticMt1de);
}

void TForm1::Button19Click() {
  runDiagnostic(diagnosticCoeft);
}

}  // namespace quarvel
