#pragma once
// The 3D teeth of the view: the tooth arch record (MX3DTeeth) and the single teeth. Made on the spot
// on the view: SRViewMXTooth(view); the tooth arch, the selection and the tool modes are kept in
// the view's MXTeethViewState, the tooth actors in its registry (teeth::ActorSet).
//
// A single tooth is placed with tool 101 at a picked point: its shape (teeth::pluginShapes(), never
// modified) is copied through surface normals into a mesh of its own, turned along the middle
// transverse view's curve and lifted by half its height. toothActors and toothActorNumbers always
// have the same length; toothArchActors and toothActorsToExtract hold only teeth of toothActors.
// The tooth window (MXToothWindowController) is made the first time it is wanted, floats at level
// 25 and is told of the view's tooth changes. Beside it, each role in its own class
// of the namespace teeth: the arch of teeth (teeth::Arch), the gum bar (teeth::Gum), the custom
// positions of dragged arch teeth (teeth::CustomPositions), the temporary crown (teeth::Crown), the
// wax-up and crown builds (teeth::WaxUpBuild), the extraction (teeth::Extraction).
//
// Main thread only, except arrayCrownNumbers, arrayChangeCrownToPontic and
// changePonticToCrownWithActorArray (the guide build's snapshot).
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

    // The properties of every tooth actor under "<index>-<shape number>": ten numbers (position,
    // orientation in degrees, scale, then 1 for the selected tooth, or for the previously
    // selected one when none is selected). None without the tooth lists or when their lengths
    // differ; empty without teeth.
    std::optional<QVariantMap> getAllToothPropsDictionary() const;
    // The tooth arch (shared with the caller), null when none.
    std::shared_ptr<MX3DTeeth> get3DTeeth() const;
    // Replaces the tooth arch (null removes it); draws nothing by itself.
    void set3DTeeth(std::shared_ptr<MX3DTeeth> teeth);
    // Deletes every single tooth (the arch's teeth stay), then places one tooth per entry (the shape
    // number after the first "-" of the key, at the entry's pose); the flagged tooth, else the last
    // placed, is selected. An entry without value ends the loop; a tooth that cannot be placed is
    // skipped.
    void restoreAllToothWithPropsDictionary(const std::optional<QVariantMap>& props);

    // What a "Tooth Change" undo step gives back: the single teeth's properties, the scale of new
    // teeth and, while arch teeth are shown, the arch as it stands (a copy of its record with the
    // custom positions, the teeth-path points and each arch tooth's own pose, in arch order).
    struct ToothChange {
        std::optional<QVariantMap> singleTeeth;
        std::array<double, 3> toothScale{1.1, 1.1, 1.1};
        std::shared_ptr<MX3DTeeth> arch;  // null without arch teeth
        QVariantList archPoints;
        QList<QList<double>> archPoses;
    };
    ToothChange toothChangeSnapshot() const;
    // Installs a snapshot: the arch laid out again from its record and points with each tooth at
    // the pose it had (arch teeth that were not there go), the scale of new teeth, the single
    // teeth; the flagged tooth is selected.
    void restoreToothChange(const ToothChange& change);
    // The tooth window for adding a tooth: add mode off, the last tooth selected, the window shown.
    void openAddToothWindowController();
    // The view's side of the tooth window: models not draggable while it shows; at its close no
    // selection, add mode off, the panels mini-tool item off, models draggable again.
    void showToothWindow();
    void toothWindowDidClose();
    void configureToothWindowController();

    // ---- Tool modes ----
    // The teeth-path tool (106) starts: the host tool is remembered, the working jaw's teeth fade.
    void startAddingArchPoints();
    // The teeth-path tool ends: every tooth opaque again, the previous host tool back.
    void stopAddingArchPoints();
    // Add-a-tooth mode. On: the selection is remembered and cleared, the current tool remembered
    // and tool 101 made current, the tooth window shown.
    void setShouldAddTooth(bool add);
    bool shouldAddTooth() const;
    // The previous tool back and the display panel refreshed.
    void stopAddingToothPoint();

    // ---- Adding and shapes ----
    // False, after the alert "Operation not allowed", while arch teeth exist.
    bool addToothAllowed();
    // True when every tooth is an arch tooth; else asks "Delete all teeth" and on OK deletes them
    // (with a "Tooth Change" snapshot) and answers true.
    bool addTeethArchAllowed();
    // Tool 101's pick: with the add mode on and a tooth window, places the window's shape and
    // answers true; otherwise false.
    bool shouldAddToothAtPoint(const double point[3]);
    // Places one tooth of `shapeNumber` at `point` (patient mm); with `registerUndo` it is turned
    // along the transverse curve, a "Tooth Change" snapshot taken first and the add tool ended
    // after. The new actor, null when nothing was added.
    vtkActor* addToothAtPoint(const double point[3], const QString& shapeNumber, bool registerUndo = true);
    static bool isExtractorShapeNumber(const QString& shapeNumber);
    static bool isWedgeShapeNumber(const QString& shapeNumber);
    // Gives the selected tooth another shape (position, orientation and scale kept); nothing when
    // none is selected or the shape does not exist.
    void setCurrentToothActorShapeNumber(const QString& shapeNumber);
    // Marks a tooth for extraction (or clears the mark); only teeth of toothActors are marked.
    void setToothActorToExtract(vtkActor* actor, bool extract);
    bool isToothActorToExtract(vtkActor* actor) const;

    // ---- Selection ----
    vtkActor* getSelectedToothActor() const;
    // Selects a tooth (a prop that is no tooth changes nothing), with a "Tooth Change" snapshot
    // while the arch record has no curve (so that a following drag can be undone).
    void selectToothActor(vtkProp* prop);
    void selectToothActor(vtkProp* prop, bool registerUndo);
    void selectLastToothActor();
    // The selected tooth yellow, every other white.
    void selectAllTeeth();
    // The selected tooth pale, every other white.
    void unselectAllTeeth();

    // ---- Scale and deletion ----
    // The scale (x, y, z) given to every new tooth (1.1 on each axis at first).
    std::array<double, 3> getToothScale() const;
    void setToothScale(const std::array<double, 3>& scale);
    // Every tooth takes `scale` ("Tooth Change" snapshot first); a negative axis keeps each tooth's
    // own factor there.
    void setScaleToAllTeeth(const std::array<double, 3>& scale);
    void setScale(const std::array<double, 3>& scale, vtkActor* actor, bool registerUndo);
    // Deletes the selected tooth ("Tooth Change" snapshot), selects the last, add mode off.
    void deleteCurrentToothActor();
    // Removes one tooth from the renderer and every list; afterwards no tooth is selected.
    void deleteToothActor(vtkActor* actor);
    // Deletes every tooth (single and arch) with its extraction mark; with `registerUndo` a
    // "Tooth Change" snapshot first.
    void deleteAllToothActorsAndRegisterUndo(bool registerUndo);

    // ---- Crown to pontic and back (the guide build) ----
    // The shape numbers of the crowns marked for extraction, in toothActors order.
    QStringList arrayCrownNumbers() const;
    // Those crowns take their pontic mesh (their shape numbers stay); their actors, same order.
    MXActorArray arrayChangeCrownToPontic();
    // Each actor takes back the mesh of the shape number at the same index.
    void changePonticToCrownWithActorArray(const MXActorArray& actors, const QStringList& numbers);

private:
    SRView* view_;
};

}  // namespace mx
