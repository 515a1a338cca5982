#pragma once
#include <iosfwd>

#include "app/cli.h"

namespace throng {

// --check-level FILE: reads the level (its error or every warning, one line each), bakes its
// navigation mesh, plays a bot report on it and prints the balance table with one verdict line
// per balance rule. 0 when the level plays, whatever the verdicts; 1 when it can't.
int checkLevel(const Options& options, std::ostream& out, std::ostream& err);

} // namespace throng
