#pragma once
// services::WorkspaceEvents: the table of the planning workspace's key and mouse events. The
// features register their rows (cpr and implant in their WorkspaceEventRows.cpp, the hub its own);
// the hub offers every event the host hands it to the rows of the event's type, in the order of
// their numbers (today's control flow, never the order of static initialisation). A row answers
// NotMine (the next row), Consumed (the host does not handle the event) or HandedOn (the host
// handles it; no later row runs). Main thread only.
#include <QPointF>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <optional>
#include <utility>

#include "platform/Events.h"

class CPRController;
class CPRStraightenedView;
class CPRTransverseView;
class QWidget;

namespace mx {
class CPRControllerMXAdd;
class MXPluginHub;
}

namespace mx::services {

// What a row sees of one event.
struct EventContext {
    const platform::Event& event;
    MXPluginHub& hub;
    // The workspace window's first responder, its CPR window, the middle transverse view and the
    // panoramic view (each may be null).
    QWidget* responder = nullptr;
    CPRController* controller = nullptr;
    CPRTransverseView* transverse = nullptr;
    CPRStraightenedView* panoramic = nullptr;
    // The pointer in the transverse image (image coordinates; none without a transverse view).
    QPointF transversePoint;
    // The plug-in tool in use (1000 a host tool, 1001 implant, 1002/1003 nerve points).
    int mxTool = 1000;
    // The time of the last guarded action (shared by every row and kept by the hub).
    double& lastEventTimestamp;
    // The CPR window's extension of the run (null without one).
    CPRControllerMXAdd* extensions = nullptr;

    // Repeated actions are at least 0.3 s apart.
    bool repeatGuardPasses() const;
    // A guarded action was carried out now.
    void markHandled() { lastEventTimestamp = event.timestamp(); }
};

enum class EventAnswer { NotMine, Consumed, HandedOn };

struct EventRow {
    platform::EventType type;
    int order = 0;
    QString name;
    std::function<EventAnswer(EventContext& context)> handle;
};

class WorkspaceEvents {
public:
    // Registers a row; an empty handler removes the row of its type and order. A row under a type
    // and order already taken is refused (mx::Registrations): false, the first stays.
    static bool add(EventRow row);
    // Runs the rows of the event's type in order: true (consumed) or false (handed on) from the
    // first row that answers; nullopt when no row answered.
    static std::optional<bool> dispatch(EventContext& context);
    // The names of the rows of a type, in order.
    static QStringList names(platform::EventType type);

    // Keeps the table as it is and puts it back at the end of its scope (tests that swap rows).
    class Scope {
    public:
        Scope();
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        std::map<std::pair<int, int>, EventRow> saved_;
    };
};

}  // namespace mx::services
