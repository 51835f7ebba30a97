#pragma once
// What this computer offers a calculation: its cores and its memory.

namespace quarvel {

/// Number of processor cores (at least 1).
int processorCores();

/// Physical memory of this computer in bytes (0 when it cannot be told).
long double physicalMemoryBytes();

/// The memory a calculation may use by default: three quarters of the physical memory
/// (0, meaning no limit, when that cannot be told).
long double defaultMemoryBudget();

}  // namespace quarvel
