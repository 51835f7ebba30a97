// libFuzzer target of the mesh reader: any bytes either load or are refused with a FileError,
// never a crash, a hang or another exception; and a file that loads saves and loads again to
// the very same store.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "model/errors.h"
#include "model/mesh_file.h"
#include "model/model_store.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  quarvel::ModelStore store;
  try {
    std::istringstream in(bytes);
    quarvel::readMesh(in, store, "fuzz.msh");
  } catch (const quarvel::FileError&) {
    return 0;
  }
  // 1. Save As of what was loaded must succeed.
  std::ostringstream saved;
  quarvel::writeMesh(saved, store);
  // 2. Reading the saved file back gives the same store.
  quarvel::ModelStore back;
  std::istringstream again(saved.str());
  quarvel::readMesh(again, back, "saved.msh");
  if (!(back == store)) __builtin_trap();
  return 0;
}
