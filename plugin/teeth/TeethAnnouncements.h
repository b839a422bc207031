#pragma once
// teeth::Announcements: the view's teeth announce their changes; whoever shows them observes and
// refreshes itself. A role that changed what the teeth are (the tooth arch record, the single teeth
// and their selection, the tool modes) announces it here and calls no window; the tooth window
// (MXToothWindowController) observes the announcements of its view and refreshes itself.
//
// An announcement is the notification MXTeethDidChangeNotification of the process's notification
// centre (platform::NotificationCenter), with the 3D view as its object and the change (and a
// selected tooth's shape number) in its user info. Delivery is synchronous: every observer has
// refreshed itself when announce returns, so a role may go on as if it had refreshed the window
// itself. An observer goes with platform::NotificationCenter::removeObserversOf(owner).
//
// Main thread only.
#include <QString>

#include <functional>

#include "platform/NotificationCenter.h"

class SRView;

namespace mx {

// The notification of the teeth's announcements (object: the 3D view).
inline constexpr char MXTeethDidChangeNotification[] = "MXTeethDidChangeNotification";

namespace teeth {

enum class TeethChange {
    Changed,            // the teeth, their selection, the arch record or a tool mode changed
    ArchLaidOut,        // the arch's teeth were laid out anew along its curve
    ToothSelected,      // a tooth became the selected one (its shape number goes with it)
    AddToothStopped,    // the add-a-tooth mode (tool 101) ended
    ArchPointsStopped,  // the teeth-path point entry (tool 106) ended
    // The arch record's values were edited (teeth::Arch::editor): the view lays its arch teeth
    // out anew from them (teeth::Arch::observeEdits); ArchLaidOut follows only when that layout
    // lays the teeth out (not for an arch without enough points or a valid curve).
    ArchEdited,
    // The same, edited by the press that starts a slider's drag: the new layout takes the drag's
    // one undo snapshot of the arch.
    ArchEditedAtPress,
};

class Announcements {
public:
    using Observer = std::function<void(TeethChange change, const QString& shapeNumber)>;

    // Tells the observers of `view` that its teeth changed; `shapeNumber` only with ToothSelected.
    static void announce(SRView* view, TeethChange change, const QString& shapeNumber = QString());
    // Observes the announcements of `view` on behalf of `owner`.
    static platform::NotificationCenter::Token observe(SRView* view, const void* owner, Observer observer);
};

}  // namespace teeth
}  // namespace mx
