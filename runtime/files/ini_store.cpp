// The settings store: parsing lines read with ReadLine's rules, case-blind look-up, changes with
// the last element taking a deleted one's place, and the whole-file write-back with CR LF lines.
#include "runtime/files/ini_store.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/files/file_channels.h"
#include "runtime/files/file_locator.h"
#include "runtime/files/files_state.h"
#include "runtime/files/native_file.h"

namespace kvn {
namespace {

using Section = IniSection;

// Keeps one settings file in Files().ini as a list of sections, each a list of key and value
// pairs, with names compared by ASCII case folding. OpenSettingsFile writes the previous file
// back, resets the store, fixes the resolved path and feeds each line of the located record to
// Parser, which groups pairs under the latest header. PutSetting marks the store modified on any
// change, and WriteBack writes the whole store out only then.
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Lengths are compared first: "Key" matches "KEY" but not "Keys".
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool EndsName(char c) { return IsSpace(c) || c == '='; }

// The first matching section wins; the pointer holds only until the sections vector next grows or
// shrinks.
Section* FindSection(std::string_view name) {
  for (Section& section : Files().ini.sections) {
    if (SameName(section.name, name)) return &section;
  }
  return nullptr;
}

// Removal moves the last element into the gap, so removing index 0 of A, B, C leaves C, B, and the
// written file follows that new order.
template <class T>
void ReplaceWithLast(std::vector<T>& list, size_t index) {
  if (index + 1 != list.size()) list[index] = std::move(list.back());
  list.pop_back();
}

// Parser state: keys are gathered for the current section name and enter the store as a section
// when the next header or the end of the file comes.
struct Parser {
  // Starts empty, so pairs before any header go to a section named "".
  std::string sectionName;
  Section pending;

  // A header without pairs never becomes a section, and a repeated header makes a second section
  // that FindSection never reaches.
  void FlushPending() {
    if (!pending.pairs.empty()) {
      pending.name = sectionName;
      Files().ini.sections.push_back(std::move(pending));
    }
    pending = Section{};
  }

  void Line(std::string_view line) {
    size_t i = 0;
    while (i < line.size() && IsSpace(line[i])) ++i;
    if (i == line.size() || line[i] == ';') return;
    if (line[i] == '[') {
      FlushPending();
      ++i;
      while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
      size_t end = i;
      while (end < line.size() && !EndsName(line[end])) ++end;
      std::string_view name = line.substr(i, end - i);
      // "[ Audio ]" gives "Audio", since the name stops at the space; "[]" leaves the earlier
      // section name in force.
      if (!name.empty() && name.back() == ']') name.remove_suffix(1);
      if (!name.empty()) sectionName = name;
      return;
    }
    size_t keyEnd = i;
    while (keyEnd < line.size() && !EndsName(line[keyEnd])) ++keyEnd;
    size_t j = keyEnd;
    while (j < line.size() && (line[j] == ' ' || line[j] == '\t')) ++j;
    // A line with anything but spaces between the key and "=" is dropped: "a b=1" stores nothing.
    if (j == line.size() || line[j] != '=') return;
    ++j;
    while (j < line.size() && IsSpace(line[j])) ++j;
    size_t valueEnd = line.size();
    while (valueEnd > j && static_cast<unsigned char>(line[valueEnd - 1]) < 32) --valueEnd;
    if (valueEnd == j) return;
    pending.pairs.emplace_back(std::string(line.substr(i, keyEnd - i)), std::string(line.substr(j, valueEnd - j)));
  }
};

void Parse(FileChannel& record) {
  Parser parser;
  std::string line;
  while (record.position < record.size && ReadLineFrom(record, &line)) parser.Line(line);
  parser.FlushPending();
}

void WriteBack() {
  // The flag is cleared before the file is made, so a file that cannot be created is not tried
  // again.
  if (!Files().ini.modified || Files().ini.fileName.empty() || IsMemoryReference(Files().ini.fileName)) return;
  Files().ini.modified = false;
  std::string text;
  for (const Section& section : Files().ini.sections) {
    text += "[" + section.name + "]\r\n";
    for (const auto& [key, value] : section.pairs) text += key + "=" + value + "\r\n";
  }
  const FileHandle file = CreateNewFile(NativePath(Files().ini.fileName));
  if (file == kNoFile) return;
  WriteFully(file, text.data(), text.size());
  platform::CloseFile(file);
}

}  // namespace

void OpenSettingsFile(const RtString& fileName) {
  WriteBack();
  Files().ini = IniStore{};
  const std::string name = fileName.c_str();
  if (name.empty()) return;
  std::string located;
  // An unlocated name is used as given, so a new settings file is written where the script named
  // it.
  if (!LocateGeneralFile(name, &located) || located.empty()) located = name;
  Files().ini.fileName = IsMemoryReference(located) ? located : AbsolutePath(NativePath(located));
  FileChannel record;
  // A missing file still keeps fileName, so settings put afterwards create it on write-back.
  if (!OpenLocatedForReading(record, located)) return;
  Parse(record);
  CloseRecord(record);
}

RtString GetSetting(const RtString& section, const RtString& key, const RtString& defaultValue) {
  const Section* found = FindSection(section.c_str());
  if (found == nullptr) return defaultValue;
  for (const auto& [name, value] : found->pairs) {
    if (SameName(name, key.c_str())) return RtString(value.c_str());
  }
  return defaultValue;
}

void PutSetting(const RtString& section, const RtString& key, const RtString& value) {
  const std::string_view keyName = key.c_str();
  const std::string_view newValue = value.c_str();
  if (keyName.empty()) {
    if (Section* found = FindSection(section.c_str())) {
      ReplaceWithLast(Files().ini.sections, static_cast<size_t>(found - Files().ini.sections.data()));
      Files().ini.modified = true;
    }
    return;
  }
  Section* target = FindSection(section.c_str());
  // The section is added before the key is searched, so deleting a missing key still leaves an
  // empty section behind.
  if (target == nullptr) {
    Files().ini.sections.push_back(Section{section.c_str(), {}});
    target = &Files().ini.sections.back();
  }
  for (size_t i = 0; i < target->pairs.size(); ++i) {
    if (!SameName(target->pairs[i].first, keyName)) continue;
    Files().ini.modified = true;
    if (newValue.empty()) {
      ReplaceWithLast(target->pairs, i);
    } else {
      target->pairs[i].second = newValue;
    }
    return;
  }
  if (newValue.empty()) return;
  target->pairs.emplace_back(std::string(keyName), std::string(newValue));
  Files().ini.modified = true;
}

void FlushSettings() {
  WriteBack();
  Files().ini = IniStore();
}

}  // namespace kvn
