#pragma once
// Bytes of physical memory of the machine, read from /proc/meminfo ("MemTotal").
// Tests and callers that need a fixed figure set an override. Qt-free.
#include <cstdint>
#include <optional>

namespace platform {

class PhysicalMemory {
public:
    // The override when one is set, otherwise the machine's figure (0 when it cannot be read).
    static uint64_t bytes();
    // Parses the text of /proc/meminfo; nullopt when "MemTotal" is missing or malformed.
    static std::optional<uint64_t> parseMeminfo(const char* text);
    static void setOverride(std::optional<uint64_t> bytes);
};

}  // namespace platform
