#include "platform/BoxedValues.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace platform {

namespace {

// The bits that stand for a coordinate in comparisons and hashes.
uint64_t canonicalBits(double v) {
    if (std::isnan(v)) v = std::numeric_limits<double>::quiet_NaN();
    if (v == 0.0) v = 0.0;  // -0.0 becomes 0.0
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

// splitmix64's finaliser: every input bit reaches the low bits that QHash keeps.
size_t scramble(uint64_t z) {
    z += 0x9e3779b97f4a7c15ull;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return size_t(z ^ (z >> 31));
}

size_t mix(size_t seed, size_t value) {
    // The combination step of boost::hash_combine, widened to 64 bits.
    return seed ^ (value + 0x9e3779b97f4a7c15ull + (seed << 6) + (seed >> 2));
}

// Registers the types with Qt's meta-type system and their equality with QVariant's ==, once, when
// the library is loaded.
const bool registered = [] {
    qRegisterMetaType<Point2D>("platform::Point2D");
    qRegisterMetaType<Point3D>("platform::Point3D");
    qRegisterMetaType<PointerBox>("platform::PointerBox");
    QMetaType::registerEqualsComparator<Point2D>();
    QMetaType::registerEqualsComparator<Point3D>();
    QMetaType::registerEqualsComparator<PointerBox>();
    return true;
}();

}  // namespace

bool sameCoordinate(double a, double b) { return canonicalBits(a) == canonicalBits(b); }

size_t coordinateHash(double v) { return scramble(canonicalBits(v)); }

size_t hashValue(const Point2D& p) { return mix(mix(0, coordinateHash(p.x)), coordinateHash(p.y)); }

size_t hashValue(const Point3D& p) {
    return mix(mix(mix(0, coordinateHash(p.x)), coordinateHash(p.y)), coordinateHash(p.z));
}

size_t hashValue(const PointerBox& p) { return scramble(uint64_t(reinterpret_cast<uintptr_t>(p.address()))); }

const void* unboxedAddress(const QVariant& value) {
    (void)registered;
    if (value.userType() != qMetaTypeId<PointerBox>()) return nullptr;
    return value.value<PointerBox>().address();
}

}  // namespace platform
