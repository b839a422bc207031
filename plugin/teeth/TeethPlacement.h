#pragma once
// teeth::Placement: single 3D teeth placed at a picked point, given another shape and marked for
// extraction. A single tooth is placed with tool 101 at a picked point: its shape
// (teeth::pluginShapes(), never modified) is copied through surface normals into a mesh of its
// own, turned along the middle transverse view's curve and lifted by half its height.
// toothActors and toothActorNumbers always have the same length; toothArchActors and
// toothActorsToExtract hold only teeth of toothActors.
//
// Main thread only. Made on the spot on the view: teeth::Placement(view).
#include <QString>

class SRView;
class vtkActor;

namespace mx::teeth {

class Placement {
public:
    explicit Placement(SRView* view);

    // False, after the alert "Operation not allowed", while arch teeth exist.
    bool addToothAllowed();
    // True when every tooth is an arch tooth; else asks "Delete all teeth" and on OK deletes them
    // (with a "Tooth Change" snapshot) and answers true.
    bool addTeethArchAllowed();
    // The shape of the next tooth tool 101 places: the tooth window hands its choice (FDI number
    // and shape digit) here whenever the choice changes; the view forgets it with its tooth window.
    void setNextToothShapeNumber(const QString& shapeNumber);
    QString nextToothShapeNumber() const;
    // Tool 101's pick: with the add mode on and a next shape handed, places that shape and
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

private:
    SRView* view_;
};

}  // namespace mx::teeth
