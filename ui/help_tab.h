#pragma once
// The Help tab: notes on the two file formats and an example of each.

#include <QObject>

class QLabel;
class QPlainTextEdit;
class QScrollArea;
class QWidget;

namespace quarvel {

/// The Help tab. Its contents keep their places; a window smaller than them scrolls them.
class HelpTab : public QObject {
  Q_OBJECT

 public:
  /// Builds the tab on `sheet`.
  explicit HelpTab(QWidget* sheet, QObject* parent = nullptr);

  QScrollArea* scrollArea = nullptr;  // scrolls the tab's contents in a small window
  QLabel* Label14 = nullptr;          // first line of the mesh-file note
  QLabel* Label15 = nullptr;          // second line of the mesh-file note
  QPlainTextEdit* Memo3 = nullptr;    // example mesh file, read-only
  QLabel* Label16 = nullptr;          // first line of the curve-file note
  QLabel* Label17 = nullptr;          // second line of the curve-file note
  QPlainTextEdit* Memo4 = nullptr;    // example curve file, read-only
};

}  // namespace quarvel
