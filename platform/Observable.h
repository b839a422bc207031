#pragma once
// Observable properties, observed by key path.
//
// A class derives from Observable, declares its observable properties with their getters and
// brackets every change of such a property with willChange/didChange (or uses setObserved, which
// does both). Observers register a handler for a key path on an object and get a token:
//
//     class Curve : public platform::Observable {
//     public:
//         Curve() { declareProperty("position", &Curve::position); }
//         float position() const { return position_; }
//         void setPosition(float p) { setObserved("position", position_, p); }
//     private:
//         float position_ = 0;
//     };
//     class Controller : public platform::Observable {
//     public:
//         Controller() { declareProperty("curvedPath", &Controller::curvedPath); }
//         Curve* curvedPath() const { return curve_.get(); }
//         void setCurvedPath(std::unique_ptr<Curve> c) { setObserved("curvedPath", curve_, std::move(c)); }
//         ...
//     };
//     auto token = controller.observe("self.curvedPath.position", [](const platform::KeyValueChange& c) {...});
//
// - Key paths are keys joined by dots; "self" stands for the object itself and may appear anywhere.
//   A getter that returns a pointer (or smart pointer) to an Observable makes the property an
//   intermediate object of longer paths; other results are passed on as QVariant values.
// - Handlers run synchronously inside the setter, after the change, with the path's value before and
//   after it (an invalid QVariant where the path cannot be followed, for example through a null
//   intermediate object). Every set notifies, also one that stores an equal value.
// - A nested path follows its intermediate objects: when "curvedPath" is replaced, the observer is
//   told (old curve's position -> new curve's position) and from then on watches the new curve.
// - An observation ends with its token (`remove()`), with `removeObservations(owner)`, or with the
//   observed object. Intermediate objects may be destroyed once they are no longer reachable on the
//   path (a parent that replaces one notifies before the old object dies).
// - Observable objects and their observers belong to one thread (the main thread); nothing here
//   takes a lock.
// - Copying an Observable copies its declarations, not its observers.
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

namespace platform {

class Observable;

struct KeyValueChange {
    QString keyPath;    // as registered
    Observable* object; // the observed object (the start of the key path)
    QVariant oldValue;  // the value at the end of the path before the change
    QVariant newValue;  // and after it
};

namespace detail {
struct Observation;
struct ObservableCore;
}  // namespace detail

// Identifies one observation. Copies identify the same observation; removing twice is harmless.
class ObservationToken {
public:
    ObservationToken() = default;
    // Ends the observation (no-op when it already ended).
    void remove();
    // True while the observation is registered.
    bool isActive() const;

private:
    friend class Observable;
    explicit ObservationToken(std::weak_ptr<detail::Observation> observation) : observation_(std::move(observation)) {}
    std::weak_ptr<detail::Observation> observation_;
};

class Observable {
public:
    using Handler = std::function<void(const KeyValueChange&)>;

    Observable();
    Observable(const Observable& other);
    Observable& operator=(const Observable& other);
    virtual ~Observable();

    // Observes a key path on this object. `owner` (optional) groups observations for removal.
    // Observing a first key that this object does not declare is a programming error: it is logged
    // and the returned token is inactive.
    ObservationToken observe(const QString& keyPath, Handler handler, const void* owner = nullptr);
    // Removes this object's observations by `owner`; with a key path, only those of exactly that path.
    void removeObservations(const void* owner, const QString& keyPath = QString());
    // Number of observations registered on this object (diagnostics and tests).
    size_t observationCount() const;

    // The value of a declared key, or of a key path; invalid when it cannot be followed. Objects on
    // the path come back as QVariant::fromValue<platform::Observable*>.
    QVariant valueForKey(const QString& key) const;
    QVariant valueForKeyPath(const QString& keyPath) const;
    bool declaresKey(const QString& key) const;

protected:
    // Declares a property read by a const member function of the derived class.
    template <class Self, class R>
    void declareProperty(const QString& key, R (Self::*getter)() const) {
        declareGetter(key, [getter](const Observable& object) {
            return toVariant((static_cast<const Self&>(object).*getter)());
        });
    }
    // Declares a property with a getter of its own.
    void declareGetter(const QString& key, std::function<QVariant(const Observable&)> getter);

    // Bracket a change of a declared property: willChange before the field changes, didChange after.
    // Brackets may nest (a setter that changes another property).
    void willChange(const QString& key);
    void didChange(const QString& key);

    // Assigns `field` and notifies the observers of `key`.
    template <class Field, class Value>
    void setObserved(const QString& key, Field& field, Value&& value) {
        willChange(key);
        field = std::forward<Value>(value);
        didChange(key);
    }

private:
    friend struct detail::Observation;

    template <class R>
    static QVariant toVariant(const R& value) {
        using Plain = std::remove_cv_t<std::remove_reference_t<R>>;
        if constexpr (std::is_pointer_v<Plain>) {
            using Target = std::remove_cv_t<std::remove_pointer_t<Plain>>;
            static_assert(std::is_base_of_v<Observable, Target>, "pointer properties must point to Observable objects");
            return QVariant::fromValue(static_cast<Observable*>(const_cast<Target*>(value)));
        } else if constexpr (requires { value.get(); }) {
            return toVariant(value.get());  // std::unique_ptr, std::shared_ptr, QPointer-like
        } else {
            return QVariant::fromValue(value);
        }
    }
    // The intermediate object stored under `key`, or nullptr.
    Observable* objectForKey(const QString& key) const;

    std::shared_ptr<const QHash<QString, std::function<QVariant(const Observable&)>>> getters_;
    std::shared_ptr<detail::ObservableCore> core_;
};

}  // namespace platform

Q_DECLARE_METATYPE(platform::Observable*)
