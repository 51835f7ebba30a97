#pragma once
// The program's application object.

#include <QApplication>

namespace quarvel {

/// QApplication that catches every exception an event handler lets escape and reports it
/// in the standard error box, so that the window stays usable after an error.
class QuarvelApplication : public QApplication {
  Q_OBJECT

 public:
  /// Same arguments as QApplication.
  QuarvelApplication(int& argc, char** argv);

  /// Delivers the event; an exception raised while handling it shows the error box.
  bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace quarvel
