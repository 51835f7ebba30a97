#include "numerics/complex.h"

namespace quarvel {

complex cmake(long double re, long double im) { return complex{re, im}; }

}  // namespace quarvel
