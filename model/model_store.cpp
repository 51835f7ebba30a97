#include "model/model_store.h"

namespace quarvel {

ModelStore::ModelStore()
    : StringGrid1(5, 2),
      StringGrid2(2, 5),
      StringGrid3(5, 5),
      StringGrid4(2, 5),
      StringGrid5(5, 5),
      StringGrid10(5, 5),
      StringGrid6(3, 5),
      StringGrid9(3, 5) {
  StringGrid1.setCell(0, 1, " dx");
  StringGrid2.setCell(1, 0, " dz");
  StringGrid3.setCell(0, 0, "rho");
  StringGrid4.setCell(1, 0, " freq");
  StringGrid6.setCell(1, 0, " Position");
  StringGrid6.setCell(2, 0, " Sites");
}

}  // namespace quarvel
