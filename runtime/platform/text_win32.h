// Text at the edge of the Win32 calls: UTF-8 names made wide (with "\" between folders) and wide
// texts made UTF-8, and the system's message for an error code. Only the platform's Win32 files
// include this.
#pragma once

#include <windows.h>

#include <algorithm>
#include <string>

namespace kvn::platform {

inline std::wstring WideText(const std::string& text) {
  if (text.empty()) return {};
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(std::max(length, 0)), L'\0');
  if (length > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
  return wide;
}

// A UTF-8 name as the W calls take it: "/" and "\" both separate folders.
inline std::wstring WidePath(const std::string& path) {
  std::wstring wide = WideText(path);
  std::replace(wide.begin(), wide.end(), L'/', L'\\');
  return wide;
}

inline std::string Utf8Text(const wchar_t* text, size_t count) {
  if (count == 0) return {};
  const int length = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(count), nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<size_t>(std::max(length, 0)), '\0');
  if (length > 0) WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(count), utf8.data(), length, nullptr, nullptr);
  return utf8;
}

inline std::string Utf8Text(const std::wstring& text) { return Utf8Text(text.data(), text.size()); }

// A system path in the runtime's form: UTF-8 with "/" between folders.
inline std::string Utf8Path(const std::wstring& path) {
  std::string utf8 = Utf8Text(path);
  std::replace(utf8.begin(), utf8.end(), '\\', '/');
  return utf8;
}

// The system's message for an error code without its line end; "" when it has none.
inline std::string SystemMessage(DWORD code) {
  wchar_t* buffer = nullptr;
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  if (length == 0 || buffer == nullptr) return {};
  std::string message = Utf8Text(buffer, length);
  LocalFree(buffer);
  while (!message.empty() &&
         (message.back() == '\n' || message.back() == '\r' || message.back() == ' ' || message.back() == '.')) {
    message.pop_back();
  }
  return message;
}

}  // namespace kvn::platform
