#pragma once
// Named notifications with an optional object filter, delivered synchronously.
//
// - An observer registers for a name (or every name, with an empty name) and an object (or every
//   object, with a null object) and gets a token. `owner` groups the observations of one party so
//   that `removeObserversOf(owner)` drops them all at once (a controller that goes away).
// - `post` calls every matching handler on the posting thread, in registration order, before it
//   returns. Handlers may post, add and remove observers while a post is being delivered:
//   an observer removed during delivery is not called afterwards (also by a post already under
//   way), an observer added during delivery is called from the next post on.
// - The object of a notification is a QVariant: a pointer goes in as a PointerBox (the overloads
//   taking `const void*` do that), other values (a string key) as themselves. The object filter
//   matches equal objects: the same address, or an equal value.
// - The centre is thread-safe: observers can be added, removed and notifications posted from any
//   thread (delivery happens on the posting thread). A handler removed on one thread while another
//   thread delivers to it may still run once for that delivery.
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/BoxedValues.h"

namespace platform {

struct Notification {
    QString name;
    QVariant object;      // a PointerBox for pointers, any value otherwise; invalid when none
    QVariantMap userInfo;

    // The address of a pointer object, else nullptr.
    const void* objectAddress() const { return unboxedAddress(object); }
    // The pointer object as the type it was posted as (the caller knows it), else nullptr.
    template <class T>
    T* objectAs() const { return unboxedPointer<T>(object); }
    bool hasObject() const { return object.isValid(); }
};

class NotificationCenter {
public:
    using Handler = std::function<void(const Notification&)>;

    // Identifies one observation; default-constructed tokens are invalid and removing them does
    // nothing.
    class Token {
    public:
        Token() = default;
        bool isValid() const { return id_ != 0; }
        friend bool operator==(const Token& a, const Token& b) { return a.id_ == b.id_; }
        friend bool operator!=(const Token& a, const Token& b) { return a.id_ != b.id_; }

    private:
        friend class NotificationCenter;
        explicit Token(uint64_t id) : id_(id) {}
        uint64_t id_ = 0;
    };

    NotificationCenter();
    ~NotificationCenter();
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    // The process-wide centre.
    static NotificationCenter& defaultCenter();

    // Observes `name` (empty: every name) posted with `object` (invalid QVariant / nullptr: any).
    Token addObserver(const QString& name, const QVariant& object, const void* owner, Handler handler);
    Token addObserver(const QString& name, const void* object, const void* owner, Handler handler);

    // Removes one observation; a token removed before (or invalid) is ignored.
    void removeObserver(const Token& token);
    // Removes every observation of `owner` (null owners are never matched); with a name, only
    // those registered for exactly that name.
    void removeObserversOf(const void* owner, const QString& name = QString());

    void post(const Notification& notification);
    void post(const QString& name, const QVariant& object = QVariant(), const QVariantMap& userInfo = {});
    void post(const QString& name, const void* object, const QVariantMap& userInfo = {});

    // Number of live observations (for diagnostics and tests).
    size_t observerCount() const;

private:
    struct Entry;
    std::vector<std::shared_ptr<Entry>> matching(const Notification& notification) const;

    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<Entry>> entries_;
    uint64_t nextId_ = 1;
};

// The object form used by the centre for a pointer (nullptr gives "no object").
QVariant notificationObject(const void* pointer);

}  // namespace platform
