// The packer's work: check the inputs, write a copy of the executable with the archive of the
// files appended, read it back to verify, and only then put it in place.
#pragma once

#include <string>
#include <vector>

namespace kvn::packer {

struct PackRequest {
  std::string executable;
  std::string output;
  std::vector<std::string> files;  // stored under their bare names
};

struct PackSummary {
  size_t fileCount = 0;
  size_t unpackedBytes = 0;
  size_t archiveBytes = 0;
};

// False with a message and no output file when the request is refused or fails.
bool Pack(const PackRequest& request, PackSummary* summary, std::string* error);

}  // namespace kvn::packer
