// The script operations of the text cipher (EncryptText, DecryptText, HexEncode): declared in the
// files front door (files.h), which this header stands for inside the runtime. The cipher itself is in
// cipher_core.h.
#pragma once

#include "runtime/files/files.h"
