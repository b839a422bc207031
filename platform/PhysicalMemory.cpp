/*
 * Answers the machine's memory size by parsing the kernel's meminfo text, unless an override is
 * set, which skips the file entirely.
 */
#include "platform/PhysicalMemory.h"

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace platform {

namespace {
std::atomic<uint64_t> gOverride{0};
// Kept apart from the figure so that an override of 0 differs from none.
std::atomic<bool> gHasOverride{false};
}  // namespace

std::optional<uint64_t> PhysicalMemory::parseMeminfo(const char* text) {
    if (!text) return std::nullopt;
    const char* p = std::strstr(text, "MemTotal:");
    if (!p) return std::nullopt;
    p += std::strlen("MemTotal:");
    while (*p == ' ' || *p == '\t') ++p;
    // strtoull would accept a minus sign and wrap the result, so a digit must come first.
    if (!std::isdigit(static_cast<unsigned char>(*p))) return std::nullopt;
    char* end = nullptr;
    unsigned long long kb = std::strtoull(p, &end, 10);
    while (*end == ' ' || *end == '\t') ++end;
    if (std::strncmp(end, "kB", 2) != 0) return std::nullopt;
    // The kernel's kB is 1024 bytes: "MemTotal: 16 kB" gives 16384.
    return static_cast<uint64_t>(kb) * 1024u;
}

uint64_t PhysicalMemory::bytes() {
    if (gHasOverride.load()) return gOverride.load();
    std::ifstream in("/proc/meminfo");
    if (!in) return 0;
    std::stringstream buffer;
    buffer << in.rdbuf();
    return parseMeminfo(buffer.str().c_str()).value_or(0);
}

void PhysicalMemory::setOverride(std::optional<uint64_t> bytes) {
    // Figure before flag: a thread that sees the flag newly set also finds its figure.
    gOverride.store(bytes.value_or(0));
    gHasOverride.store(bytes.has_value());
}

}  // namespace platform
