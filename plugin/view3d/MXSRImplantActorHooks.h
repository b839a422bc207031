#pragma once
// view3d::ImplantActorHooks: what the 3D features do when the 3D view renders or deletes the actors
// of an implant (view3d::PlanActors::renderImplantActorsFrom3DPoint, deleteImplantActorsForKey): each
// feature registers its hooks from its own sources under a step number; they run in the order of
// the numbers (never in static-initialiser order).
//
// Main thread only.
#include <QString>

#include <functional>
#include <map>
#include <utility>

class SRView;

namespace mx::view3d {

struct ImplantActorHooks {
    // Asked first: false leaves the implant's actors as they are.
    std::function<bool(SRView* view)> allowsRender;
    // After the implant line, the average axis lines and the jaw, before the outline and the body:
    // `key` its section, p0 its collar, p1 its apex (patient mm).
    std::function<void(SRView* view, const QString& key, const double p0[3], const double p1[3])> willRender;
    // At the end of the rendering, after the display panel's reload; `made` when the body was made
    // now (its first rendering).
    std::function<void(SRView* view, const QString& key, bool made)> rendered;
    // The implant's actors were removed (before the view redraws).
    std::function<void(SRView* view, const QString& key)> deleted;
};

class ImplantActors {
public:
    // Registers a feature's hooks at `step`; no hook at all removes it. Hooks under a step already
    // taken are refused (mx::Registrations): false, the first stay.
    static bool set(int step, const QString& name, ImplantActorHooks hooks);

    static bool allowsRender(SRView* view);
    static void willRender(SRView* view, const QString& key, const double p0[3], const double p1[3]);
    static void rendered(SRView* view, const QString& key, bool made);
    static void deleted(SRView* view, const QString& key);

    // Keeps the table as it is and puts it back at the end of its scope (tests that swap hooks).
    class Scope {
    public:
        Scope();
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        std::map<int, std::pair<QString, ImplantActorHooks>> saved_;
    };
};

}  // namespace mx::view3d
