/*
 * Keeps the process-wide table behind the hook templates: the sites declared at library load, the
 * hooks installed at them, and an index from hook id to entry. A method call takes a snapshot from
 * hooksFor and runs the blocks after the lock is released, so a block can itself install or remove
 * hooks. One mutex guards the table, while an atomic counter in each site lets a call without
 * hooks skip it. A site must be declared before install, which looks it up by name and answers 0
 * when it finds none.
 */
#include "platform/Hooks.h"

#include <QtDebug>
#include <map>
#include <mutex>

namespace platform {

namespace detail {

namespace {

// Sites are held through unique_ptr, so the raw HookSite pointers in byId, entries and the SiteOf
// statics stay valid while the containers grow.
struct Registry {
    std::mutex mutex;
    std::map<std::pair<std::string, std::string>, std::unique_ptr<HookSite>> sites;
    std::vector<std::unique_ptr<HookSite>> conflicting;  // declared twice with other types; never hooked
    std::map<quint64, std::pair<HookSite*, std::shared_ptr<HookEntry>>> byId;
    std::map<HookSite*, HookList> entries;
    // Starts at 1 because id 0 stands for an empty token.
    quint64 nextId = 1;
};

// Built on first use (hook points are declared during library initialisation) and never
// destroyed, so that hook points in objects destroyed at exit still find it.
Registry& registry() {
    static Registry* r = new Registry;
    return *r;
}

// The guard turns null when its QObject is destroyed, so a new object at the same address does not
// inherit the old one's hooks.
bool appliesTo(const HookEntry& e, const void* self) {
    if (!e.active.load()) return false;
    if (!e.instance) return true;
    if (e.instance != self) return false;
    return !e.guarded || !e.guard.isNull();
}

// The caller holds r.mutex.
void eraseLocked(Registry& r, quint64 id) {
    auto it = r.byId.find(id);
    if (it == r.byId.end()) return;
    HookSite* site = it->second.first;
    std::shared_ptr<HookEntry> entry = it->second.second;
    // Calls under way still hold this entry in their snapshot; the cleared flag makes them skip
    // it.
    entry->active.store(false);
    HookList& list = r.entries[site];
    list.erase(std::remove(list.begin(), list.end(), entry), list.end());
    site->installed.fetch_sub(1, std::memory_order_release);
    r.byId.erase(it);
}

}  // namespace

HookSite* declareSite(const char* className, const char* selector, std::type_index self, std::type_index signature,
                      const char* signatureName) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto key = std::make_pair(std::string(className), std::string(selector));
    auto it = r.sites.find(key);
    if (it == r.sites.end()) {
        it = r.sites.emplace(key, std::make_unique<HookSite>(key.first, key.second, self, signature)).first;
        return it->second.get();
    }
    HookSite* site = it->second.get();
    if (site->self == self && site->signature == signature) return site;
    qWarning("Hooks: hook point %s %s declared again with another class or signature (%s); the second one is never hooked",
             className, selector, signatureName);
    // The caller still gets a usable site, but install searches `sites` alone, so this one's
    // counter stays 0 and its method runs the original.
    r.conflicting.push_back(std::make_unique<HookSite>(key.first, key.second, self, signature));
    return r.conflicting.back().get();
}

// Two passes put class-wide hooks first: installed as instance A, class-wide B, instance C, they
// come out as B, A, C for that object. HookCall::run relies on this to let the newest instance
// instead-hook win.
HookList hooksFor(HookSite* site, const void* self) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    HookList out;
    auto it = r.entries.find(site);
    if (it == r.entries.end()) return out;
    for (const auto& e : it->second)
        if (!e->instance && appliesTo(*e, self)) out.push_back(e);
    for (const auto& e : it->second)
        if (e->instance && appliesTo(*e, self)) out.push_back(e);
    return out;
}

quint64 install(const char* className, const char* selector, std::type_index self, std::type_index signature,
                HookPosition position, const void* instance, const QObject* guard, std::shared_ptr<void> block) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.sites.find(std::make_pair(std::string(className ? className : ""), std::string(selector ? selector : "")));
    if (it == r.sites.end()) {
        qWarning("Hooks: %s %s offers no hook point", className, selector);
        return 0;
    }
    HookSite* site = it->second.get();
    // The block is stored as shared_ptr<void> and cast back to the site's std::function type at
    // the call, so differing types must be refused here.
    if (site->self != self || site->signature != signature) {
        qWarning("Hooks: %s %s: the hook's class or signature differs from the hook point's", className, selector);
        return 0;
    }
    auto entry = std::make_shared<HookEntry>();
    entry->id = r.nextId++;
    entry->position = position;
    entry->instance = instance;
    entry->guarded = guard != nullptr;
    entry->guard = guard;
    entry->block = std::move(block);
    r.entries[site].push_back(entry);
    r.byId.emplace(entry->id, std::make_pair(site, entry));
    site->installed.fetch_add(1, std::memory_order_release);
    return entry->id;
}

}  // namespace detail

bool HookToken::remove() const { return Hooks::removeHook(id_); }

bool HookToken::isInstalled() const { return Hooks::isInstalled(id_); }

bool Hooks::removeHook(quint64 id) {
    if (id == 0) return false;
    auto& r = detail::registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    if (!r.byId.count(id)) return false;
    detail::eraseLocked(r, id);
    return true;
}

bool Hooks::isInstalled(quint64 id) {
    auto& r = detail::registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    return r.byId.count(id) != 0;
}

bool Hooks::hasHookPoint(const char* className, const char* selector) {
    auto& r = detail::registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    return r.sites.count(std::make_pair(std::string(className), std::string(selector))) != 0;
}

int Hooks::installedCount() {
    auto& r = detail::registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    return int(r.byId.size());
}

// Goes through eraseLocked so that the site counters return to 0 and calls under way skip the
// removed hooks.
void Hooks::removeAll() {
    auto& r = detail::registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    while (!r.byId.empty()) detail::eraseLocked(r, r.byId.begin()->first);
}

}  // namespace platform
