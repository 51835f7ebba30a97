#pragma once
// Bracket around a command that changes the model store (internal to the ui layer).

#include "ui/main_window.h"
#include "ui/string_grid.h"

namespace quarvel {

/// While it lives, the string grids know that the store's tables may change shape; when it
/// ends (normally or by an error) the grids and count boxes show the store again.
class TForm1::StoreChange {
 public:
  explicit StoreChange(TForm1& form) : form_(form) {
    for (StringGridModel* model : form_.gridModels_) model->beginTableChange();
  }
  ~StoreChange() {
    for (StringGridModel* model : form_.gridModels_) model->endTableChange();
    form_.showStoreFields();
  }
  StoreChange(const StoreChange&) = delete;
  StoreChange& operator=(const StoreChange&) = delete;

 private:
  TForm1& form_;
};

}  // namespace quarvel
