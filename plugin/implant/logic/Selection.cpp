#include "plugin/implant/logic/Selection.h"

#include <utility>
#include <vector>

#include "platform/QtLog.h"

namespace mx::implant {

Selection::Observation& Selection::Observation::operator=(Observation&& other) noexcept {
    if (this != &other) {
        stop();
        id_ = other.id_;
        other.id_ = 0;
    }
    return *this;
}

void Selection::Observation::stop() {
    if (id_ != 0) Selection::shared().remove(id_);
    id_ = 0;
}

Selection& Selection::shared() {
    // Never destroyed: a panel that the plug-in keeps until the process ends stops observing from its
    // destructor, which may run after the static objects have gone.
    static Selection* selection = new Selection;
    return *selection;
}

void Selection::select(const QString& key) {
    key_ = key;
    notify(Change::Selected);
}

void Selection::recordsChanged() { notify(Change::RecordsChanged); }

void Selection::chooseRow(qint64 row, const RunSelection& run) {
    if (run.setIndex) run.setIndex(row);
}

QString Selection::choose(const QStringList& keys, const QString& key, const RunSelection& run) {
    const qsizetype index = keys.indexOf(key);
    if (index >= 0 && run.setIndex) run.setIndex(index);
    const QString chosen = index >= 0 ? key : QString();
    if (index < 0) platform::logError(QStringLiteral("setSelectedFtspKey : invalid Key"));
    if (run.setKey) run.setKey(chosen);
    return chosen;
}

Selection::Observation Selection::observe(Observer observer) {
    if (!observer) return Observation();
    const int id = nextId_++;
    observers_.emplace(id, std::move(observer));
    return Observation(id);
}

void Selection::notify(Change change) {
    // The observers of the moment: one added while this runs hears the next announcement; one
    // removed is not called any more. The key is copied: an observer may select another.
    const QString key = key_;
    std::vector<int> ids;
    ids.reserve(observers_.size());
    for (const auto& entry : observers_) ids.push_back(entry.first);
    for (int id : ids) {
        auto it = observers_.find(id);
        if (it == observers_.end()) continue;
        const Observer observer = it->second;  // it may remove itself while it runs
        observer(change, key);
    }
}

}  // namespace mx::implant
