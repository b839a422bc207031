#pragma once
// mx::TypeRegistry<Base> — one object of each type derived from Base, made at the first request for
// that type and kept until the registry is cleared or destroyed. The owners of a registry (the
// planning run's feature records, a 3D view's feature states, the workspace's actor parts) let each
// feature keep its own object without the owner knowing the feature: the feature names its type,
// the owner only Base.
//
// Objects are destroyed in the reverse order of their making (a later object may refer to an
// earlier one), by clear() and by the registry's destructor. Main thread only.
#include <cstddef>
#include <memory>
#include <typeinfo>
#include <typeindex>
#include <utility>
#include <vector>

namespace mx {

template <class Base>
class TypeRegistry {
public:
    TypeRegistry() = default;
    ~TypeRegistry() { clear(); }
    TypeRegistry(const TypeRegistry&) = delete;
    TypeRegistry& operator=(const TypeRegistry&) = delete;

    // The object of type T, made from `args` at the first request (later requests ignore them).
    template <class T, class... Args>
    T& get(Args&&... args) {
        if (T* existing = find<T>()) return *existing;
        std::unique_ptr<T> made = std::make_unique<T>(std::forward<Args>(args)...);
        T& object = *made;
        entries_.emplace_back(std::type_index(typeid(T)), std::move(made));
        return object;
    }
    // The object of type T when it was made; null otherwise (nothing is made).
    template <class T>
    T* find() const {
        for (const auto& [type, object] : entries_)
            if (type == std::type_index(typeid(T))) return static_cast<T*>(object.get());
        return nullptr;
    }
    // Calls `action` with every object made so far, in the order they were made, objects that an
    // action makes included.
    template <class Action>
    void forEach(Action&& action) {
        for (std::size_t i = 0; i < entries_.size(); ++i) action(*entries_[i].second);
    }
    // Destroys every object, the last made first.
    void clear() {
        while (!entries_.empty()) entries_.pop_back();
    }
    bool empty() const { return entries_.empty(); }

private:
    std::vector<std::pair<std::type_index, std::unique_ptr<Base>>> entries_;
};

}  // namespace mx
