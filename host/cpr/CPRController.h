#pragma once
// The curved-reformation window: three orthogonal MPR views, the panoramic (straightened) view of
// the curve and three transverse sections across it, computed from the series with CPRGenerator.
//
// Layout (split views, see SplitView.h):
//   verticalSplit (side by side): horizontalSplit1 | horizontalSplit2
//   horizontalSplit1 (stacked):   mprView2 (axial, the curve is drawn here), cprView (panoramic)
//   horizontalSplit2 (stacked):   mprView1 (coronal), mprView3 (sagittal), the transverse cluster
// Below the views: the tools matrix `toolsMatrix` and the region pop-up `popupRoi`; above them the
// toolbar `toolbar`, whose items come from the plug-ins first (PluginFilter::
// toolbarItemForItemIdentifier with this controller as viewer) and from the host otherwise.
//
// The curve: `curvedPath` is the window's curve (replaceable with setCurvedPath). The MPR views edit
// it directly with the curve tool; the panoramic and transverse views hold copies. After an edit
// (CPRViewDidEditCurvedPath) the controller takes over the curve of the view that was edited (the
// panoramic view's, with its section position, when that view is the argument), gives every view a
// copy and recomputes the panoramic image, the three sections and the side MPR images.
// CPRViewDidUpdateCurvedPath (during a drag) does the same. A change of the window curve's section
// position recomputes the sections.
//
// Images: the panoramic image is W x H pixels, W = ceil(L / sp) for a curve of length L (at least
// 1), H covering the volume's z extent, sp the volume's smallest spacing, with the clipping-range
// thickness and mode as slab. A transverse section is computed at twice its view's pixel density
// while the view is shown (kSectionPixelsPerViewPixel image pixels per view pixel each way, for a
// view of at least kMinimumSectionViewPixels each way): square pixels, transverseSectionSize() mm across the view's
// width. At the transverse views' default scale 0.5 (view pixels per image pixel) the section thus
// fills its view, sharp on a screen of device pixel ratio 2 and when enlarged, whatever the series'
// spacing; it is computed again when the view is resized or shown. A view that is hidden or too
// small gets a square section of transverseSectionSize() mm in pixels of sp. The top and bottom
// sections lie transverseSectionSpacing mm before and after the middle one.
//
// MPR planes: the three MPR views show planes of patient space through the MPR centre: the axial
// view the plane z = centre.z, the coronal view y = centre.y, the sagittal view x = centre.x. The
// window opened from a 2D viewer (ViewerController::openCPRViewer) starts with the centre on the
// slice that viewer shows. The user moves each plane along its normal (+z, +y, +x) with the wheel
// and the keys of its view, or by dragging its line in the other two views (CPRMPRDCMView.h);
// it stays within the volume's extent along that normal, and one slice is the volume's spacing
// along it. Whenever the current section's curve point changes (a curve edit, a new section
// position), the coronal and sagittal planes move through it. A curve given to the window
// (setCurvedPath: restored, loaded or taken over from an earlier window) moves the centre to the
// curve: the mean height of its nodes, and the section's point in x and y.
//
// Moving along the curve: the user moves the three sections along the curve in the panoramic view
// and in the transverse views (CPRStraightenedView.h, CPRTransverseView.h), through
// moveTransverseSectionTo and stepTransverseSection, which set the section position of the
// window's curve, exactly as a caller that sets it itself: the observers of
// "self.curvedPath.transverseSectionPosition" follow every such move.
//
// Observable key paths (synchronous, inside the setters): "curvedPath" (so
// "self.curvedPath.transverseSectionPosition" follows a replaced curve), "straightenedCPRAngle",
// "clippingRangeMode", "clippingRangeThickness", "curvedPathCreationMode"; "self" may prefix them.
//
// Hook points: "CPRController" "setToolIndex:" (void(int)) and "windowShouldClose:"
// (bool(QObject*)); the views add theirs (CPRMPRDCMView.h and the DCMView hook points).
//
// Plug-in subclasses of the MPR views and of the cluster view: pass factories to the constructor or
// set defaults with setDefaultViewFactories.
//
// Main thread only.
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "host/imaging/CPRGenerator.h"
#include "host/imaging/DCMPix.h"
#include "host/view2d/DCMView.h"  // QPointer<DCMView> needs the complete type
#include "host/widgets/Toolbar.h"
#include "platform/Observable.h"

class ButtonMatrix;
class CPRClusterView;
class CPRCurvedPath;
class CPRMPRDCMView;
class CPRStraightenedView;
class CPRTransverseView;
class CPRView;
class QComboBox;
class QMainWindow;
class SplitView;
class Viewer2D;

class CPRController : public QObject, public platform::Observable, public ToolbarDelegate {
    Q_OBJECT

public:
    struct ViewFactories {
        std::function<CPRMPRDCMView*()> mprView;     // default: CPRMPRDCMView
        std::function<CPRClusterView*()> clusterView;  // default: CPRClusterView
    };
    // Factories used by controllers made without their own.
    static void setDefaultViewFactories(ViewFactories factories);

    // The window on the slices (sampled as one volume); `viewer` is the 2D viewer the window was
    // opened from (may be null). The window is built, not shown.
    CPRController(std::shared_ptr<DCMPixList> pixList, std::shared_ptr<PixelData> volumeData,
                  Viewer2D* viewer = nullptr, ViewFactories factories = {});
    ~CPRController() override;

    QMainWindow* window() const;
    void showWindow();
    Viewer2D* viewer() const { return viewer_; }

    // ---- Views (owned by the window) ----
    CPRMPRDCMView* mprView1 = nullptr;
    CPRMPRDCMView* mprView2 = nullptr;
    CPRMPRDCMView* mprView3 = nullptr;
    CPRView* cprView = nullptr;
    CPRTransverseView* topTransverseView = nullptr;
    CPRTransverseView* middleTransverseView = nullptr;
    CPRTransverseView* bottomTransverseView = nullptr;
    CPRClusterView* clusterView = nullptr;
    SplitView* verticalSplit = nullptr;
    SplitView* horizontalSplit1 = nullptr;
    SplitView* horizontalSplit2 = nullptr;
    ButtonMatrix* toolsMatrix = nullptr;
    QComboBox* popupRoi = nullptr;
    Toolbar* toolbar = nullptr;
    std::shared_ptr<DCMPixList> pixList;
    std::shared_ptr<PixelData> cprVolumeData;
    bool lowLOD = false;

    // ---- Tools ----
    // Tool of every view; hook point "setToolIndex:". Selects the matrix cell (or the region pop-up
    // item) of the tool and ends the curve creation mode for any tool but the curve tool.
    void setToolIndex(int index);
    int toolIndex() const { return toolIndex_; }
    // The region tool of the pop-up (selects its item) and the window's tool.
    void setROIToolTag(int tag);
    // Tags of the tools matrix cells and of the region pop-up items.
    static const std::vector<int>& toolTags();
    static const std::vector<int>& roiToolTags();

    // ---- Curve ----
    CPRCurvedPath* curvedPath() const { return curvedPath_.get(); }
    // Replaces the window's curve (a copy of `path`; observers of "self.curvedPath..." move to it).
    void setCurvedPath(const CPRCurvedPath& path);
    bool curvedPathCreationMode() const { return curvedPathCreationMode_; }
    void setCurvedPathCreationMode(bool mode);
    void CPRViewWillEditCurvedPath(QObject* view);
    void CPRViewDidUpdateCurvedPath(QObject* view);
    void CPRViewDidEditCurvedPath(QObject* view);
    // ---- Section position (see "Moving along the curve" at the top of this file) ----
    // Puts the sections at relative position `position` along the curve, kept within 0..1: the
    // window's curve takes it (its observers are told inside, the views follow). Nothing happens
    // without a curve of two nodes or for a position that is not a number.
    void moveTransverseSectionTo(double position);
    // Moves the sections by `steps` steps of kTransverseSectionStep (negative: towards the curve's
    // start), kept within the curve.
    void stepTransverseSection(int steps);
    // One step along the curve (a hundredth of it), and the steps of a page (Page Up / Page Down).
    static constexpr double kTransverseSectionStep = 0.01;
    static constexpr int kTransverseSectionPageSteps = 10;
    // Writes the window's curve (CPRCurvedPath::saveBezierPathToFile).
    bool saveBezierPathToFile(const QString& file, QString* error = nullptr) const;

    // ---- Reformation settings ----
    // The reformation type: 0, the straightened (panoramic) image, is the only type this window
    // draws; another number is stored and answered, and the straightened image is shown.
    int cprType() const { return cprType_; }
    void setCprType(int type);
    // Degrees the panoramic image's sampling frame is turned about the curve (CPRGenerator::
    // PanoramicGeometry::angleDegrees); observable, and the image is recomputed inside the setter.
    double straightenedCPRAngle() const { return straightenedCPRAngle_; }
    void setStraightenedCPRAngle(double angle);
    double clippingRangeThickness() const { return clippingRangeThickness_; }
    void setClippingRangeThickness(double thickness);
    int clippingRangeMode() const { return clippingRangeMode_; }
    void setClippingRangeMode(int mode);
    double transverseSectionSize() const { return transverseSectionSize_; }
    void setTransverseSectionSize(double millimetres);

    // ---- MPR planes (see the top of this file) ----
    // The patient point the MPR planes pass through. setMprCenter moves all three planes there as
    // given and redraws the MPR views.
    N3Vector mprCenter() const { return mprCenter_; }
    void setMprCenter(N3Vector point);
    // The unit normal of an orientation's plane: axial +z, coronal +y, sagittal +x.
    static N3Vector mprPlaneNormal(MprOrientation orientation);
    // The plane's position along its normal (the centre's coordinate along it).
    double mprPlanePosition(MprOrientation orientation) const;
    // One slice along the plane's normal: the volume's spacing along it (1 mm without a volume).
    double mprSliceThickness(MprOrientation orientation) const;
    // The positions the plane may take: the volume's extent along its normal (first, last).
    std::pair<double, double> mprPlaneRange(MprOrientation orientation) const;
    // Moves the plane to `position`, kept within its range, and redraws the MPR views. Nothing
    // happens without a volume or for a position that is not a number.
    void setMprPlanePosition(MprOrientation orientation, double position);
    // Moves the plane by `slices` slices along its normal (negative: backwards), kept within its
    // range.
    void moveMprPlane(MprOrientation orientation, int slices);
    // Slices of one page step (the Page Up and Page Down keys of an MPR view).
    static constexpr int kMprPageSlices = 10;

    // ---- Images ----
    const CPRGenerator& generator() const { return *generator_; }
    // Recomputes every image now.
    void updateImages();
    void updatePanoramicImage();
    void updateTransverseImages();
    // Recomputes the section of one transverse view (of this window) now.
    void updateTransverseImage(CPRTransverseView* view);
    // A transverse view was resized or shown: its section is computed again when its size in
    // pixels changed.
    void transverseViewDidResize(CPRTransverseView* view);
    // Section image pixels per view pixel, along each axis of a shown transverse view.
    static constexpr int kSectionPixelsPerViewPixel = 2;
    // The smallest view (view pixels each way) whose section is computed at the view's size.
    static constexpr int kMinimumSectionViewPixels = 16;
    // The section geometry of a view: width x height pixels of `spacing` mm (see the top of this
    // file).
    struct SectionGeometry {
        long width = 0, height = 0;
        double spacing = 0;
    };
    SectionGeometry sectionGeometryForView(const CPRTransverseView* view) const;
    void updateMprImages();
    // The pixel spacing of the panoramic image and of sections of views that are not shown (mm),
    // the volume's smallest spacing.
    double sectionPixelSpacing() const;

    // ---- Views ----
    void propagateOriginRotationAndZoomToTransverseViews(CPRTransverseView* sender);
    void setLowLOD(bool flag);
    void setLOD(float lod);
    void delayedFullLODRendering(QObject* sender = nullptr);
    // The view the user worked in last; with `onlyMPRView` an MPR view (mprView2 when the last one
    // is another view).
    DCMView* selectedViewOnlyMPRView(bool onlyMPRView) const;
    void setSelectedView(DCMView* view) { selectedView_ = view; }

    // ---- Window ----
    // Asked before the window closes; hook point "windowShouldClose:". The delegate, when set, answers.
    bool windowShouldClose(QObject* sender);
    void setWindowShouldCloseDelegate(std::function<bool(CPRController*)> delegate) {
        windowShouldCloseDelegate_ = std::move(delegate);
    }
    // Split-view delegate: the position a user drag of a divider uses. Asks the constraint set with
    // setSplitViewConstraint; the proposed position otherwise.
    double splitViewConstrainSplitPosition(SplitView* splitView, double proposed, int dividerIndex);
    void setSplitViewConstraint(std::function<double(SplitView*, double, int)> constraint) {
        splitConstraint_ = std::move(constraint);
    }

    // ---- Toolbar ----
    // Host identifiers of the toolbar at start.
    static const QStringList& defaultToolbarItemIdentifiers();
    // An item for the identifier: a plug-in's item when one answers, else a host item, else null.
    QAction* toolbarItemForItemIdentifier(Toolbar* toolbar, const QString& identifier) override;
    QAction* toolbar_itemForItemIdentifier(Toolbar* toolbar, const QString& identifier, bool willBeInserted) {
        (void)willBeInserted;
        return toolbarItemForItemIdentifier(toolbar, identifier);
    }

signals:
    void imagesUpdated();

protected:
    // Notes the view the user presses or focuses last.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildWindow(const ViewFactories& factories);
    void setToolIndexImpl(int index);
    bool windowShouldCloseImpl(QObject* sender);
    void distributeCurve();
    // Brings the coronal and sagittal planes through the current section's curve point when that
    // point moved since they last went through it.
    void followSectionPoint();
    void observeCurve();
    QAction* hostToolbarItem(const QString& identifier);

    Viewer2D* viewer_ = nullptr;
    QPointer<QMainWindow> window_;
    std::unique_ptr<CPRGenerator> generator_;
    std::shared_ptr<CPRCurvedPath> curvedPath_;
    bool curvedPathCreationMode_ = false;
    int toolIndex_ = 0;
    int cprType_ = 0;
    double straightenedCPRAngle_ = 0.0;
    double clippingRangeThickness_ = 1.0;
    int clippingRangeMode_ = int(SlabMode::Mean);
    double transverseSectionSize_ = 40.0;
    N3Vector mprCenter_{0, 0, 0};
    std::optional<N3Vector> followedSectionPoint_;
    float lod_ = 1.0f;
    QPointer<DCMView> selectedView_;
    std::function<bool(CPRController*)> windowShouldCloseDelegate_;
    std::function<double(SplitView*, double, int)> splitConstraint_;
    bool updating_ = false;
};
