#pragma once
// teeth::Announcements: the kinds of change of the view's teeth, on the one way a record's editor
// announces a change (platform::Announcements). Whatever changed what the teeth are (the arch
// record's editor, teeth::Arch::editor; the single teeth, their selection and the tool modes)
// announces it here and calls no window; the tooth window (MXToothWindowController) observes the
// announcements of its view and refreshes itself. The temporary crown is one of the teeth's
// changes: the crown role (teeth::Crown) announces CrownChanged after it made the crown's options
// follow the models, after a refused build and after a build ended; the crown window (MXToothExport)
// observes that kind of its view's announcements and the tooth window passes it over.
//
// Batched and delivered from the main queue (platform::Announcements): the kinds announced before
// a delivery are or-ed into one, the last selected tooth's shape number kept, and the observers run
// once the work that announced has ended, never inside it. What follows an edit in the view (the
// arch teeth laid out anew after an edit of the arch record) is the edit's own work, done before it
// announces; an observer only shows. A modal step or a test that must see the window refreshed
// calls platform::Announcements::deliverPending (or drains the main queue).
//
// The announcement is the notification MXTeethDidChangeNotification of the process's notification
// centre, with the 3D view as its object. An observer goes with
// platform::NotificationCenter::removeObserversOf(owner).
//
// Main thread only.
#include <QString>

#include <functional>

#include "platform/Announcements.h"
#include "platform/NotificationCenter.h"

class SRView;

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

    // Announces that the teeth of `view` changed; `shapeNumber` only with ToothSelected.
    static void announce(SRView* view, TeethChange change, const QString& shapeNumber = QString());
    // Observes the announcements of `view` on behalf of `owner`.
    static platform::NotificationCenter::Token observe(SRView* view, const void* owner, Observer observer);

    // Whether `kinds` holds `change`.
    static bool holds(Kinds kinds, TeethChange change) { return (kinds & Kinds(change)) != 0; }
};

}  // namespace teeth
}  // namespace mx
