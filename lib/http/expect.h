// The wait of a request that says "Expect: 100-continue": its body is held back until the server
// answers or some time has passed.
#pragma once

#include <wexa/types.h>

namespace wexa {

void exp100_reader_add(WEXA& transfer);

/// Lets the body go, if it is being held back.
void exp100_go(WEXA& transfer);

bool exp100_present(const WEXA& transfer);
/// The head has left, and the body has not been let go.
bool exp100_is_waiting(const WEXA& transfer);

} // namespace wexa
