// libjpeg's error handling for the JPEG decoder and writer: a fatal error jumps back to the caller's
// setjmp instead of ending the process, and libjpeg's messages are kept quiet (warnings still count in
// num_warnings).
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

// Sets errors up as the error manager to give libjpeg's struct (its err member); errors.jump is then
// the caller's to setjmp.
inline jpeg_error_mgr* CatchJpegErrors(JpegErrors& errors) {
  jpeg_error_mgr* manager = jpeg_std_error(&errors.manager);
  errors.manager.error_exit = JpegJumpBack;
  errors.manager.output_message = JpegQuiet;
  return manager;
}

}  // namespace kvn
