#pragma once
// The four built-in numerical self-tests: each runs a piece of the core on fixed data and
// returns the lines the diagnostics memo shows, header line first. Reals are written in
// the general 15-digit form, integers in plain decimal, complex values with ctostr.

#include <string>
#include <vector>

#include "numerics/mesh_model.h"

namespace quarvel {

/// The mesh of the self-tests test-3 and test -4: 20 rows (6 of air) of 500 m down to 10 m
/// and back to 1600 m, 20 columns of 600 m, four layers (200, 50, 100, 200 ohm-m) with a
/// 10 ohm-m block in rows 13-15, columns 8-14; one period of 100 s.
MeshModel selfTestMesh();

/// test -1, header "onedz": the layered-earth field at the 21 node depths of the test mesh,
/// from a built-in coefficient set.
std::vector<std::string> diagnosticOnedz();
/// test -2, header "oned": the coefficient set of a four-layer earth at a period of 100 s.
std::vector<std::string> diagnosticOned();
/// test-3, header "mt1de": the edge profiles of the 20-row test mesh.
std::vector<std::string> diagnosticMt1de();
/// test -4, header "coeft": the test mesh and the apparent resistivity along its surface
/// for a period of 100 s.
std::vector<std::string> diagnosticCoeft();

}  // namespace quarvel
