#pragma once
// implant::Selection — the implant selected for editing: the implant logic (placing, following
// the section, moves along the arch, restoring a snapshot, deleting, the number sheet's edits)
// announces here which implant it made the selected one and that the records changed; the windows
// that show the selection (the implant information panel of the run) observe it and read the
// records again. The logic thus never calls a window back. (It was the logic's calls of the panel's
// setSelectedFtspKey and configure.)
//
// One per process (the plug-in runs one planning at a time), made on first use and never destroyed.
// Observers hear each announcement once, in the order they began observing; an observer added or
// removed while an announcement runs takes effect from the next one. Main thread only.
#include <QString>

#include <functional>
#include <map>

namespace mx::implant {

class Selection {
public:
    enum class Change {
        Selected,        // the logic made the key the selected implant
        RecordsChanged,  // the records changed (implants added, removed or edited): read them again
    };
    using Observer = std::function<void(Change change, const QString& key)>;

    // Stops observing when it goes (or at stop()); movable, not copyable.
    class Observation {
    public:
        Observation() = default;
        Observation(Observation&& other) noexcept : id_(other.id_) { other.id_ = 0; }
        Observation& operator=(Observation&& other) noexcept;
        Observation(const Observation&) = delete;
        Observation& operator=(const Observation&) = delete;
        ~Observation() { stop(); }
        void stop();
        bool active() const { return id_ != 0; }

    private:
        friend class Selection;
        explicit Observation(int id) : id_(id) {}
        int id_ = 0;
    };

    static Selection& shared();

    // The key last announced as selected (empty before any).
    QString key() const { return key_; }
    // Makes `key` the selected implant and tells the observers (Change::Selected).
    void select(const QString& key);
    // Tells the observers that the records changed (Change::RecordsChanged, with the selected key).
    void recordsChanged();

    [[nodiscard]] Observation observe(Observer observer);
    int observerCount() const { return int(observers_.size()); }

private:
    Selection() = default;
    void notify(Change change);
    void remove(int id) { observers_.erase(id); }

    QString key_;
    std::map<int, Observer> observers_;
    int nextId_ = 1;
};

}  // namespace mx::implant
