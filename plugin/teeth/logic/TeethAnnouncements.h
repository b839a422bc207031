#pragma once
// teeth::Announcements: the kinds of change of a view's teeth, on the one way a record's editor
// announces a change (platform::Announcements). The teeth's editor (teeth::RecordEditor), the one
// writer of the arch record, is the only one that announces: its named edits of the arch announce
// Changed once the record changed (and the view's arch teeth followed it), and its announcing edits
// of the view's teeth name the change the view's roles made (teeth added, deleted, restored or
// scaled, a tooth selected, the add-a-tooth mode or the teeth-path point entry ended, the arch laid
// out anew, the temporary crown's options). No role announces by itself and none calls a window;
// the tooth window (MXToothWindowController) observes the announcements of its view and shows
// them. The temporary crown's window (MXToothExport) observes CrownChanged and the tooth window
// passes it over.
//
// Batched and delivered from the main queue (platform::Announcements): the kinds announced before
// a delivery are or-ed into one, the last selected tooth's shape number kept, and the observers run
// once the work that announced has ended, never inside it: one user action is one delivery. What
// follows an edit in the view (the arch teeth laid out anew after an edit of the arch record) is the
// edit's own work, done before it announces; an observer only shows. A modal step or a test that
// must see the window refreshed calls platform::Announcements::deliverPending (or drains the main
// queue).
//
// The announcement is the notification MXTeethDidChangeNotification of the process's notification
// centre, with the 3D view (an SRView*, taken here as an address only: this folder knows no view)
// as its object. An observer goes with platform::NotificationCenter::removeObserversOf(owner).
//
// Main thread only.
#include <QString>

#include <functional>

#include "platform/Announcements.h"
#include "platform/NotificationCenter.h"

namespace mx {

// The name of the teeth's announcements (object: the 3D view).
inline constexpr char MXTeethDidChangeNotification[] = "MXTeethDidChangeNotification";

namespace teeth {

// The kinds of change (bits: one delivery may carry several).
enum class TeethChange : platform::Announcements::Kinds {
    Changed = 1u << 0,            // the teeth, their selection, the arch record or a tool mode changed
    ArchLaidOut = 1u << 1,        // the arch's teeth were laid out anew along its curve
    ToothSelected = 1u << 2,      // a tooth became the selected one (its shape number goes with it)
    AddToothStopped = 1u << 3,    // the add-a-tooth mode (tool 101) ended
    ArchPointsStopped = 1u << 4,  // the teeth-path point entry (tool 106) ended
    CrownChanged = 1u << 5,       // the temporary crown's options record, the crown or its build's end
};

class Announcements {
public:
    using Kinds = platform::Announcements::Kinds;
    // `kinds`: the changes or-ed since the last delivery; `shapeNumber`: the last selected tooth's
    // shape number when `kinds` holds ToothSelected.
    using Observer = std::function<void(Kinds kinds, const QString& shapeNumber)>;

    // Observes the announcements of `view` (an SRView*) on behalf of `owner`; nothing for a null view.
    static platform::NotificationCenter::Token observe(const void* view, const void* owner, Observer observer);

    // Whether `kinds` holds `change`.
    static bool holds(Kinds kinds, TeethChange change) { return (kinds & Kinds(change)) != 0; }

private:
    // The teeth's editor announces (its edits name the change).
    friend class RecordEditor;
    // Announces that the teeth of `view` changed (`kinds`: TeethChange bits); `shapeNumber` only
    // with ToothSelected. Nothing for a null view.
    static void announce(const void* view, Kinds kinds, const QString& shapeNumber = QString());
};

}  // namespace teeth
}  // namespace mx
