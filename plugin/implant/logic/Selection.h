#pragma once
// implant::Selection — the implant selected for editing: the implant logic (placing, following
// the section, moves along the arch, restoring a snapshot, deleting, the number sheet's edits)
// announces here which implant it made the selected one and that the records changed; the windows
// that show the selection (the implant information panel of the run) observe it and read the
// records again. The logic thus never calls a window back. (It was the logic's calls of the panel's
// setSelectedFtspKey and configure.)
//
// A window's own choice (the user picks an implant in its list) goes into the run's selection here
// too, through the run's place for it (RunSelection); it is not announced: the window that asked
// shows it.
//
// One per process (the plug-in runs one planning at a time), made on first use and never destroyed.
// Observers hear each announcement once, in the order they began observing; an observer added or
// removed while an announcement runs takes effect from the next one. Main thread only.
#include <QString>
#include <QStringList>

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

    // Where a run keeps the implant selected for editing: its index among the sections that hold an
    // implant, in key order (the order of the implant list), and its key (the undo snapshots keep it).
    struct RunSelection {
        std::function<void(qint64 index)> setIndex;
        std::function<void(const QString& key)> setKey;
    };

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

    // ---- A window's choice, kept by the run (not announced) ----
    // The user chose the entry `row` of the implant list: the run's index becomes the row.
    static void chooseRow(qint64 row, const RunSelection& run);
    // `key` chosen among `keys` (the sections that hold an implant, in key order): a key of the list
    // becomes the run's index and key, and is returned; any other is refused: logged as
    // "setSelectedFtspKey : invalid Key", the run's key cleared, its index kept, and empty returned.
    static QString choose(const QStringList& keys, const QString& key, const RunSelection& run);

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
