#pragma once
// implant::Selection — a window's choice of the implant selected for editing (the user picks an
// implant in the implant list): it goes into the run's selection through the run's place for it
// (RunSelection) and is not announced: the window that asked shows it.
//
// The logic's selection (placing, following the section, moves along the arch, restoring a snapshot)
// and the news that the records changed are the records' announcement, which the record editor owns
// (implant::RecordEditor::select and recordsChanged); the windows that show the selection observe it.
//
// Keeps no state of its own. Main thread only.
#include <QString>
#include <QStringList>

#include <functional>

namespace mx::implant {

class Selection {
public:
    // Where a run keeps the implant selected for editing: its index among the sections that hold an
    // implant, in key order (the order of the implant list), and its key (the undo snapshots keep it).
    struct RunSelection {
        std::function<void(qint64 index)> setIndex;
        std::function<void(const QString& key)> setKey;
    };

    // The user chose the entry `row` of the implant list: the run's index becomes the row.
    static void chooseRow(qint64 row, const RunSelection& run);
    // `key` chosen among `keys` (the sections that hold an implant, in key order): a key of the list
    // becomes the run's index and key, and is returned; any other is refused: logged as
    // "setSelectedFtspKey : invalid Key", the run's key cleared, its index kept, and empty returned.
    static QString choose(const QStringList& keys, const QString& key, const RunSelection& run);
};

}  // namespace mx::implant
