#include "ui/application.h"

#include "ui/error_box.h"

namespace quarvel {

QuarvelApplication::QuarvelApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool QuarvelApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    showCurrentException();
    return false;
  }
}

}  // namespace quarvel
