#include "model/machine.h"

#include <unistd.h>

#include <algorithm>
#include <thread>

namespace quarvel {

int processorCores() {
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

long double physicalMemoryBytes() {
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long pageSize = ::sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || pageSize <= 0) return 0;
  return static_cast<long double>(pages) * pageSize;
}

long double defaultMemoryBudget() {
  return physicalMemoryBytes() * 0.75L;
}

}  // namespace quarvel
