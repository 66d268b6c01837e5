// The script string value RtString and its operations: declared in the values front door (values.h),
// which this header stands for inside the runtime.
#pragma once

#include "runtime/values/values.h"
