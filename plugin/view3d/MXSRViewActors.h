#pragma once
// The registry of the plug-in's VTK actors in one 3D view: every planning actor the plug-in adds to
// the host's renderer is kept here, by section key (the implants and their companions), by name
// (actorDictionary) or in a list; a feature keeps its own actors in a part of the registry (part<T>).
//
// The registry holds one reference to each actor; it never creates, renders or removes an actor
// itself: whoever adds an entry has added the actor to the renderer, and whoever removes an entry
// removes the actor from the renderer first (SRViewMXAdd). One registry per workspace, made when the
// 3D window's workspace starts and released when it ends (SRViewMXAdd::mx_configure and
// mx_windowWillClose); its destruction logs "Maxillon : MXSRViewActors dealloc".
//
// Main thread only.
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <vtkActor.h>
#include <vtkSmartPointer.h>

#include "plugin/core/TypeRegistry.h"

namespace mx {

using MXActorPtr = vtkSmartPointer<vtkActor>;
using MXActorDictionary = QMap<QString, MXActorPtr>;
using MXActorArray = QList<MXActorPtr>;

// Names of actors in actorDictionary (the features name their own in their service headers).
inline constexpr char MXSRCurvedPathActor[] = "MXSRCurvedPathActor";
inline constexpr char MXSRLeftNerveActor[] = "MXSRLeftNerveActor";
inline constexpr char MXSRRightNerveActor[] = "MXSRRightNerveActor";
inline constexpr char MXSRUndercutsActor[] = "MXSRUndercutsActor";

// A feature's own actors of the workspace, kept with the registry (made at the first request,
// released with the registry).
class MXSRViewActorsPart {
public:
    virtual ~MXSRViewActorsPart() = default;
};

class MXSRViewActors {
public:
    MXSRViewActors() = default;
    ~MXSRViewActors();
    MXSRViewActors(const MXSRViewActors&) = delete;
    MXSRViewActors& operator=(const MXSRViewActors&) = delete;

    // By implant section key.
    MXActorDictionary implantActorDic;              // implant bodies
    MXActorDictionary implantTubeActorDic;          // yellow axis tubes
    MXActorDictionary tcmuTubeActorDic;             // multi-unit cylinder tubes
    MXActorDictionary lineActorDic;                 // implant axis lines
    MXActorDictionary directionLineActorDic;        // average direction lines
    MXActorDictionary anchorConnectorsActorDic;     // anchor-pin connectors
    MXActorDictionary implantOutlineActorsDic;      // implant selection outlines
    // Lists.
    MXActorArray curvedPathNodeActors;         // arch curve node spheres, in curve order
    // By name (MXSRCurvedPathActor, the nerves, the guide, models 2 to 6, ...).
    MXActorDictionary actorDictionary;

    // The feature's part of type T (a subclass of MXSRViewActorsPart), made at the first request.
    template <class T>
    T& part() {
        return parts_.get<T>();
    }

private:
    TypeRegistry<MXSRViewActorsPart> parts_;
};

}  // namespace mx
