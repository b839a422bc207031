/*
 * Lets handlers watch a dotted key path and reports the old and new value when an object on the
 * path announces a change. observe stores an Observation in the root object's core and puts a
 * Listener on the objects along the path. A changing object must call willChange before the change
 * and didChange after it: the first records old values, the second relinks the path below the
 * changed key and calls the handlers. Nothing here locks, so connected objects need to be used
 * from one thread at a time.
 */
#include "platform/Observable.h"

#include <algorithm>

#include "platform/QtLog.h"

namespace platform {
namespace detail {

// One registered handler for a key path, owned by the core of the object it was registered on.
// It listens on every object along the path: listener i sits on the object that holds keys[i].
struct Observation {
    std::weak_ptr<ObservableCore> root;
    QString keyPath;
    QStringList keys;  // the path without "self"
    Observable::Handler handler;
    const void* owner = nullptr;
    bool active = true;
    // Shorter than keys when the path is cut: for a.b.c with a null, only the root is linked and
    // the size is 1.
    std::vector<std::weak_ptr<ObservableCore>> linked;  // linked[i]: core of the object holding keys[i]
    std::vector<std::pair<int, QVariant>> pendingOld;   // (depth, value) captured by willChange

    Observable* rootObject() const;
    QVariant currentValue() const;
    // Listens on `object` for keys[depth] and on the objects further down the path.
    static void attach(const std::shared_ptr<Observation>& observation, int depth, Observable* object);
    // Stops listening at keys[depth] and further down.
    void detachFrom(int depth);
    void end();
};

struct Listener {
    QString key;
    std::weak_ptr<Observation> observation;
    int depth = 0;
};

// Kept on the heap apart from its Observable, so that a running didChange can hold on to it after
// the object is gone.
struct ObservableCore {
    explicit ObservableCore(Observable* o) : object(o) {}
    Observable* object;                                      // null once the object is destroyed
    std::vector<std::shared_ptr<Observation>> observations;  // registered on this object
    std::vector<Listener> listeners;                         // paths passing through this object

    // Depth is part of the match because one object can hold several keys of the same path: in
    // next.next on an object whose next is itself, detaching depth 1 must keep depth 0.
    void dropListeners(const Observation* observation, int depth) {
        listeners.erase(std::remove_if(listeners.begin(), listeners.end(),
                                       [&](const Listener& l) {
                                           auto o = l.observation.lock();
                                           return !o || !o->active || (o.get() == observation && l.depth == depth);
                                       }),
                        listeners.end());
    }
    // The live listeners for `key`, copied so that handlers may change the list while they run.
    std::vector<std::pair<std::shared_ptr<Observation>, int>> listenersFor(const QString& key) const {
        std::vector<std::pair<std::shared_ptr<Observation>, int>> found;
        for (const auto& l : listeners)
            if (l.key == key)
                if (auto o = l.observation.lock(); o && o->active) found.emplace_back(o, l.depth);
        return found;
    }
};

Observable* Observation::rootObject() const {
    auto core = root.lock();
    return core ? core->object : nullptr;
}

QVariant Observation::currentValue() const {
    Observable* object = rootObject();
    return object ? object->valueForKeyPath(keys.join('.')) : QVariant();
}

void Observation::attach(const std::shared_ptr<Observation>& observation, int depth, Observable* object) {
    const QStringList& keys = observation->keys;
    // Stops early at a null object; the path is completed later, when didChange reports the key
    // that was null.
    for (int i = depth; i < keys.size() && object; ++i) {
        auto& core = object->core_;
        core->dropListeners(nullptr, -1);  // only prunes listeners of observations that ended
        core->listeners.push_back(Listener{keys[i], observation, i});
        observation->linked.resize(size_t(i) + 1);
        observation->linked[size_t(i)] = core;
        if (i + 1 < keys.size()) object = object->objectForKey(keys[i]);
    }
}

void Observation::detachFrom(int depth) {
    for (size_t i = size_t(depth); i < linked.size(); ++i)
        if (auto core = linked[i].lock()) core->dropListeners(this, int(i));
    if (linked.size() > size_t(depth)) linked.resize(size_t(depth));
}

// Leaves the root core's observations list alone, so the destructor can loop over that list while
// calling this; the callers erase the entry themselves.
void Observation::end() {
    active = false;
    detachFrom(0);
    pendingOld.clear();
}

}  // namespace detail

using detail::Observation;
using detail::ObservableCore;

namespace {

QStringList splitKeyPath(const QString& keyPath) {
    QStringList keys;
    for (const QString& key : keyPath.split('.'))
        if (key != QLatin1String("self")) keys << key;
    return keys;
}

}  // namespace

void ObservationToken::remove() {
    auto observation = observation_.lock();
    if (!observation || !observation->active) return;
    observation->end();
    if (auto core = observation->root.lock()) {
        auto& list = core->observations;
        list.erase(std::remove(list.begin(), list.end(), observation), list.end());
    }
}

bool ObservationToken::isActive() const {
    auto observation = observation_.lock();
    return observation && observation->active;
}

Observable::Observable()
    : getters_(std::make_shared<QHash<QString, std::function<QVariant(const Observable&)>>>()),
      core_(std::make_shared<ObservableCore>(this)) {}

// The copy shares the getter table but starts with a core of its own, so observations stay with
// the original.
Observable::Observable(const Observable& other)
    : getters_(other.getters_), core_(std::make_shared<ObservableCore>(this)) {}

// Keeps this object's core and with it the observers registered here; nothing in this operator
// notifies them.
Observable& Observable::operator=(const Observable& other) {
    getters_ = other.getters_;
    return *this;
}

Observable::~Observable() {
    core_->object = nullptr;
    for (auto& observation : core_->observations) observation->end();
    core_->observations.clear();
}

// Copies the table instead of changing it in place, because copies of this object may share it;
// they do not gain the new key.
void Observable::declareGetter(const QString& key, std::function<QVariant(const Observable&)> getter) {
    auto copy = std::make_shared<QHash<QString, std::function<QVariant(const Observable&)>>>(*getters_);
    copy->insert(key, std::move(getter));
    getters_ = std::move(copy);
}

bool Observable::declaresKey(const QString& key) const { return getters_->contains(key); }

QVariant Observable::valueForKey(const QString& key) const {
    auto it = getters_->constFind(key);
    return it == getters_->constEnd() ? QVariant() : (*it)(*this);
}

// The variant must hold exactly an Observable*; a pointer stored under a derived type gives null
// and cuts the path here.
Observable* Observable::objectForKey(const QString& key) const {
    const QVariant value = valueForKey(key);
    return value.userType() == qMetaTypeId<Observable*>() ? value.value<Observable*>() : nullptr;
}

QVariant Observable::valueForKeyPath(const QString& keyPath) const {
    const QStringList keys = splitKeyPath(keyPath);
    if (keys.isEmpty()) return QVariant();
    const Observable* object = this;
    for (int i = 0; i + 1 < keys.size(); ++i) {
        object = object->objectForKey(keys[i]);
        if (!object) return QVariant();
    }
    return object->valueForKey(keys.last());
}

ObservationToken Observable::observe(const QString& keyPath, Handler handler, const void* owner) {
    const QStringList keys = splitKeyPath(keyPath);
    // Only the first key is checked, since the objects further down can be null now or be replaced
    // later.
    if (keys.isEmpty() || !declaresKey(keys.first())) {
        logError(QStringLiteral("Key path \"%1\" is not observable on this object").arg(keyPath));
        return ObservationToken();
    }
    auto observation = std::make_shared<Observation>();
    observation->root = core_;
    observation->keyPath = keyPath;
    observation->keys = keys;
    observation->handler = std::move(handler);
    observation->owner = owner;
    Observation::attach(observation, 0, this);
    core_->observations.push_back(observation);
    return ObservationToken(observation);
}

void Observable::removeObservations(const void* owner, const QString& keyPath) {
    if (!owner) return;
    auto& list = core_->observations;
    std::vector<std::shared_ptr<Observation>> removed;
    // Collected first, because erasing inside this loop would invalidate its iterators. Paths
    // compare as registered: self.b does not match b.
    for (const auto& o : list)
        if (o->owner == owner && (keyPath.isEmpty() || o->keyPath == keyPath)) removed.push_back(o);
    for (const auto& o : removed) {
        o->end();
        list.erase(std::remove(list.begin(), list.end(), o), list.end());
    }
}

size_t Observable::observationCount() const { return core_->observations.size(); }

// Records the value at the end of the path, not that of key, so it must run before the change
// takes effect.
void Observable::willChange(const QString& key) {
    for (const auto& [observation, depth] : core_->listenersFor(key))
        observation->pendingOld.emplace_back(depth, observation->currentValue());
}

// With a.b watched, replacing an a whose b is 1 by one whose b is 2 goes like this: willChange
// stored (0, 1); this call takes it back, moves the depth 1 listener to the new a, and passes 1
// and 2 to the handler. Handlers run even when both values are equal.
void Observable::didChange(const QString& key) {
    // Keep this object's core alive even if a handler destroys the object.
    std::shared_ptr<ObservableCore> core = core_;
    for (const auto& [observation, depth] : core->listenersFor(key)) {
        if (!observation->active) continue;  // removed by an earlier handler of this change
        QVariant oldValue;  // invalid when the change was not announced by willChange
        auto& pending = observation->pendingOld;
        // Searches from the back so that nested changes pair with their own willChange. With (0,
        // x) and (1, y) pending, depth 0 passes over (1, y) and takes (0, x).
        for (auto it = pending.rbegin(); it != pending.rend(); ++it) {
            if (it->first != depth) continue;
            oldValue = it->second;
            pending.erase(std::next(it).base());
            break;
        }
        if (depth + 1 < observation->keys.size()) {
            // An intermediate object changed: listen on the new one from here on.
            observation->detachFrom(depth + 1);
            // The object is null when an earlier handler destroyed it, so this reads the local
            // core and not a member.
            if (core->object) Observation::attach(observation, depth + 1, core->object->objectForKey(key));
        }
        Observable* root = observation->rootObject();
        observation->handler(KeyValueChange{observation->keyPath, root, oldValue, observation->currentValue()});
    }
}

}  // namespace platform
