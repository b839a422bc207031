#pragma once
// The host's 3D surface-rendering window: its controller, window and toolbar, the surface
// settings, and the iso-surfaces of the series it renders in its view (SRView).
//
// A controller is made from what the 2D viewer has: the slice list of the series, the viewer (a
// back pointer, not owned, may be null) and the study's name. Its window (a QMainWindow: toolbar
// and the view) is built hidden; showWindow shows it. The surfaces of the settings the controller
// is made with are built at their first need (the view asks for a surface actor, ensureSurfaces, or
// the event loop runs after the view was shown), unless renderSurfaces built surfaces before: a
// caller that applies settings of its own right away builds its surfaces once.
//
// Surface settings (13, each with a getter and a setter of its name): resolution (fraction of the
// voxels kept per axis, 0..1), shouldDecimate / decimate (fraction of the triangles removed),
// shouldSmooth / smooth (smoothing iterations), useFirstSurface / firstSurface (iso level) /
// firstTransparency (opacity) / firstColor, and the same for the second surface. Setters only
// store: renderSurfaces rebuilds the surfaces from the current voxels of the series with the
// current settings (the first surface is the bone, the second the teeth; a surface switched off is
// removed), then redraws. The two surfaces are extracted at the same time (one on a worker
// thread); their actors are made on the calling thread. The voxels are read again only when they
// changed since the last read (a checksum of their bits tells). `settings` and `blendingSettings`
// are dictionaries of saved settings under the setting names; `settings` starts with the 13
// current values; the controller itself never reads them back.
//
// Window: the controller answers the window's questions through its delegate (SRWindowDelegate;
// without one the window may close). When the window closes, the controller posts
// NSWindowWillCloseNotification (object: the window, a QMainWindow*) on the default notification
// centre and emits windowWillClose. Miniaturising and restoring the window reach the delegate.
//
// Toolbar: the controller is the delegate of its toolbars. The host's identifiers give the host's
// items ("Tools": the tools matrix, "Orientation": the standard views, "Square": the square view,
// "OrientationWidget": the corner axes on and off); any other identifier is offered to the loaded
// plug-ins (PluginFilter::toolbarItemForItemIdentifier with this controller as viewer), in load
// order. `toolbar` is the controller's current toolbar (at first the host's); setToolbar changes
// that field only, setWindowToolbar changes what the window shows. Toolbars a caller makes stay the
// caller's: the window shows them while they are its toolbar and hands them back (without parent)
// when another toolbar takes their place or the controller goes.
//
// Hook point (platform/Hooks.h): "SRController", "renderSurfaces", void() - after-hooks run once
// both surface actors have been replaced or removed.
//
// Main thread only.
#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <map>
#include <memory>

#include <vtkSmartPointer.h>

#include "host/imaging/DCMPix.h"
#include "host/imaging/IsoSurface.h"
#include "host/plugins/HostNotifications.h"
#include "host/surface/SRView.h"
#include "host/surface/SRWindowDelegate.h"
#include "host/records/ROI.h"
#include "host/records/Viewer2D.h"
#include "host/widgets/Toolbar.h"

class ButtonMatrix;
class QMainWindow;
class vtkImageData;

class SRController : public QObject, public ToolbarDelegate {
    Q_OBJECT

public:
    struct Study {
        QString name;
    };

    // Host toolbar identifiers.
    static QString toolbarIdentifier();  // the host's toolbar: "SRToolbar"
    static QStringList hostToolbarItemIdentifiers();

    SRController(std::shared_ptr<DCMPixList> pixList, Viewer2D* viewer, const QString& studyName,
                 QObject* parent = nullptr);
    ~SRController() override;
    SRController(const SRController&) = delete;
    SRController& operator=(const SRController&) = delete;

    // ---- Window ----
    SRView* view() const { return view_; }
    QMainWindow* window() const;
    // Shows the window, raises it and makes it active.
    void showWindow(QObject* sender = nullptr);
    void setWindowDelegate(SRWindowDelegate* delegate) { delegate_ = delegate; }
    SRWindowDelegate* windowDelegate() const { return delegate_; }
    // The delegate's answers (the host's defaults without a delegate).
    bool windowShouldClose();
    void windowWillMiniaturize();
    void windowDidDeminiaturize();

    // ---- Toolbar ----
    Toolbar* toolbar() const { return toolbar_; }
    void setToolbar(Toolbar* toolbar) { toolbar_ = toolbar; }
    Toolbar* windowToolbar() const { return windowToolbar_; }
    void setWindowToolbar(Toolbar* toolbar);
    QAction* toolbarItemForItemIdentifier(Toolbar* toolbar, const QString& identifier) override;
    // The tools matrix of the host's toolbar (cells tagged with the tool numbers of SRView.h).
    ButtonMatrix* toolsMatrix() const;

    // ---- Surface settings ----
    QVariantMap& settings() { return settings_; }
    QVariantMap& blendingSettings() { return blendingSettings_; }
    bool fusionSettingsWindow() const { return fusionSettingsWindow_; }
    void setFusionSettingsWindow(bool flag) { fusionSettingsWindow_ = flag; }

    float resolution() const { return resolution_; }
    void setResolution(float value) { resolution_ = value; }
    bool shouldDecimate() const { return shouldDecimate_; }
    void setShouldDecimate(bool value) { shouldDecimate_ = value; }
    bool shouldSmooth() const { return shouldSmooth_; }
    void setShouldSmooth(bool value) { shouldSmooth_ = value; }
    float firstSurface() const { return firstSurface_; }
    void setFirstSurface(float value) { firstSurface_ = value; }
    float secondSurface() const { return secondSurface_; }
    void setSecondSurface(float value) { secondSurface_ = value; }
    float firstTransparency() const { return firstTransparency_; }
    void setFirstTransparency(float value) { firstTransparency_ = value; }
    float secondTransparency() const { return secondTransparency_; }
    void setSecondTransparency(float value) { secondTransparency_ = value; }
    float decimate() const { return decimate_; }
    void setDecimate(float value) { decimate_ = value; }
    int smooth() const { return smooth_; }
    void setSmooth(int value) { smooth_ = value; }
    QColor firstColor() const { return firstColor_; }
    void setFirstColor(const QColor& color) { firstColor_ = color; }
    QColor secondColor() const { return secondColor_; }
    void setSecondColor(const QColor& color) { secondColor_ = color; }
    bool useFirstSurface() const { return useFirstSurface_; }
    void setUseFirstSurface(bool value) { useFirstSurface_ = value; }
    bool useSecondSurface() const { return useSecondSurface_; }
    void setUseSecondSurface(bool value) { useSecondSurface_ = value; }

    void renderSurfaces();
    // Builds the surfaces when none were built since the controller was made.
    void ensureSurfaces();

    // ---- Series, study, 2D points ----
    std::shared_ptr<DCMPixList> pixList() const { return pixList_; }
    // The 2D viewer the window was made for (null when none was given or it is gone).
    Viewer2D* viewer2D() const;
    const Study& currentStudy() const { return study_; }
    // The grid of the series as read by the last renderSurfaces (invalid when the series has no
    // volume); volumeAtResolution is that grid at a resolution (kept until the next render).
    const SurfaceVolume& volume() const { return volume_; }
    vtkImageData* volumeAtResolution(float resolution);
    // A 2D point region (type 19) at the patient point on the nearest slice of the series, kept in
    // roi2DPointsArray and, with a viewer, added to that slice's region list (the slice list must
    // then be the viewer's). Nothing without slices.
    void add2DPoint(float x, float y, float z);
    ROIList& roi2DPointsArray() { return roi2DPoints_; }

signals:
    void windowWillClose();

private:
    friend class SRWindow;
    friend class SRView;

    void renderSurfacesImpl();
    void readVolume();
    // A checksum of the series' voxels (their bits), to tell whether they changed.
    quint64 voxelsChecksum() const;
    void storeSettings();
    void windowClosing();
    Toolbar* makeHostToolbar();
    // Shows the tool in every tools matrix the controller made.
    void selectToolInMatrices(short tool);

    std::shared_ptr<DCMPixList> pixList_;
    QPointer<Viewer2D> viewer_;
    Study study_;
    QPointer<QMainWindow> window_;
    QPointer<SRView> view_;  // in the window (or where a plug-in put it)
    SRWindowDelegate* delegate_ = nullptr;
    QPointer<Toolbar> toolbar_;
    QPointer<Toolbar> windowToolbar_;
    QPointer<Toolbar> hostToolbar_;
    QList<QPointer<ButtonMatrix>> toolsMatrices_;  // [0]: the host toolbar's

    SurfaceVolume volume_;
    std::map<float, vtkSmartPointer<vtkImageData>> resampled_;
    bool surfacesPending_ = false;  // the first surfaces are still to be built
    quint64 voxelsChecksum_ = 0;    // of the voxels the grid was read from

    QVariantMap settings_;
    QVariantMap blendingSettings_;
    bool fusionSettingsWindow_ = false;
    float resolution_ = 0.5f;
    bool shouldDecimate_ = true;
    bool shouldSmooth_ = true;
    float firstSurface_ = 400.0f;
    float secondSurface_ = 1500.0f;
    float firstTransparency_ = 1.0f;
    float secondTransparency_ = 1.0f;
    float decimate_ = 0.5f;
    int smooth_ = 20;
    QColor firstColor_ = QColor(255, 255, 255);
    QColor secondColor_ = QColor(255, 250, 220);
    bool useFirstSurface_ = true;
    bool useSecondSurface_ = false;

    ROIList roi2DPoints_;
};
