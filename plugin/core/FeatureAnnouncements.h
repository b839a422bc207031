#pragma once
// mx::FeatureAnnouncements: a feature's announcements on platform::Announcements, the one way a
// record's editor tells the windows that show it. A feature names its notification, its kinds of
// change (an enum of bits) and the editors of its records once, in its own header:
//
//     inline constexpr char MXModelsDidChangeNotification[] = "MXModelsDidChangeNotification";
//     enum class ModelsChange : platform::Announcements::Kinds { Clipping = 1u << 0 };
//     class ClippingEditor;
//     using Announcements = FeatureAnnouncements<MXModelsDidChangeNotification, ModelsChange, SRView, ClippingEditor>;
//
// announce(object, kind) announces the kind for the object (batched with the other announcements of
// the same name and object, delivered from the main queue; nothing for a null object). It is
// private: only the editors named in the type (up to three) announce, so that a role that writes a
// record beside its editor does not compile. observe(object, kind, owner, refresh) runs refresh on
// each delivered announcement of the object that carries the kind; anyone observes. The
// observation goes with NotificationCenter::removeObserversOf(owner).
//
// Header only. Main thread only.
#include <QString>
#include <QVariant>

#include <functional>
#include <utility>

#include "platform/Announcements.h"
#include "platform/NotificationCenter.h"

namespace mx {

template <const char* Name, typename Kind, typename Object, typename Editor, typename Editor2 = void, typename Editor3 = void>
class FeatureAnnouncements {
public:
    static platform::NotificationCenter::Token observe(const Object* object, Kind kind, const void* owner, std::function<void()> refresh) {
        if (!object || !refresh) return {};
        const auto bit = platform::Announcements::Kinds(kind);
        return platform::Announcements::observe(QString::fromLatin1(Name), static_cast<const void*>(object), owner,
                                                [bit, refresh = std::move(refresh)](platform::Announcements::Kinds kinds, const QVariant&) {
                                                    if (kinds & bit) refresh();
                                                });
    }

private:
    // The record editors named in the type (a `void` in the list names none).
    friend Editor;
    friend Editor2;
    friend Editor3;

    static void announce(const Object* object, Kind kind) {
        if (!object) return;
        platform::Announcements::announce(QString::fromLatin1(Name), static_cast<const void*>(object), platform::Announcements::Kinds(kind));
    }
};

}  // namespace mx
