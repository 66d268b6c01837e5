// The script array value RtArray<T> and its operations: declared in the values front door (values.h),
// which this header stands for inside the runtime.
#pragma once

#include "runtime/values/values.h"
