// Writing a generated file in one piece, creating its folder when it is missing.
#pragma once

#include <string>
#include <vector>

namespace mediagen {

// Throws std::runtime_error when the file cannot be written completely.
void WriteFileBytes(const std::vector<unsigned char>& bytes, const std::string& path);

}  // namespace mediagen
