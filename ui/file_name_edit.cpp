#include "ui/file_name_edit.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QResizeEvent>
#include <QToolButton>
#include <utility>

namespace quarvel {

FileNameEdit::FileNameEdit(QString filter, QWidget* parent)
    : QWidget(parent),
      filter_(std::move(filter)),
      edit_(new QLineEdit(this)),
      browseButton_(new QToolButton(this)) {
  browseButton_->setText(QStringLiteral("..."));
  browseButton_->setToolTip(QStringLiteral("Choose a file"));
  browseButton_->setFocusPolicy(Qt::NoFocus);
  connect(browseButton_, &QToolButton::clicked, this, &FileNameEdit::browse);
  connect(edit_, &QLineEdit::returnPressed, this, [this] {
    if (!edit_->text().isEmpty()) acceptFile(edit_->text());
  });
  setFocusProxy(edit_);
}

QString FileNameEdit::fileName() const {
  return edit_->text();
}

void FileNameEdit::acceptFile(const QString& path) {
  edit_->setText(path);
  emit acceptFileName(path);
}

void FileNameEdit::setFileName(const QString& path) {
  edit_->setText(path);
}

QSize FileNameEdit::sizeHint() const {
  return {preferredWidth_, 28};
}

void FileNameEdit::resizeEvent(QResizeEvent* event) {
  const int h = event->size().height();
  const int w = event->size().width();
  browseButton_->setGeometry(w - h, 0, h, h);
  edit_->setGeometry(0, 0, w - h - 1, h);
}

void FileNameEdit::browse() {
  QString startDir;
  if (!edit_->text().isEmpty()) startDir = QFileInfo(edit_->text()).absolutePath();
  const QString path = QFileDialog::getOpenFileName(this, QString(), startDir, filter_);
  if (!path.isEmpty()) acceptFile(path);
}

}  // namespace quarvel
