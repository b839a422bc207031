#pragma once
// A point or direction of three single-precision values, as the 3D views exchange them (a
// camera's view-up vector, for instance).

class Point3D {
public:
    Point3D() = default;
    Point3D(float x, float y, float z) : x_(x), y_(y), z_(z) {}

    float x() const { return x_; }
    float y() const { return y_; }
    float z() const { return z_; }

    friend bool operator==(const Point3D& a, const Point3D& b) { return a.x_ == b.x_ && a.y_ == b.y_ && a.z_ == b.z_; }
    friend bool operator!=(const Point3D& a, const Point3D& b) { return !(a == b); }

private:
    float x_ = 0.0f;
    float y_ = 0.0f;
    float z_ = 0.0f;
};
