#pragma once
// A file-name box: a text box with a browse button that opens a file dialog.

#include <QString>
#include <QWidget>

class QLineEdit;
class QToolButton;

namespace quarvel {

/// Text box showing a path, with a browse button; accepting a file in the dialog (or
/// pressing Enter in the box) shows the path and emits acceptFileName.
class FileNameEdit : public QWidget {
  Q_OBJECT

 public:
  /// `filter` is the dialog's file filter ("*.crv"); empty for all files.
  explicit FileNameEdit(QString filter, QWidget* parent = nullptr);

  /// The path the box shows.
  QString fileName() const;
  /// The dialog's file filter.
  QString filter() const { return filter_; }
  /// Shows `path` and emits acceptFileName(path), as accepting it in the dialog does.
  void acceptFile(const QString& path);
  /// Shows `path` without accepting it (a refused or cancelled file goes back to the last).
  void setFileName(const QString& path);

  /// Width a layout gives the box when there is room, pixels (its height stays).
  void setPreferredWidth(int width) { preferredWidth_ = width; }
  QSize sizeHint() const override;

 signals:
  /// A file was accepted; `path` is the chosen path.
  void acceptFileName(const QString& path);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void browse();

  QString filter_;
  int preferredWidth_ = 424;
  QLineEdit* edit_;
  QToolButton* browseButton_;
};

}  // namespace quarvel
