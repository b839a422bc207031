/*
 * Collects change announcements in a list and posts each as one notification from the main queue.
 * The first announcement of a name and object adds an entry and queues its delivery; later ones
 * only change that entry. Delivery, queued or forced, removes the entry before posting it. The
 * list has no lock, so everything here must run on the main thread.
 */
#include "platform/Announcements.h"

#include <QVariantMap>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/Dispatch.h"

namespace platform {

namespace {

struct Pending {
    uint64_t id = 0;
    QString name;
    const void* object = nullptr;
    Announcements::Kinds kinds = 0;
    QVariant detail;
};

// Waiting announcements, in the order of their first announcement (main thread only).
std::vector<Pending>& pending() {
    static std::vector<Pending> list;
    return list;
}

// Ids are not reused, so a queued delivery cannot hit a later entry of the same name and object.
uint64_t nextId = 1;

void post(Pending entry) {
    QVariantMap info;
    info.insert(QStringLiteral("kinds"), entry.kinds);
    // Left out when there is none; observers then receive an invalid QVariant.
    if (entry.detail.isValid()) info.insert(QStringLiteral("detail"), entry.detail);
    auto& center = NotificationCenter::defaultCenter();
    if (entry.object)
        center.post(entry.name, entry.object, info);
    else
        center.post(entry.name, QVariant(), info);
}

// Delivers the waiting announcement `id`, if it still waits (deliverPending may have taken it).
void deliver(uint64_t id) {
    auto& list = pending();
    const auto it = std::find_if(list.begin(), list.end(), [id](const Pending& p) { return p.id == id; });
    if (it == list.end()) return;
    // Taken out of the list before posting: an observer may announce again, which can reallocate
    // the list and must start a new entry.
    Pending entry = std::move(*it);
    list.erase(it);
    post(std::move(entry));
}

}  // namespace

void Announcements::announce(const QString& name, const void* object, Kinds kinds, const QVariant& detail) {
    auto& list = pending();
    const auto it = std::find_if(list.begin(), list.end(), [&](const Pending& p) { return p.object == object && p.name == name; });
    if (it != list.end()) {
        // Kinds 1 and then 4 arrive as 5. The entry keeps its place in the order.
        it->kinds |= kinds;
        if (detail.isValid()) it->detail = detail;
        return;
    }
    const uint64_t id = nextId++;
    list.push_back(Pending{id, name, object, kinds, detail});
    // Carries only the id, so the delivery sees whatever joined the entry meanwhile.
    Dispatch::mainAsync([id] { deliver(id); });
}

NotificationCenter::Token Announcements::observe(const QString& name, const void* object, const void* owner, Observer observer) {
    // Without an observer nothing is registered and the token is empty.
    if (!observer) return {};
    auto handler = [observer = std::move(observer)](const Notification& n) {
        observer(Kinds(n.userInfo.value(QStringLiteral("kinds")).toUInt()), n.userInfo.value(QStringLiteral("detail")));
    };
    auto& center = NotificationCenter::defaultCenter();
    return object ? center.addObserver(name, object, owner, std::move(handler)) : center.addObserver(name, QVariant(), owner, std::move(handler));
}

// Already false while the announcement's own observers run, unless one of them announced it again.
bool Announcements::isPending(const QString& name, const void* object) {
    const auto& list = pending();
    return std::any_of(list.begin(), list.end(), [&](const Pending& p) { return p.object == object && p.name == name; });
}

// Joined announcements count as one. The deliveries still queued for these entries later find no
// matching id and do nothing. The loop ends only when observers stop announcing.
int Announcements::deliverPending() {
    int delivered = 0;
    // An observer may announce again: those join the list and are delivered in this loop too.
    while (!pending().empty()) {
        Pending entry = std::move(pending().front());
        pending().erase(pending().begin());
        post(std::move(entry));
        ++delivered;
    }
    return delivered;
}

}  // namespace platform
