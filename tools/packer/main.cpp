// zorvik-pack EXECUTABLE OUTPUT FILE...: writes OUTPUT, a copy of EXECUTABLE with the FILEs packed
// into an archive appended to it, each under its bare name.
#include <cstdio>

#include "tools/packer/packer.h"

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr,
                 "usage: zorvik-pack EXECUTABLE OUTPUT FILE...\n"
                 "writes OUTPUT: a copy of EXECUTABLE with the FILEs appended as a packed archive,\n"
                 "each stored under its bare name (the part after the last '/')\n");
    return 2;
  }
  kvn::packer::PackRequest request{argv[1], argv[2], {argv + 3, argv + argc}};
  kvn::packer::PackSummary summary;
  std::string error;
  if (!kvn::packer::Pack(request, &summary, &error)) {
    std::fprintf(stderr, "zorvik-pack: %s\n", error.c_str());
    return 1;
  }
  std::printf("zorvik-pack: %s: %zu files, %zu bytes packed into an archive of %zu bytes\n", request.output.c_str(),
              summary.fileCount, summary.unpackedBytes, summary.archiveBytes);
  return 0;
}
