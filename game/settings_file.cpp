// The settings file's place (in the player's settings folder, which the files door names) and its reading: the file's
// kind and size checked before it is opened (a FIFO would block, a device never end), then its lines read whole.
#include "game/settings_file.h"

#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <system_error>

#include "game/quoted.h"
#include "runtime/files/files.h"

namespace zorvik {

namespace {

// Notes about single lines stop here; the rest are counted in one more line.
constexpr int kMostLineNotes = 5;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The path of UTF-8 text, as the runtime's own names are, on every system.
std::filesystem::path PathOf(const std::string& text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string_view Trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool SameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The file's bytes, at most one beyond the limit; false with the reason when it cannot be read.
bool ReadBytes(const std::filesystem::path& name, std::string* bytes, std::string* reason) {
  errno = 0;
  std::ifstream in(name, std::ios::binary);
  if (!in) {
    *reason = errno != 0 ? std::strerror(errno) : "cannot be opened";
    return false;
  }
  bytes->resize(static_cast<size_t>(kSettingsFileMaxBytes) + 1);
  in.read(bytes->data(), static_cast<std::streamsize>(bytes->size()));
  if (in.bad()) {
    *reason = "read error";
    return false;
  }
  bytes->resize(static_cast<size_t>(in.gcount()));
  return true;
}

// Reads the lines of the text into the content, noting what it passes over.
void ReadLines(const std::string& shownPath, std::string_view text, SettingsFileContent* content) {
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) text.remove_prefix(kByteOrderMark.size());
  std::string section;
  int lineNumber = 0;
  int passedOver = 0;
  const auto note = [&](const std::string& what) {
    if (++passedOver <= kMostLineNotes) {
      content->notes.push_back(shownPath + " line " + std::to_string(lineNumber) + ": " + what);
    }
  };
  while (!text.empty()) {
    ++lineNumber;
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = Trimmed(line);
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    if (line.front() == '[') {
      const size_t close = line.find(']');
      if (close == std::string_view::npos || !Trimmed(line.substr(close + 1)).empty()) {
        note(Quoted(line) + " is not a [SECTION] line; not read");
        continue;
      }
      section = Trimmed(line.substr(1, close - 1));
      continue;
    }
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
      note(Quoted(line) + " is not KEY=VALUE, [SECTION] or a ;comment; not read");
      continue;
    }
    const std::string_view key = Trimmed(line.substr(0, equals));
    if (!SameLetters(key, "hiscore")) {
      note("unknown key " + Quoted(key) + " not read (the game reads hiscore only)");
    } else if (!section.empty()) {
      note("hiscore in section [" + Escaped(std::string_view(section).substr(0, kQuotedMaxBytes)) +
           "] not read; it belongs before the first [section]");
    } else {
      content->hiscore = Trimmed(line.substr(equals + 1));
    }
  }
  if (passedOver > kMostLineNotes) {
    content->notes.push_back(shownPath + ": " + std::to_string(passedOver - kMostLineNotes) + " more lines not read");
  }
}

}  // namespace

std::string SettingsFilePath() {
  const kvn::RtString folder = kvn::UserConfigFolder("Zorvik");
  return folder.length == 0 ? std::string() : std::string(folder.c_str()) + "/zorvik.ini";
}

std::string SettingsFilePlace() {
  return kvn::PlatformQuery("") == "WIN32" ? "%APPDATA%\\Zorvik\\zorvik.ini"
                                           : "$XDG_CONFIG_HOME/zorvik/zorvik.ini (~/.config by default)";
}

SettingsFileContent ReadSettingsFile(const std::string& path) {
  SettingsFileContent content;
  if (path.empty()) return content;
  const std::string shown = Escaped(path);
  std::error_code error;
  std::filesystem::path name;
  try {
    name = PathOf(path);
  } catch (const std::exception&) {
    // Windows takes only valid UTF-8 for a name.
    content.notes.push_back(shown + ": cannot be read (not a valid name); not read");
    return content;
  }
  const std::filesystem::file_status status = std::filesystem::status(name, error);
  if (status.type() == std::filesystem::file_type::not_found) return content;
  if (error) {
    content.notes.push_back(shown + ": cannot be read (" + error.message() + "); not read");
    return content;
  }
  if (status.type() == std::filesystem::file_type::directory) {
    content.notes.push_back(shown + ": a folder, not a settings file; not read");
    return content;
  }
  if (status.type() != std::filesystem::file_type::regular) {
    content.notes.push_back(shown + ": not a regular file; not read");
    return content;
  }
  const auto refuse = [&content, &shown] {
    content.refused = true;
    content.error = shown + ": larger than 64 KiB, not a settings file";
  };
  const uintmax_t size = std::filesystem::file_size(name, error);
  std::string bytes;
  std::string reason;
  if (error) reason = error.message();
  if (!error && size > static_cast<uintmax_t>(kSettingsFileMaxBytes)) {
    refuse();
    return content;
  }
  if (!reason.empty() || !ReadBytes(name, &bytes, &reason)) {
    content.notes.push_back(shown + ": cannot be read (" + reason + "); not read");
    return content;
  }
  // A file that grew since it was measured is refused alike.
  if (bytes.size() > static_cast<size_t>(kSettingsFileMaxBytes)) {
    refuse();
    return content;
  }
  ReadLines(shown, bytes, &content);
  return content;
}

}  // namespace zorvik
