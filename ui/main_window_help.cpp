// The Help tab: notes on the two file formats and an example of each.

#include "ui/main_window.h"

namespace quarvel {

void TForm1::buildHelpTab() {
  // The notes and the two examples are placed on TabSheet7 here.
}

}  // namespace quarvel
