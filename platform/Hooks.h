#pragma once
// Method hooks: host methods offer interception points through which other code runs blocks
// before, after or instead of the method, for every instance of the class or for one object.
//
// Offering a hook point is a one-line change in the host method: its body calls hookPoint with
// the class name, the selector, the method's signature, `this`, the original implementation (a
// member function pointer or any callable taking the arguments) and the arguments:
//
//     void CPRController::setToolIndex(int index) {
//         platform::hookPoint<"CPRController", "setToolIndex:", void(int)>(this, &CPRController::setToolIndexImpl, index);
//     }
//
// The hook point is declared when the library that contains it is loaded, so hooks can be
// installed before the method first runs. With no hook installed the call costs one atomic load.
//
// Installing names the same class, selector and signature, and the class of the hooked objects:
//
//     HookToken t = Hooks::after<CPRController, void(int)>("CPRController", "setToolIndex:",
//                       [](CPRController* self, const int& index) { ... });          // every instance
//     HookToken u = Hooks::before<void(int)>(controller, "CPRController", "setToolIndex:",
//                       [](CPRController* self, int& index) { index = 5; });         // this object only
//
// Installation is type-checked: a selector without a hook point, or a class or signature that
// differs from the hook point's, installs nothing and answers an empty token. Every installed
// hook answers a token whose remove() takes it out again.
//
// Blocks (Args are the signature's parameters as stored: plain values, or references for
// non-const lvalue-reference parameters):
// - before:  void(Self*, Args&...)  - may replace arguments; the method then runs with them.
// - instead: R(Self*, Args&...)     - runs in place of the original; its result is the method's.
// - after:   void(Self*, const Args&...) - sees the arguments the method ran with.
// Order at a call: before-hooks (class-wide ones, then this object's, each in installation
// order), then the newest instead-hook of this object, else the newest class-wide one, else the
// original, then the after-hooks in the same order as the before-hooks. Blocks run on the thread
// that calls the method; they may install and remove hooks, which take effect at the next call
// (a hook removed during a call does not run afterwards in that call).
//
// An instance hook on a QObject stops acting when the object is destroyed. For other classes,
// remove instance hooks before the object goes away.
#include <QObject>
#include <QPointer>
#include <QtGlobal>
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

namespace platform {

// The facility's position codes: 0 after, 1 instead, 2 before.
enum class HookPosition : int { After = 0, Instead = 1, Before = 2 };

class HookToken {
public:
    HookToken() = default;
    explicit operator bool() const { return id_ != 0; }
    quint64 id() const { return id_; }
    // Takes the hook out; false when it was already removed (or the token is empty).
    bool remove() const;
    bool isInstalled() const;

private:
    friend class Hooks;
    explicit HookToken(quint64 id) : id_(id) {}
    quint64 id_ = 0;
};

// A string literal usable as a template argument (the class and selector of a hook point).
template <std::size_t N>
struct HookName {
    char text[N];
    constexpr HookName(const char (&s)[N]) { std::copy_n(s, N, text); }  // NOLINT: implicit on purpose
};

namespace detail {

struct HookSite {
    std::string className;
    std::string selector;
    std::type_index self;
    std::type_index signature;
    std::atomic<int> installed{0};
    HookSite(std::string c, std::string s, std::type_index self_, std::type_index sig)
        : className(std::move(c)), selector(std::move(s)), self(self_), signature(sig) {}
};

struct HookEntry {
    quint64 id = 0;
    HookPosition position = HookPosition::After;
    const void* instance = nullptr;  // nullptr: every instance
    bool guarded = false;            // the instance is a QObject watched by `guard`
    QPointer<const QObject> guard;
    std::shared_ptr<void> block;     // a std::function of the block type for the site's types
    std::atomic<bool> active{true};
};

using HookList = std::vector<std::shared_ptr<HookEntry>>;

// Declares a hook point (at library load); the same site for the same names and types.
HookSite* declareSite(const char* className, const char* selector, std::type_index self, std::type_index signature,
                      const char* signatureName);
// The active hooks that apply to `self` at a site: class-wide ones first, each group in
// installation order.
HookList hooksFor(HookSite* site, const void* self);
quint64 install(const char* className, const char* selector, std::type_index self, std::type_index signature,
                HookPosition position, const void* instance, const QObject* guard, std::shared_ptr<void> block);

template <class A>
using StoredArg = std::conditional_t<std::is_lvalue_reference_v<A> && !std::is_const_v<std::remove_reference_t<A>>, A,
                                     std::decay_t<A>>;

template <class Self, class Sig>
struct Blocks;
template <class Self, class R, class... A>
struct Blocks<Self, R(A...)> {
    using Before = std::function<void(Self*, StoredArg<A>&...)>;
    using Instead = std::function<R(Self*, StoredArg<A>&...)>;
    using After = std::function<void(Self*, const StoredArg<A>&...)>;
};

template <HookName C, HookName S, class Self, class Sig>
struct SiteOf {
    static inline HookSite* const site = declareSite(C.text, S.text, typeid(Self), typeid(Sig), typeid(Sig).name());
};

template <class Original, class Self, class... V>
decltype(auto) callOriginal(Original& original, Self* self, V&... values) {
    if constexpr (std::is_member_function_pointer_v<std::decay_t<Original>>)
        return std::invoke(original, self, values...);
    else
        return std::invoke(original, values...);
}

template <class Sig>
struct HookCall;
template <class R, class... A>
struct HookCall<R(A...)> {
    template <HookName C, HookName S, class Self, class Original, class... CallArgs>
    static R run(Self* self, Original& original, CallArgs&&... args) {
        static_assert(sizeof...(CallArgs) == sizeof...(A), "hookPoint: the arguments do not match the signature");
        using Plain = std::remove_cv_t<Self>;
        using Types = Blocks<Plain, R(A...)>;
        HookSite* site = SiteOf<C, S, Plain, R(A...)>::site;
        if (site->installed.load(std::memory_order_acquire) == 0) {
            if constexpr (std::is_member_function_pointer_v<std::decay_t<Original>>)
                return std::invoke(original, self, std::forward<CallArgs>(args)...);
            else
                return std::invoke(original, std::forward<CallArgs>(args)...);
        }
        std::tuple<StoredArg<A>...> values(std::forward<CallArgs>(args)...);
        Plain* target = const_cast<Plain*>(self);
        const HookList hooks = hooksFor(site, self);
        for (const auto& h : hooks)
            if (h->position == HookPosition::Before && h->active.load())
                std::apply([&](auto&... v) { (*static_cast<typename Types::Before*>(h->block.get()))(target, v...); },
                           values);
        std::shared_ptr<HookEntry> instead;
        for (const auto& h : hooks)  // instance hooks come last, so the newest instance one wins
            if (h->position == HookPosition::Instead && h->active.load()) instead = h;
        const auto runAfter = [&] {
            for (const auto& h : hooks)
                if (h->position == HookPosition::After && h->active.load())
                    std::apply([&](auto&... v) { (*static_cast<typename Types::After*>(h->block.get()))(target, v...); },
                               values);
        };
        if constexpr (std::is_void_v<R>) {
            if (instead)
                std::apply([&](auto&... v) { (*static_cast<typename Types::Instead*>(instead->block.get()))(target, v...); },
                           values);
            else
                std::apply([&](auto&... v) { callOriginal(original, self, v...); }, values);
            runAfter();
        } else {
            R result = instead ? std::apply(
                                     [&](auto&... v) -> R {
                                         return (*static_cast<typename Types::Instead*>(instead->block.get()))(target, v...);
                                     },
                                     values)
                               : std::apply([&](auto&... v) -> R { return callOriginal(original, self, v...); }, values);
            runAfter();
            return result;
        }
    }
};

}  // namespace detail

// The hook point of a host method (see the top of this file).
template <HookName Class, HookName Selector, class Sig, class Self, class Original, class... CallArgs>
decltype(auto) hookPoint(Self* self, Original&& original, CallArgs&&... args) {
    return detail::HookCall<Sig>::template run<Class, Selector>(self, original, std::forward<CallArgs>(args)...);
}

class Hooks {
public:
    // Class-wide hooks: every object that passes through the hook point.
    template <class Self, class Sig, class F>
    static HookToken before(const char* className, const char* selector, F&& block) {
        return make<Self, Sig, typename detail::Blocks<Self, Sig>::Before>(HookPosition::Before, className, selector,
                                                                            nullptr, std::forward<F>(block));
    }
    template <class Self, class Sig, class F>
    static HookToken instead(const char* className, const char* selector, F&& block) {
        return make<Self, Sig, typename detail::Blocks<Self, Sig>::Instead>(HookPosition::Instead, className, selector,
                                                                             nullptr, std::forward<F>(block));
    }
    template <class Self, class Sig, class F>
    static HookToken after(const char* className, const char* selector, F&& block) {
        return make<Self, Sig, typename detail::Blocks<Self, Sig>::After>(HookPosition::After, className, selector,
                                                                           nullptr, std::forward<F>(block));
    }

    // Instance hooks: only calls on `object`.
    template <class Sig, class Self, class F>
    static HookToken before(Self* object, const char* className, const char* selector, F&& block) {
        using Plain = std::remove_cv_t<Self>;
        return make<Plain, Sig, typename detail::Blocks<Plain, Sig>::Before>(HookPosition::Before, className, selector,
                                                                              object, std::forward<F>(block));
    }
    template <class Sig, class Self, class F>
    static HookToken instead(Self* object, const char* className, const char* selector, F&& block) {
        using Plain = std::remove_cv_t<Self>;
        return make<Plain, Sig, typename detail::Blocks<Plain, Sig>::Instead>(HookPosition::Instead, className,
                                                                               selector, object, std::forward<F>(block));
    }
    template <class Sig, class Self, class F>
    static HookToken after(Self* object, const char* className, const char* selector, F&& block) {
        using Plain = std::remove_cv_t<Self>;
        return make<Plain, Sig, typename detail::Blocks<Plain, Sig>::After>(HookPosition::After, className, selector,
                                                                             object, std::forward<F>(block));
    }

    // True when a loaded library declares a hook point for the class and selector.
    static bool hasHookPoint(const char* className, const char* selector);
    // Number of hooks installed (all sites).
    static int installedCount();
    // Removes every hook (the test harness does this after each test).
    static void removeAll();

private:
    friend class HookToken;
    static bool removeHook(quint64 id);
    static bool isInstalled(quint64 id);

    template <class Self, class Sig, class Block, class ObjectPtr, class F>
    static HookToken make(HookPosition position, const char* className, const char* selector, ObjectPtr object,
                          F&& block) {
        static_assert(std::is_constructible_v<Block, F>, "Hooks: the block does not fit the hook's signature");
        const void* instance = nullptr;
        const QObject* guard = nullptr;
        if constexpr (!std::is_same_v<ObjectPtr, std::nullptr_t>) {
            instance = static_cast<const void*>(object);
            if constexpr (std::is_base_of_v<QObject, Self>) guard = object;
            if (!object) return HookToken();
        }
        auto stored = std::make_shared<Block>(std::forward<F>(block));
        if (!*stored) return HookToken();
        return HookToken(detail::install(className, selector, typeid(Self), typeid(Sig), position, instance, guard,
                                         std::move(stored)));
    }
};

}  // namespace platform
