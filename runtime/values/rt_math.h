// The script's math functions, the number-to-integer truncation and the random number generator:
// declared in the values front door (values.h), which this header stands for inside the runtime.
#pragma once

#include "runtime/values/values.h"
