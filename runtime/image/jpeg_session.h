// A libjpeg session for the JPEG decoder and writer: the library's struct with its error handling,
// where a fatal error jumps back to the caller's setjmp instead of ending the process and the
// library's messages are kept quiet (warnings still count in num_warnings).
#pragma once

#include <csetjmp>
#include <cstddef>
#include <cstdio>
// After <cstdio>: the libjpeg header uses FILE and size_t without declaring them.
#include <jpeglib.h>

#include "runtime/image/image.h"

namespace kvn {

struct JpegErrors {
  jpeg_error_mgr manager;
  jmp_buf jump;
};

[[noreturn]] inline void JpegJumpBack(j_common_ptr info) {
  std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->jump, 1);
}
inline void JpegQuiet(j_common_ptr /*info*/) {}

// The compress or decompress struct with its errors caught (errors.jump is the caller's to setjmp),
// destroyed when the session goes once the caller has created it. Everything changed after setjmp
// lives in a session, on the heap, so that nothing with a destructor sits between a jump and its target.
template <class Info, void (*Destroy)(Info*)>
struct JpegSession {
  Info info{};
  JpegErrors errors{};
  bool created = false;

  JpegSession() {
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = JpegJumpBack;
    errors.manager.output_message = JpegQuiet;
  }
  ~JpegSession() {
    if (created) Destroy(&info);
  }
  JpegSession(const JpegSession&) = delete;
  JpegSession& operator=(const JpegSession&) = delete;
};

}  // namespace kvn
