#pragma once
// The diagnostics tab: a memo and four test buttons of the numerical core, disabled.

#include <QObject>
#include <string>
#include <vector>

class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QWidget;

namespace quarvel {

/// The diagnostics tab. Each test empties Memo2 and lists its values there.
class DiagnosticsTab : public QObject {
  Q_OBJECT

 public:
  /// Builds the tab on `sheet`.
  explicit DiagnosticsTab(QWidget* sheet, QObject* parent = nullptr);

  QScrollArea* scrollArea = nullptr;  // scrolls the tab's contents in a small window
  QPlainTextEdit* Memo2 = nullptr;    // output of the numerical-core tests
  QPushButton* Button16 = nullptr;    // "test -1" (disabled)
  QPushButton* Button17 = nullptr;    // "test -2" (disabled)
  QPushButton* Button18 = nullptr;    // "test-3" (disabled)
  QPushButton* Button19 = nullptr;    // "test -4" (disabled)

  /// Empties Memo2, runs a diagnostic test and shows its lines there; a test that fails
  /// leaves the memo empty.
  void run(std::vector<std::string> (*test)());
};

}  // namespace quarvel
