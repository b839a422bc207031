#pragma once
// The 3D teeth of the view: the tooth arch record (MX3DTeeth) and the single teeth. Made on the spot
// on the view: SRViewMXTooth(view); the tooth arch is kept in the view's MXTeethViewState.
//
// Single 3D teeth cannot be placed yet: there are no tooth actors, so getAllToothPropsDictionary
// always answers none.
//
// Main thread only.
#include <QVariantMap>

#include <QVariantList>

#include <array>
#include <memory>
#include <optional>

class SRView;

namespace mx {

class MX3DTeeth;

class SRViewMXTooth {
public:
    explicit SRViewMXTooth(SRView* view);

    // The properties of every single tooth actor under "<actor index>-<tooth number>"; none when
    // there are no tooth actors (always, for now).
    std::optional<QVariantMap> getAllToothPropsDictionary() const;
    // The tooth arch (shared with the caller), null when none.
    std::shared_ptr<MX3DTeeth> get3DTeeth() const;
    // Replaces the tooth arch (null removes it); draws nothing by itself.
    void set3DTeeth(std::shared_ptr<MX3DTeeth> teeth);
    // Deletes all single teeth (none exist yet) and, with a dictionary that names teeth, would add
    // them again: not available yet (logged).
    void restoreAllToothWithPropsDictionary(const std::optional<QVariantMap>& props);
    // The tooth window: not available yet (logged).
    void openAddToothWindowController();
    // The wax-up built from the 3D teeth and the temporary crown window: not available yet (logged).
    void buildWaxUpFrom3DTooth();
    void loadTemporaryCrownWC();

    // ---- Tool modes ----
    // The teeth-path tool (106) starts: the host tool is remembered, the working jaw's teeth fade.
    void startAddingArchPoints();
    // The teeth-path tool ends: every tooth opaque again, the previous host tool back.
    void stopAddingArchPoints();

    // ---- Scale and deletion ----
    // The scale (x, y, z) given to every new tooth (1.1 on each axis at first).
    std::array<double, 3> getToothScale() const;
    void setToothScale(const std::array<double, 3>& scale);
    // Deletes every tooth (single and arch) with its extraction mark; with `registerUndo` a
    // "Tooth Change" snapshot first.
    void deleteAllToothActorsAndRegisterUndo(bool registerUndo);

    // ---- The arch of teeth along the tooth-arch curve (TeethArch.cpp) ----
    // Rebuilds the tooth-arch curve from the teeth-path points (platform::Point3D values) and lays
    // out the arch's teeth along it; with `registerUndo` a "3D Tooth Arch Change" snapshot first.
    void buildTeethCurvedPathWithPoints(const QVariantList& points, bool registerUndo);
    // Lays out `numberOfTeeth` teeth of one jaw along the arch record's 15-node curve.
    void addTeeth(int numberOfTeeth, bool maxillary);

private:
    SRView* view_;
};

}  // namespace mx
