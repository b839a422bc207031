#pragma once
// Small value types that are kept in lists and dictionaries: a 2D point, a 3D point (three doubles)
// and a box around a pointer (an actor, a viewer) that serves as a dictionary key.
//
// All three compare by value, hash consistently with that comparison and work as keys of QHash,
// QSet and std::unordered_map, and inside QVariant (QVariant::fromValue / value<T>(), QVariant's ==).
//
// Point equality is exact, with two refinements that keep hashing consistent: 0.0 and -0.0 are
// equal, and every NaN equals every other NaN (so a point holding NaN can still be found again).
#include <QHash>
#include <QMetaType>
#include <QPointF>
#include <QVariant>

#include <cstddef>
#include <functional>

namespace platform {

// A point of two doubles (image or view coordinates, millimetre offsets).
struct Point2D {
    double x = 0.0;
    double y = 0.0;

    constexpr Point2D() = default;
    constexpr Point2D(double px, double py) : x(px), y(py) {}
    explicit Point2D(const QPointF& p) : x(p.x()), y(p.y()) {}
    QPointF toPointF() const { return QPointF(x, y); }
};

// A point of three doubles (patient millimetres); the archive calls its type "[3d]".
struct Point3D {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;

    constexpr Point3D() = default;
    constexpr Point3D(double px, double py, double pz) : x(px), y(py), z(pz) {}
    // From / to a C array of three doubles.
    static Point3D fromArray(const double* xyz) { return Point3D(xyz[0], xyz[1], xyz[2]); }
    void toArray(double* xyz) const { xyz[0] = x; xyz[1] = y; xyz[2] = z; }
};

// The same double for equality and hashing: -0.0 is 0.0 and every NaN is one NaN.
bool sameCoordinate(double a, double b);
size_t coordinateHash(double v);

inline bool operator==(const Point2D& a, const Point2D& b) { return sameCoordinate(a.x, b.x) && sameCoordinate(a.y, b.y); }
inline bool operator!=(const Point2D& a, const Point2D& b) { return !(a == b); }
inline bool operator==(const Point3D& a, const Point3D& b) {
    return sameCoordinate(a.x, b.x) && sameCoordinate(a.y, b.y) && sameCoordinate(a.z, b.z);
}
inline bool operator!=(const Point3D& a, const Point3D& b) { return !(a == b); }

// A pointer held as a value. Two boxes are equal when they hold the same address; the box does not
// own, retain or check what it points to. The holder knows the pointee's type (as with any boxed
// pointer), so `pointer<T>()` is a plain cast back to the type that was boxed. Box an object always
// through the same pointer type: with multiple inheritance a base-class pointer can have another
// address than the derived-class pointer to the same object.
class PointerBox {
public:
    constexpr PointerBox() = default;
    constexpr explicit PointerBox(const void* pointer) : pointer_(pointer) {}
    template <class T>
    static PointerBox of(T* pointer) { return PointerBox(static_cast<const void*>(pointer)); }

    template <class T>
    T* pointer() const { return static_cast<T*>(const_cast<void*>(pointer_)); }
    const void* address() const { return pointer_; }
    bool isNull() const { return pointer_ == nullptr; }

    friend bool operator==(const PointerBox& a, const PointerBox& b) { return a.pointer_ == b.pointer_; }
    friend bool operator!=(const PointerBox& a, const PointerBox& b) { return a.pointer_ != b.pointer_; }

private:
    const void* pointer_ = nullptr;
};

size_t hashValue(const Point2D& p);
size_t hashValue(const Point3D& p);
size_t hashValue(const PointerBox& p);

// QHash support (found by argument-dependent lookup).
inline uint qHash(const Point2D& p, uint seed = 0) { return uint(hashValue(p)) ^ seed; }
inline uint qHash(const Point3D& p, uint seed = 0) { return uint(hashValue(p)) ^ seed; }
inline uint qHash(const PointerBox& p, uint seed = 0) { return uint(hashValue(p)) ^ seed; }

// Boxing helpers: the QVariant forms used in lists and dictionaries.
inline QVariant boxed(const Point2D& p) { return QVariant::fromValue(p); }
inline QVariant boxed(const Point3D& p) { return QVariant::fromValue(p); }
inline QVariant boxed(const PointerBox& p) { return QVariant::fromValue(p); }
template <class T>
QVariant boxedPointer(T* pointer) { return QVariant::fromValue(PointerBox::of(pointer)); }

// The pointer inside a QVariant that holds a PointerBox, else nullptr.
const void* unboxedAddress(const QVariant& value);
template <class T>
T* unboxedPointer(const QVariant& value) { return static_cast<T*>(const_cast<void*>(unboxedAddress(value))); }

}  // namespace platform

template <>
struct std::hash<platform::Point2D> {
    size_t operator()(const platform::Point2D& p) const noexcept { return platform::hashValue(p); }
};
template <>
struct std::hash<platform::Point3D> {
    size_t operator()(const platform::Point3D& p) const noexcept { return platform::hashValue(p); }
};
template <>
struct std::hash<platform::PointerBox> {
    size_t operator()(const platform::PointerBox& p) const noexcept { return platform::hashValue(p); }
};

Q_DECLARE_METATYPE(platform::Point2D)
Q_DECLARE_METATYPE(platform::Point3D)
Q_DECLARE_METATYPE(platform::PointerBox)
