// The program-start tests' helpers now live in tests/support/run.h; kept for the includes of old.
#pragma once

#include "tests/support/run.h"
