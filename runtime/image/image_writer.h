// Writing pictures to files: PNG (8-bit RGBA), JPEG (quality 80) and 24-bit BMP, chosen by the end
// of the file name.
#pragma once

#include "runtime/image/image_buffer.h"

namespace kvn {

enum class ImageFileFormat { Png, Jpeg, Bmp };

// ".png" (any letter case) is PNG, a name ending in "jpg" JPEG, anything else BMP.
ImageFileFormat FormatForName(const char* name);

// The BMP has no alpha: a pixel whose alpha is not 255 is written in the default sprite colour key,
// so that loading it as a sprite makes it transparent again.
bool WriteImageFile(const char* name, const ImageBuffer& image);

}  // namespace kvn
