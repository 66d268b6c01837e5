// Memory blocks handed out by name: the "mem://" references that the file locator gives for files
// it unpacked, and the registry that turns such a name back into its block. A name resolves only
// while it is published and its block alive, so a stale or forged reference reads nothing instead
// of freed or foreign memory, and whoever resolves a block keeps it alive for as long as it reads it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kvn {

using MemoryBlock = std::shared_ptr<const std::vector<uint8_t>>;

inline constexpr std::string_view kMemoryPrefix = "mem://";

// Whether the name begins with "mem://".
bool IsMemoryReference(std::string_view name);

// Makes the block reachable by name and returns that name: "mem://" + the length as 8 blank-filled
// lower-case hex digits + "." + the address as 16 (64-bit addresses do not fit the classic 8).
// The length starts at character 6, the address at character 15.
std::string PublishMemoryBlock(const MemoryBlock& block);

// Takes the block's name back: from now on it resolves to nothing, while whoever resolved the
// block keeps it.
void WithdrawMemoryBlock(const MemoryBlock& block);

// The live block a "mem://" name denotes (length and address must both match); null for any
// other name.
MemoryBlock FindMemoryBlock(std::string_view name);

}  // namespace kvn
