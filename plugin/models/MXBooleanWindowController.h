#pragma once
// The boolean window: a floating panel above the 3D window in which the user picks object A and
// object B (the working model, the wax-up, the antagonist, or an extra STL file of their own for
// each side, in model slots 4 and 5), the operation (union, difference, reverse difference,
// intersection), shows or hides the extra objects and the result (slot 6), starts the computation
// and exports or deletes the result. It shows the run's MXBooleanOperation and the view's model
// slots and forwards every choice, its Run and its Cancel to the boolean's named edits
// (models::Booleans), the export to models::Export; it refreshes itself when shown, on each
// MXBooleanDidChangeNotification announcement of its view (models::Booleans) and on each model put
// into a slot of its view or taken out (models::Announcements, ModelsChange::Slots), and writes
// nothing itself.
//
// The radio buttons carry their model slot or operation type as their "tag" property. The eye
// buttons show the open or the crossed eye of the two image holders: the first for object A's slot,
// the second for object B's, the third for the result; each toggles the slot it shows. The window closes on
// "PluginOffNotification" and "SRViewDidCloseNotification" and when the 3D view switches its
// mode (close()); only the user's closing (the close box) hides the boolean objects again and
// restores the opacities (booleanWindowDidClose).
//
// Main thread only.
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <memory>

class QAbstractButton;
class QPushButton;
class QRadioButton;
class SRView;

namespace mx {

class MXBooleanOperation;

class MXBooleanWindowController : public QObject {
public:
    // The window for `srView` editing `booleanOperation` (neither owned), built and hidden.
    MXBooleanWindowController(SRView* srView, MXBooleanOperation* booleanOperation);
    ~MXBooleanWindowController() override;
    MXBooleanWindowController(const MXBooleanWindowController&) = delete;
    MXBooleanWindowController& operator=(const MXBooleanWindowController&) = delete;

    QWidget* window() const { return window_.get(); }
    // Shows the window above the 3D window, refreshed.
    void showWindow();
    // Closes it without the user's follow-up (the 3D view, a notification).
    void close();
    // The user closes the window: the 3D view hides the boolean objects and restores the
    // opacities; answers true.
    bool windowShouldClose();

    // The refresh: rewrites every control from the operation and the model slots; edits nothing.
    void configure();

    // ---- Actions ----
    void object1RadioDidChange(QAbstractButton* radio);
    void object2RadioDidChange(QAbstractButton* radio);
    void booleanRadioDidChange(QAbstractButton* radio);
    void addObject1();
    void addObject2();
    void deleteObject1();
    void deleteObject2();
    void deleteObject3();
    void opacity1ButtonAction();
    void opacity2ButtonAction();
    void opacity3ButtonAction();
    void runBooleanOperation();
    void cancelBooleanOperation();
    void exportBoolean();

    // ---- Controls ----
    QRadioButton* radio1StudyModel() const { return radio1StudyModel_; }
    void setRadio1StudyModel(QRadioButton* radio) { radio1StudyModel_ = radio; }
    QRadioButton* radio1WaxUpModel() const { return radio1WaxUpModel_; }
    void setRadio1WaxUpModel(QRadioButton* radio) { radio1WaxUpModel_ = radio; }
    QRadioButton* radio1Antagonist() const { return radio1Antagonist_; }
    void setRadio1Antagonist(QRadioButton* radio) { radio1Antagonist_ = radio; }
    QRadioButton* radio1Other() const { return radio1Other_; }
    void setRadio1Other(QRadioButton* radio) { radio1Other_ = radio; }
    QRadioButton* radio2StudyModel() const { return radio2StudyModel_; }
    void setRadio2StudyModel(QRadioButton* radio) { radio2StudyModel_ = radio; }
    QRadioButton* radio2WaxUpModel() const { return radio2WaxUpModel_; }
    void setRadio2WaxUpModel(QRadioButton* radio) { radio2WaxUpModel_ = radio; }
    QRadioButton* radio2Antagonist() const { return radio2Antagonist_; }
    void setRadio2Antagonist(QRadioButton* radio) { radio2Antagonist_ = radio; }
    QRadioButton* radio2Other() const { return radio2Other_; }
    void setRadio2Other(QRadioButton* radio) { radio2Other_ = radio; }
    QRadioButton* radioUnion() const { return radioUnion_; }
    void setRadioUnion(QRadioButton* radio) { radioUnion_ = radio; }
    QRadioButton* radioDifference() const { return radioDifference_; }
    void setRadioDifference(QRadioButton* radio) { radioDifference_ = radio; }
    QRadioButton* radioDifferenceReverse() const { return radioDifferenceReverse_; }
    void setRadioDifferenceReverse(QRadioButton* radio) { radioDifferenceReverse_ = radio; }
    QRadioButton* radioIntersection() const { return radioIntersection_; }
    void setRadioIntersection(QRadioButton* radio) { radioIntersection_ = radio; }
    QPushButton* addObject1Button() const { return addObject1Button_; }
    void setAddObject1Button(QPushButton* button) { addObject1Button_ = button; }
    QPushButton* deleteObject1Button() const { return deleteObject1Button_; }
    void setDeleteObject1Button(QPushButton* button) { deleteObject1Button_ = button; }
    QPushButton* addObject2Button() const { return addObject2Button_; }
    void setAddObject2Button(QPushButton* button) { addObject2Button_ = button; }
    QPushButton* deleteObject2Button() const { return deleteObject2Button_; }
    void setDeleteObject2Button(QPushButton* button) { deleteObject2Button_ = button; }
    QPushButton* deleteButton3() const { return deleteButton3_; }
    void setDeleteButton3(QPushButton* button) { deleteButton3_ = button; }
    QPushButton* opacity1Button() const { return opacity1Button_; }
    void setOpacity1Button(QPushButton* button) { opacity1Button_ = button; }
    QPushButton* opacity2Button() const { return opacity2Button_; }
    void setOpacity2Button(QPushButton* button) { opacity2Button_ = button; }
    QPushButton* opacity3Button() const { return opacity3Button_; }
    void setOpacity3Button(QPushButton* button) { opacity3Button_ = button; }
    QPushButton* imageSourceEye() const { return imageSourceEye_; }
    void setImageSourceEye(QPushButton* button) { imageSourceEye_ = button; }
    QPushButton* imageSourceEyeSlash() const { return imageSourceEyeSlash_; }
    void setImageSourceEyeSlash(QPushButton* button) { imageSourceEyeSlash_ = button; }
    QPushButton* generateButton() const { return generateButton_; }
    void setGenerateButton(QPushButton* button) { generateButton_ = button; }
    QPushButton* cancelButton() const { return cancelButton_; }
    void setCancelButton(QPushButton* button) { cancelButton_ = button; }
    QPushButton* exportButton() const { return exportButton_; }
    void setExportButton(QPushButton* button) { exportButton_ = button; }

    // Whether the eye button shows the open eye (false: the crossed eye).
    bool showsOpenEye(const QPushButton* button) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    bool hasModel(int slot) const;
    double opacityOfSlot(int slot) const;
    void setEye(QPushButton* button, int slot);

    QPointer<SRView> srView_;
    MXBooleanOperation* booleanOp_;
    std::unique_ptr<QWidget> window_;
    QRadioButton* radio1StudyModel_ = nullptr;
    QRadioButton* radio1WaxUpModel_ = nullptr;
    QRadioButton* radio1Antagonist_ = nullptr;
    QRadioButton* radio1Other_ = nullptr;
    QRadioButton* radio2StudyModel_ = nullptr;
    QRadioButton* radio2WaxUpModel_ = nullptr;
    QRadioButton* radio2Antagonist_ = nullptr;
    QRadioButton* radio2Other_ = nullptr;
    QRadioButton* radioUnion_ = nullptr;
    QRadioButton* radioDifference_ = nullptr;
    QRadioButton* radioDifferenceReverse_ = nullptr;
    QRadioButton* radioIntersection_ = nullptr;
    QPushButton* addObject1Button_ = nullptr;
    QPushButton* deleteObject1Button_ = nullptr;
    QPushButton* addObject2Button_ = nullptr;
    QPushButton* deleteObject2Button_ = nullptr;
    QPushButton* deleteButton3_ = nullptr;
    QPushButton* opacity1Button_ = nullptr;
    QPushButton* opacity2Button_ = nullptr;
    QPushButton* opacity3Button_ = nullptr;
    QPushButton* imageSourceEye_ = nullptr;
    QPushButton* imageSourceEyeSlash_ = nullptr;
    QPushButton* generateButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    QPushButton* exportButton_ = nullptr;
};

}  // namespace mx
