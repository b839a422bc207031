#pragma once
// The 3D teeth of the view: the tooth arch record (MX3DTeeth), the scale of new teeth and the life
// of the view's teeth. Made on the spot on the view: SRViewMXTooth(view); the tooth arch, the
// selection and the tool modes are kept in the view's MXTeethViewState, the tooth actors in its
// registry (teeth::ActorSet).
//
// Beside it, each role in its own class of the namespace teeth: single teeth placed, reshaped and
// marked for extraction (teeth::Placement), deleted (teeth::Deletion), selected and coloured
// (teeth::Selection), scaled (teeth::Scale); the tool modes (teeth::ToolModes); the view's side of
// the tooth window (teeth::ToothWindow); the single teeth's properties and the "Tooth Change"
// snapshots (teeth::ToothChanges); the crowns swapped for pontics in the guide build
// (teeth::Pontics); the arch of teeth (teeth::Arch), the gum bar (teeth::Gum), the custom
// positions of dragged arch teeth (teeth::CustomPositions), the temporary crown (teeth::Crown),
// the wax-up and crown builds (teeth::WaxUpBuild), the extraction (teeth::Extraction).
//
// Main thread only.
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <QVariantList>

#include "plugin/view3d/MXSRViewActors.h"

#include <array>
#include <memory>
#include <optional>

class SRView;
class vtkActor;
class vtkPolyData;
class vtkProp;

namespace mx {

class MX3DTeeth;

// Tooth colours (0 to 255): a tooth just added or the selection after unselectAllTeeth, the
// selection after selectAllTeeth, every other tooth.
inline constexpr double kToothPaleColor[3] = {249, 255, 194};
inline constexpr double kToothSelectedColor[3] = {253, 243, 104};
inline constexpr double kToothOtherColor[3] = {255, 255, 255};
// The gum bar's key in the view's actor dictionary and its colour (0 to 255).
inline constexpr char kArchGumActorKey[] = "MXArchGumActor";
inline constexpr double kGumColor[3] = {240, 168, 204};

class SRViewMXTooth {
public:
    explicit SRViewMXTooth(SRView* view);

    // ---- Life of the view's teeth ----
    // The registry's tooth lists, no selection, add mode off, a new arch record.
    void load3DTooth();
    // Forgets the selection and releases the arch record.
    void closeAndRelease3DTooth();

    // ---- The tooth arch record ----
    // The tooth arch (shared with the caller), null when none.
    std::shared_ptr<MX3DTeeth> get3DTeeth() const;
    // Replaces the tooth arch (null removes it); draws nothing by itself.
    void set3DTeeth(std::shared_ptr<MX3DTeeth> teeth);

    // ---- The scale of new teeth ----
    // The scale (x, y, z) given to every new tooth (1.1 on each axis at first).
    std::array<double, 3> getToothScale() const;
    void setToothScale(const std::array<double, 3>& scale);

private:
    SRView* view_;
};

}  // namespace mx
