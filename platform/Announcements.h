#pragma once
// platform::Announcements — the one way a record's editor tells whoever shows the record that it
// changed. The editor (the only writer of its record: the guide's, the teeth's, the implants', the
// models') announces each change with the kinds of change its feature names (bits) and an optional
// detail (a tooth's shape number, an implant's key); the windows and actors that show the record
// observe the announcements of its object (the 3D view, the run) and read the record again. No
// editor calls a window back.
//
// Batched: an announcement is delivered from the main queue once the work that made it has ended,
// and every announcement of the same name and object made before that delivery joins it (the kinds
// or-ed together, the last non-empty detail kept). A compound edit therefore announces once, the
// record is whole when the observers read it, and no observer's refresh runs inside the edit.
// Announcements of different names or objects are delivered in the order of their first
// announcement.
//
// The delivery is the notification `name` of the process's notification centre
// (platform::NotificationCenter::defaultCenter), with the object (none for a null object), the
// kinds under "kinds" and the detail under "detail" of its user info. Observers go with
// NotificationCenter::removeObserversOf(owner) or their token.
//
// Main thread only.
#include <QString>
#include <QVariant>
#include <QtGlobal>

#include <functional>

#include "platform/NotificationCenter.h"

namespace platform {

class Announcements {
public:
    using Kinds = quint32;
    using Observer = std::function<void(Kinds kinds, const QVariant& detail)>;

    // Announces a change of `object`'s record under `name`: delivered from the main queue, joined
    // with every other announcement of the same name and object made before the delivery.
    static void announce(const QString& name, const void* object, Kinds kinds = 1, const QVariant& detail = QVariant());

    // Observes the announcements `name` of `object` (null: of every object) on behalf of `owner`.
    static NotificationCenter::Token observe(const QString& name, const void* object, const void* owner, Observer observer);

    // Whether an announcement of `name` and `object` waits for its delivery.
    static bool isPending(const QString& name, const void* object);

    // Delivers every waiting announcement now, in order; returns how many were delivered. For the
    // end of a modal step that must show its result before it returns, and for tests.
    static int deliverPending();
};

}  // namespace platform
