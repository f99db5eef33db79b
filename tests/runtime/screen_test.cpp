#include "tests/runtime/runtime_fixture.h"
