// The file-system operations of the scripts: declared in the files front door (files.h), which this
// header stands for inside the runtime.
#pragma once

#include "runtime/files/files.h"
