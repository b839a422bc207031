#pragma once
// The choice of the boolean window: the two models (by model slot) and the operation. One instance
// lives for the plug-in's run, so the last choice comes back when the window opens again.
//
// Main thread only.
#include <cstdint>

namespace mx {

class MXBooleanOperation {
public:
    // Operation types.
    enum Type : int64_t { Union = 0, Difference = 1, ReverseDifference = 2, Intersection = 3 };

    // The instance of the run (made at the first call).
    static MXBooleanOperation& shared();

    // Whether the window imported a model of its own into slot 4 (5) and it is there.
    bool isOtherA() const { return isOtherA_; }
    void setIsOtherA(bool value) { isOtherA_ = value; }
    bool isOtherB() const { return isOtherB_; }
    void setIsOtherB(bool value) { isOtherB_ = value; }
    // A boolean is being computed; the window starts no other meanwhile.
    bool isBackgroundOperation() const { return isBackgroundOperation_; }
    void setIsBackgroundOperation(bool value) { isBackgroundOperation_ = value; }
    // A cancel request (no computation reads it: a running boolean cannot be cancelled).
    bool shouldCancelBackgroundOperation() const { return shouldCancelBackgroundOperation_; }
    void setShouldCancelBackgroundOperation(bool value) { shouldCancelBackgroundOperation_ = value; }
    // Model slot of object A (0 working model, 1 wax-up, 2 antagonist, 4 extra object A) and of
    // object B (0, 1, 2 or 5 extra object B).
    int indexOfObjectA() const { return indexOfObjectA_; }
    void setIndexOfObjectA(int value) { indexOfObjectA_ = value; }
    int indexOfObjectB() const { return indexOfObjectB_; }
    void setIndexOfObjectB(int value) { indexOfObjectB_ = value; }
    // 0 union A + B, 1 difference A - B, 2 reverse difference B - A, 3 intersection.
    int64_t type() const { return type_; }
    void setType(int64_t value) { type_ = value; }

private:
    bool isOtherA_ = false;
    bool isOtherB_ = false;
    bool isBackgroundOperation_ = false;
    bool shouldCancelBackgroundOperation_ = false;
    int indexOfObjectA_ = 4;
    int indexOfObjectB_ = 5;
    int64_t type_ = Union;
};

}  // namespace mx
