#pragma once
// Counts the requests of a guide's preview (the guide's announcement with the kind
// guide::GuideChanges::PreviewAsked, of any 3D view) while the counter lives. count() delivers what
// waits first; requests made in one turn of the event loop join one announcement and count once.
#include <QString>
#include <QVariant>

#include "platform/Announcements.h"
#include "platform/NotificationCenter.h"
#include "plugin/guide/logic/GuideChanges.h"
#include "plugin/plan/MXDrillGuide.h"

namespace guidefx {

class PreviewRequests {
public:
    PreviewRequests() {
        platform::Announcements::observe(QString::fromLatin1(mx::MXDrillGuideRecordDidChangeNotification), nullptr, this,
                                         [this](platform::Announcements::Kinds kinds, const QVariant&) {
                                             if (kinds & mx::guide::GuideChanges::PreviewAsked) ++count_;
                                         });
    }
    ~PreviewRequests() { platform::NotificationCenter::defaultCenter().removeObserversOf(this); }
    PreviewRequests(const PreviewRequests&) = delete;
    PreviewRequests& operator=(const PreviewRequests&) = delete;

    int count() {
        platform::Announcements::deliverPending();
        return count_;
    }

private:
    int count_ = 0;
};

}  // namespace guidefx
