/*
 * Keeps a list of observers and calls the matching ones on the posting thread. The post overloads
 * that take a name build a Notification and pass it to the main one, which gets a snapshot from
 * matching and runs the handlers with mutex_ released. Removal takes an entry off the list and
 * also clears its active flag, which is how a post already holding a snapshot learns of it.
 */
#include "platform/NotificationCenter.h"

#include <algorithm>
#include <atomic>

namespace platform {

// Shared between entries_ and the snapshots of running posts. After registration only active
// changes; it is atomic because post reads it without holding mutex_.
struct NotificationCenter::Entry {
    uint64_t id = 0;
    QString name;
    QVariant object;
    const void* owner = nullptr;
    Handler handler;
    std::atomic<bool> active{true};
};

namespace {

// Objects match when they have the same type and are equal (pointers: the same address). QVariant's
// own == would also convert between types (the string "1" equals the number 1), which an object
// filter must not do.
bool sameObject(const QVariant& filter, const QVariant& object) {
    if (filter.userType() != object.userType()) return false;
    if (filter.userType() == qMetaTypeId<PointerBox>())
        return filter.value<PointerBox>() == object.value<PointerBox>();
    return filter == object;
}

}  // namespace

// A null pointer becomes an invalid QVariant, which as a filter means any object and in a
// notification means none.
QVariant notificationObject(const void* pointer) {
    return pointer ? QVariant::fromValue(PointerBox(pointer)) : QVariant();
}

NotificationCenter::NotificationCenter() = default;
NotificationCenter::~NotificationCenter() = default;

NotificationCenter& NotificationCenter::defaultCenter() {
    static NotificationCenter center;
    return center;
}

NotificationCenter::Token NotificationCenter::addObserver(const QString& name, const QVariant& object,
                                                          const void* owner, Handler handler) {
    auto entry = std::make_shared<Entry>();
    entry->name = name;
    entry->object = object;
    entry->owner = owner;
    entry->handler = std::move(handler);
    std::lock_guard<std::mutex> lock(mutex_);
    // Numbered under the lock, so ids rise in list order. Counting starts at 1 because id 0 marks
    // an invalid token.
    entry->id = nextId_++;
    entries_.push_back(entry);
    return Token(entry->id);
}

NotificationCenter::Token NotificationCenter::addObserver(const QString& name, const void* object,
                                                          const void* owner, Handler handler) {
    return addObserver(name, notificationObject(object), owner, std::move(handler));
}

void NotificationCenter::removeObserver(const Token& token) {
    if (!token.isValid()) return;
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = std::find_if(entries_.begin(), entries_.end(),
                           [&](const std::shared_ptr<Entry>& e) { return e->id == token.id_; });
    if (it == entries_.end()) return;
    (*it)->active = false;
    entries_.erase(it);
}

void NotificationCenter::removeObserversOf(const void* owner, const QString& name) {
    if (!owner) return;
    std::lock_guard<std::mutex> lock(mutex_);
    auto gone = std::remove_if(entries_.begin(), entries_.end(), [&](const std::shared_ptr<Entry>& e) {
        if (e->owner != owner || (!name.isEmpty() && e->name != name)) return false;
        // Flagged inside the predicate, since the elements past the new end are in an unspecified
        // state once remove_if returns.
        e->active = false;
        return true;
    });
    entries_.erase(gone, entries_.end());
}

// Both filters must pass. An entry for name A without an object gets A posted with whatever
// object; one for A and the string "1" does not get A posted with the number 1.
std::vector<std::shared_ptr<NotificationCenter::Entry>> NotificationCenter::matching(
    const Notification& notification) const {
    std::vector<std::shared_ptr<Entry>> found;
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& e : entries_) {
        if (!e->name.isEmpty() && e->name != notification.name) continue;
        if (e->object.isValid() && !sameObject(e->object, notification.object)) continue;
        found.push_back(e);
    }
    return found;
}

void NotificationCenter::post(const Notification& notification) {
    // Deliver to the observers registered when the post began; the snapshot keeps each entry (and
    // its handler) alive while it runs even if the handler removes it.
    for (const auto& entry : matching(notification)) {
        // Checked just before the call: if the first handler removes the second observer, its
        // entry is still in the snapshot but is skipped.
        if (entry->active.load()) entry->handler(notification);
    }
}

void NotificationCenter::post(const QString& name, const QVariant& object, const QVariantMap& userInfo) {
    post(Notification{name, object, userInfo});
}

void NotificationCenter::post(const QString& name, const void* object, const QVariantMap& userInfo) {
    post(Notification{name, notificationObject(object), userInfo});
}

size_t NotificationCenter::observerCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return entries_.size();
}

}  // namespace platform
