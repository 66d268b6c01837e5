// Image files through the file locator.
#include "runtime/image/image_source.h"

#include "runtime/files/file_locator.h"

namespace kvn {

bool LocateImage(const std::string& name, std::string* located) { return LocateGeneralFile(name, located); }

bool OpenImageSource(const char* name, ImageSource* source) {
  *source = ImageSource();
  if (name == nullptr || *name == '\0') return false;
  source->block = LoadLocatedFile(name);
  if (source->block == nullptr) return false;
  source->data = source->block->data();
  source->size = source->block->size();
  // DecodeImageFile reads this flag to keep memory blocks away from the JPEG decoder.
  source->inMemory = IsMemoryReference(name);
  return true;
}

}  // namespace kvn
