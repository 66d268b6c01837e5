// The HTTP/1.0 client (HttpDownload, HttpGetText, UrlEncode): declared in the network front door
// (net.h), which this header stands for inside the runtime.
#pragma once

#include "runtime/net/net.h"
