// The packer: input checks, LZO1X-999 packing through the runtime's archive layout, writing to a
// temporary file beside the output, verification by reading the archive back, then the rename.
#include "tools/packer/packer.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "runtime/files/archive_format.h"
#include "runtime/files/native_file.h"

namespace kvn::packer {
namespace {

namespace fs = std::filesystem;

// UTF-8 names on every system (a plain string would be taken in the ANSI code page on Windows).
fs::path Utf8Path(const std::string& name) { return std::u8string(name.begin(), name.end()); }

// status is kept so the executable's permission bits can be copied onto the output.
struct Input {
  std::string path;
  fs::file_status status;
  std::vector<uint8_t> bytes;
};

// path is stored for Verify's lookup and for messages. The status is read through Utf8Path, and
// anything that is not a regular file, such as a directory, fails before any read.
bool ReadInput(const std::string& path, Input* input, std::string* error) {
  input->path = path;
  std::error_code code;
  input->status = fs::status(Utf8Path(path), code);
  if (code) {
    *error = "cannot read " + path + ": " + code.message();
    return false;
  }
  if (!fs::is_regular_file(input->status)) {
    *error = "cannot read " + path + ": not a regular file";
    return false;
  }
  if (!ReadWholeFile(path, &input->bytes)) {
    *error = "cannot read " + path;
    return false;
  }
  return true;
}

// Runs before any file is read. Each bare name is compared with every earlier one, ignoring case,
// so "a/Bone.png" and "b/bone.png" fail with both paths in the message. An empty name, such as one
// from "dir/", fails too.
bool CheckNames(const std::vector<std::string>& files, std::string* error) {
  for (size_t i = 0; i < files.size(); ++i) {
    const std::string_view name = archive::BareName(files[i]);
    if (name.empty()) {
      *error = "no file name in " + files[i];
      return false;
    }
    if (name.size() > archive::kMaxNameLength) {
      *error = "the name of " + files[i] + " is longer than 255 bytes";
      return false;
    }
    for (size_t j = 0; j < i; ++j) {
      if (archive::SameNameIgnoringCase(name, archive::BareName(files[j]))) {
        *error = "two files with the same name (letter case aside): " + files[j] + " and " + files[i];
        return false;
      }
    }
  }
  return true;
}

// fs::equivalent with an error code returns false on any error, so an output that does not exist
// yet counts as different.
bool SameFile(const std::string& a, const std::string& b) {
  std::error_code code;
  return fs::equivalent(Utf8Path(a), Utf8Path(b), code);
}

// Every file must come back from the written bytes under its bare name, unchanged.
bool Verify(const std::vector<uint8_t>& written, const std::vector<Input>& files, std::string* error) {
  // Reads the archive back from the in-memory copy of the written file. Each entry is unpacked and
  // compared byte for byte with the original.
  const archive::SpanSource source(written);
  for (const Input& file : files) {
    archive::DirectoryEntry entry;
    if (!archive::FindEntry(source, file.path, &entry) ||
        archive::UnpackEntry(archive::ReadStoredEntry(source, entry)) != file.bytes) {
      *error = "verification failed: " + file.path + " does not read back from the archive";
      return false;
    }
  }
  return true;
}

// WriteStagedFile puts the executable bytes and then the archive bytes into a temporary file and
// reports its path in temporary. The executable's permission bits, masked to perms::all, are then
// set on it.
bool WriteOutput(const std::string& output, fs::perms permissions, const std::vector<uint8_t>& executable,
                 const std::vector<uint8_t>& archiveBytes, std::string* temporary, std::string* error) {
  std::string failure;
  bool written = WriteStagedFile(output, {executable, archiveBytes}, temporary, &failure);
  std::error_code code;
  // code is set only here, so it stays clear when the write has already failed.
  if (written) fs::permissions(Utf8Path(*temporary), permissions & fs::perms::all, code);
  if (code) {
    written = false;
    failure = code.message();
  }
  if (!written) *error = "cannot write " + output + ": " + failure;
  return written;
}

}  // namespace

// Cheap checks go first: the executable, then the names, then the files' bytes, then the refusal
// to overwrite any input. fileCount and archiveBytes are set only on success.
bool Pack(const PackRequest& request, PackSummary* summary, std::string* error) {
  Input executable;
  if (!ReadInput(request.executable, &executable, error)) return false;
  if (!CheckNames(request.files, error)) return false;
  std::vector<Input> files(request.files.size());
  for (size_t i = 0; i < files.size(); ++i) {
    if (!ReadInput(request.files[i], &files[i], error)) return false;
  }
  if (SameFile(request.output, executable.path)) {
    *error = "the output " + request.output + " is the executable itself";
    return false;
  }
  for (const Input& file : files) {
    if (SameFile(request.output, file.path)) {
      *error = "the output " + request.output + " is one of the files to pack";
      return false;
    }
  }

  std::vector<archive::PackedFile> packed;
  summary->unpackedBytes = 0;
  for (const Input& file : files) {
    packed.push_back(
        {std::string(archive::BareName(file.path)), archive::PackEntry(file.bytes.data(), file.bytes.size())});
    summary->unpackedBytes += file.bytes.size();
  }
  std::vector<uint8_t> archiveBytes;
  // The 2 GiB limit covers the whole output, executable plus archive; a failed BuildArchive
  // reports the same message.
  if (!archive::BuildArchive(packed, &archiveBytes) ||
      executable.bytes.size() + archiveBytes.size() > static_cast<size_t>(archive::kMaxArchiveSize)) {
    *error = "the executable with its archive would exceed 2 GiB";
    return false;
  }

  std::string temporary;
  // Every failure after the write goes through failed, which removes the temporary once one
  // exists.
  auto failed = [&] {
    if (!temporary.empty()) RemoveFileOrDirectory(temporary);
    return false;
  };
  if (!WriteOutput(request.output, executable.status.permissions(), executable.bytes, archiveBytes, &temporary,
                   error)) {
    return failed();
  }
  std::vector<uint8_t> written;
  // Reads the temporary back from disk and checks its length against the two parts before looking
  // inside it.
  if (!ReadWholeFile(temporary, &written) || written.size() != executable.bytes.size() + archiveBytes.size()) {
    *error = "verification failed: " + temporary + " does not read back whole";
    return failed();
  }
  if (!Verify(written, files, error)) return failed();
  // The rename onto the output comes last, so the output path is touched only after the archive
  // has been verified.
  if (std::string failure; !PutStagedFile(temporary, request.output, &failure)) {
    *error = "cannot write " + request.output + ": " + failure;
    return failed();
  }
  summary->fileCount = files.size();
  summary->archiveBytes = archiveBytes.size();
  return true;
}

}  // namespace kvn::packer
