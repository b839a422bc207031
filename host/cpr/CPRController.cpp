/*
 * Runs the curved-reformation window: it builds the views, tools and toolbar, owns the curve and
 * turns curve and settings into images. A curve change is first copied to the panoramic and
 * transverse views by distributeCurve, then updateImages rebuilds the pictures, because the
 * panoramic image is computed from its view's own copy. A move of the section position takes a
 * shorter path through the observer set up in observeCurve. The three MPR planes share one point,
 * mprCenter_, which follows the section point when that moves and otherwise stays where the user
 * put it.
 */
#include "host/cpr/CPRController.h"

#include "host/plugins/HostNotifications.h"
#include "platform/NotificationCenter.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QMainWindow>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "host/cpr/CPRClusterView.h"
#include "host/records/CPRCurvedPath.h"
#include "host/cpr/CPRMPRDCMView.h"
#include "host/cpr/CPRStraightenedView.h"
#include "host/cpr/CPRTransverseView.h"
#include "host/cpr/CPRView.h"
#include "host/plugins/PluginManager.h"
#include "host/widgets/ButtonMatrix.h"
#include "host/widgets/SplitView.h"
#include "platform/Hooks.h"
#include "platform/QtLog.h"

namespace {

// One set of factories shared by all controllers. The constructor reads it when its own argument
// leaves a factory empty, so a change affects windows created later, not those already open.
CPRController::ViewFactories& defaultFactories() {
    static CPRController::ViewFactories factories;
    return factories;
}

// The window asks its controller before it closes.
class CPRWindow : public QMainWindow {
public:
    explicit CPRWindow(CPRController* controller) : controller_(controller) {}

protected:
    void closeEvent(QCloseEvent* event) override {
        // The controller is held by a QPointer, so a window that outlives it closes without
        // asking.
        if (controller_ && !controller_->windowShouldClose(this)) {
            event->ignore();
            return;
        }
        // Posted before the base class handles the close, while the window and its views still
        // exist. The cast through QMainWindow gives observers the same address as window()
        // returns.
        platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(NSWindowWillCloseNotification),
                                                           static_cast<const void*>(static_cast<QMainWindow*>(this)));
        QMainWindow::closeEvent(event);
    }

private:
    QPointer<CPRController> controller_;
};

struct ToolCell {
    int tag;
    const char* title;
    const char* toolTip;
};

// The order here is the order of the buttons and of toolTags(). Tags 5, 12, 13 and 14 also occur
// in roiItems(), and setToolIndexImpl prefers the button for those.
const std::vector<ToolCell>& toolCells() {
    static const std::vector<ToolCell> cells = {
        {0, "WL", "Window level"},        {1, "Move", "Move"},
        {2, "Zoom", "Zoom"},              {3, "Rotate", "Rotate"},
        {4, "Scroll", "Scroll"},          {5, "Length", "Length measurement"},
        {12, "Angle", "Angle measurement"}, {13, "Text", "Text"},
        {14, "Arrow", "Arrow"},           {18, "Plane", "Plane rotation"},
        {28, "Curve", "Draw the curved path"}, {32, "Clip", "Clipping"},
    };
    return cells;
}

struct RoiItem {
    int tag;
    const char* title;
};

// Tags 9, 10, 11 and 19 have no button in the tool matrix, so this menu is where they show as the
// current tool.
const std::vector<RoiItem>& roiItems() {
    static const std::vector<RoiItem> items = {
        {5, "Length"}, {12, "Angle"}, {13, "Text"}, {14, "Arrow"},
        {9, "Oval"},   {10, "Open Polygon"}, {11, "Closed Polygon"}, {19, "Point"},
    };
    return items;
}

// The tags of a list of tool cells or region items, in order.
template <class Items>
std::vector<int> tagsOf(const std::vector<Items>& items) {
    std::vector<int> tags;
    for (const Items& item : items) tags.push_back(item.tag);
    return tags;
}

}  // namespace

void CPRController::setDefaultViewFactories(ViewFactories factories) { defaultFactories() = std::move(factories); }

const std::vector<int>& CPRController::toolTags() {
    static const std::vector<int> tags = tagsOf(toolCells());
    return tags;
}

const std::vector<int>& CPRController::roiToolTags() {
    static const std::vector<int> tags = tagsOf(roiItems());
    return tags;
}

// The toolbar is filled in this order. Each identifier is offered to the plugins first and then
// looked up in hostToolbarItem, so an identifier added here needs an entry in one of them.
const QStringList& CPRController::defaultToolbarItemIdentifiers() {
    static const QStringList ids = {
        QStringLiteral("tbWLWW"),         QStringLiteral("tbStraightenedCPRAngle"), QStringLiteral("tbCPRType"),
        QStringLiteral("tbHighRes"),      QStringLiteral("tbPathAssistant"),        QStringLiteral("testDelNode"),
        QStringLiteral("tbViewsPosition"), QStringLiteral("tbThickSlab"),           Toolbar::flexibleSpaceItemIdentifier(),
        QStringLiteral("Reset.pdf"),      QStringLiteral("Export.icns"),            QStringLiteral("curvedPath.icns"),
        QStringLiteral("BestRendering.pdf"), QStringLiteral("AxisShowHide"),        QStringLiteral("CPRAxisShowHide"),
        QStringLiteral("MousePositionShowHide"), QStringLiteral("syncZoomLevel"),
    };
    return ids;
}

CPRController::CPRController(std::shared_ptr<DCMPixList> pixList_, std::shared_ptr<PixelData> volumeData,
                             Viewer2D* viewer, ViewFactories factories)
    : pixList(pixList_ ? std::move(pixList_) : std::make_shared<DCMPixList>()),
      cprVolumeData(std::move(volumeData)),
      viewer_(viewer),
      generator_(std::make_unique<CPRGenerator>()),
      curvedPath_(std::make_shared<CPRCurvedPath>()) {
    std::string error;
    // A series that cannot be loaded is logged and the window still opens. The image methods check
    // for an empty volume and then show nothing.
    if (!pixList->empty() && !generator_->setVolume(*pixList, &error))
        platform::logError(QStringLiteral("CPR : the series cannot be reformatted: %1").arg(QString::fromStdString(error)));
    double b[6];
    generator_->volume().bounds(b);
    // The planes start at the middle of the volume: bounds of 0 to 100 along x give x = 50.
    mprCenter_ = N3VectorMake((b[0] + b[1]) / 2, (b[2] + b[3]) / 2, (b[4] + b[5]) / 2);

    // Declared before observeCurve, whose key path begins at curvedPath.
    declareProperty(QStringLiteral("curvedPath"), &CPRController::curvedPath);
    declareProperty(QStringLiteral("curvedPathCreationMode"), &CPRController::curvedPathCreationMode);
    declareProperty(QStringLiteral("straightenedCPRAngle"), &CPRController::straightenedCPRAngle);
    declareProperty(QStringLiteral("clippingRangeMode"), &CPRController::clippingRangeMode);
    declareProperty(QStringLiteral("clippingRangeThickness"), &CPRController::clippingRangeThickness);

    if (!factories.mprView) factories.mprView = defaultFactories().mprView;
    if (!factories.clusterView) factories.clusterView = defaultFactories().clusterView;
    buildWindow(factories);
    // The views must exist by now, since the observer and the two calls after it use them without
    // null checks. The curve is distributed before the images are made because
    // updatePanoramicImage reads the panoramic view's copy.
    observeCurve();
    distributeCurve();
    updateImages();
}

CPRController::~CPRController() {
    // Observations go first, so that no curve change can reach views that are being deleted with
    // the window. window_ is null if the window has already gone, and deleting null does nothing.
    removeObservations(this);
    delete window_.data();
}

void CPRController::observeCurve() {
    // A new section position (of this curve or of a curve that replaces it) gives new sections.
    observe(
        QStringLiteral("self.curvedPath.transverseSectionPosition"),
        [this](const platform::KeyValueChange&) {
            // Set while the whole curve is being replaced. The code that replaces it distributes
            // the curve and rebuilds all images afterwards, so reacting here would work on views
            // that still hold the old curve.
            if (updating_) return;
            const float s = curvedPath_->transverseSectionPosition();
            // Each of these views has its own copy of the curve, so the position is written into
            // every copy. The nodes are unchanged, which is why the panoramic image is only
            // redrawn below and not computed again.
            cprView->reformationView()->curvedPath()->setTransverseSectionPosition(s);
            for (CPRTransverseView* v : {topTransverseView, middleTransverseView, bottomTransverseView})
                v->curvedPath()->setTransverseSectionPosition(s);
            updateTransverseImages();
            mprView2->update();
            cprView->reformationView()->update();
        },
        this);
}

// ---------------------------------------------------------------------------------------------
// Window

void CPRController::buildWindow(const ViewFactories& factories) {
    auto* window = new CPRWindow(this);
    window_ = window;
    window->setWindowTitle(tr("Curved MPR"));
    window->resize(1200, 800);

    // Falls back to the standard view when there is no factory or when it returns null. The event
    // filter is what lets eventFilter track the selected view.
    const auto makeMpr = [&](MprOrientation orientation) {
        CPRMPRDCMView* v = factories.mprView ? factories.mprView() : nullptr;
        if (!v) v = new CPRMPRDCMView;
        v->setWindowController(this);
        v->setOrientation(orientation);
        v->setEventViewer(this);
        v->installEventFilter(this);
        return v;
    };
    // The pairing of view and orientation is fixed: updateMprImages relies on view 1 being
    // coronal, 2 axial and 3 sagittal.
    mprView1 = makeMpr(MprOrientation::Coronal);
    mprView2 = makeMpr(MprOrientation::Axial);
    mprView3 = makeMpr(MprOrientation::Sagittal);

    cprView = new CPRView;
    cprView->reformationView()->setWindowController(this);
    cprView->reformationView()->setEventViewer(this);
    cprView->reformationView()->installEventFilter(this);

    topTransverseView = new CPRTransverseView(CPRTransverseView::Top);
    middleTransverseView = new CPRTransverseView(CPRTransverseView::Middle);
    bottomTransverseView = new CPRTransverseView(CPRTransverseView::Bottom);
    for (CPRTransverseView* v : {topTransverseView, middleTransverseView, bottomTransverseView}) {
        v->setWindowController(this);
        v->setEventViewer(this);
        v->installEventFilter(this);
    }
    clusterView = factories.clusterView ? factories.clusterView() : nullptr;
    if (!clusterView) clusterView = new CPRClusterView;
    clusterView->setTransverseViews(topTransverseView, middleTransverseView, bottomTransverseView);

    // In Qt a horizontal splitter puts its children side by side, so verticalSplit holds two
    // columns and the other two stack their children. The left column has the axial view over the
    // panoramic one; the right has coronal, sagittal and the transverse cluster.
    verticalSplit = new SplitView(Qt::Horizontal);
    horizontalSplit1 = new SplitView(Qt::Vertical);
    horizontalSplit2 = new SplitView(Qt::Vertical);
    for (SplitView* s : {verticalSplit, horizontalSplit1, horizontalSplit2})
        s->setConstraint([this](SplitView* split, double p, int i) { return splitViewConstrainSplitPosition(split, p, i); });
    horizontalSplit1->addWidget(mprView2);
    horizontalSplit1->addWidget(cprView);
    horizontalSplit2->addWidget(mprView1);
    horizontalSplit2->addWidget(mprView3);
    horizontalSplit2->addWidget(clusterView);
    verticalSplit->addWidget(horizontalSplit1);
    verticalSplit->addWidget(horizontalSplit2);
    verticalSplit->setSizes({600, 600});
    horizontalSplit1->setSizes({400, 400});
    horizontalSplit2->setSizes({260, 260, 260});

    toolsMatrix = new ButtonMatrix;
    for (const ToolCell& c : toolCells()) toolsMatrix->addCell(c.tag, tr(c.title), tr(c.toolTip));
    toolsMatrix->setAction([this](ButtonMatrix* m) { setToolIndex(m->selectedTag()); });
    toolsMatrix->selectCellWithTag(toolIndex_);

    popupRoi = new QComboBox;
    // The heading carries tag -1, so choosing it changes no tool. The activated signal is sent for
    // the user's choices but not for setCurrentIndex, so setToolIndexImpl can update the menu
    // without being called back.
    popupRoi->addItem(tr("ROI"), -1);
    for (const RoiItem& r : roiItems()) popupRoi->addItem(tr(r.title), r.tag);
    QObject::connect(popupRoi, QOverload<int>::of(&QComboBox::activated), this, [this](int index) {
        const int tag = popupRoi->itemData(index).toInt();
        if (tag >= 0) setROIToolTag(tag);
    });

    auto* central = new QWidget;
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(verticalSplit, 1);
    auto* tools = new QHBoxLayout;
    tools->setContentsMargins(4, 0, 4, 2);
    tools->addWidget(toolsMatrix);
    tools->addWidget(popupRoi);
    tools->addStretch(1);
    layout->addLayout(tools);
    window->setCentralWidget(central);

    toolbar = new Toolbar(QStringLiteral("CPR Toolbar"), window);
    // The delegate supplies the items, so it is set before any are inserted. The index is the
    // current item count, which appends each item in list order.
    toolbar->setDelegate(this);
    window->addToolBar(toolbar);
    for (const QString& identifier : defaultToolbarItemIdentifiers())
        toolbar->insertItemWithItemIdentifier(identifier, int(toolbar->items().size()));

    selectedView_ = mprView2;
}

QMainWindow* CPRController::window() const { return window_.data(); }

void CPRController::showWindow() {
    if (!window_) return;
    window_->show();
    window_->raise();
}

bool CPRController::eventFilter(QObject* watched, QEvent* event) {
    // A mouse press or keyboard focus makes a view the selected one. The event itself is not
    // consumed and goes on to the view.
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::FocusIn)
        if (auto* view = qobject_cast<DCMView*>(watched)) selectedView_ = view;
    return QObject::eventFilter(watched, event);
}

bool CPRController::windowShouldClose(QObject* sender) {
    return platform::hookPoint<"CPRController", "windowShouldClose:", bool(QObject*)>(
        this, &CPRController::windowShouldCloseImpl, sender);
}

bool CPRController::windowShouldCloseImpl(QObject* sender) {
    (void)sender;
    // Without a delegate the window may close.
    return windowShouldCloseDelegate_ ? windowShouldCloseDelegate_(this) : true;
}

double CPRController::splitViewConstrainSplitPosition(SplitView* splitView, double proposed, int dividerIndex) {
    return splitConstraint_ ? splitConstraint_(splitView, proposed, dividerIndex) : proposed;
}

DCMView* CPRController::selectedViewOnlyMPRView(bool onlyMPRView) const {
    DCMView* view = selectedView_.data();
    // Falls back to the axial view when nothing is selected, and also when an MPR view is required
    // but the panoramic or a transverse view is selected.
    if (!view) return mprView2;
    if (onlyMPRView && !qobject_cast<CPRMPRDCMView*>(view)) return mprView2;
    return view;
}

// ---------------------------------------------------------------------------------------------
// Toolbar

QAction* CPRController::toolbarItemForItemIdentifier(Toolbar* bar, const QString& identifier) {
    (void)bar;
    // Plugins are asked before the host, and the first one to return an item wins, so a plugin can
    // replace a built-in item by answering to its identifier.
    for (const LoadedPlugin& plugin : PluginManager::shared().loadedPlugins()) {
        if (!plugin.filter) continue;
        if (QAction* item = plugin.filter->toolbarItemForItemIdentifier(identifier, this)) return item;
    }
    return hostToolbarItem(identifier);
}

QAction* CPRController::hostToolbarItem(const QString& identifier) {
    struct Item {
        const char* id;
        const char* label;
        std::function<void()> action;
    };
    // The thick slab button works as a toggle on the current thickness: anything above 1 goes back
    // to 1, otherwise it becomes 10. So 1 gives 10, the next click gives 1, and a thickness of 4
    // set elsewhere also goes to 1.
    const std::vector<Item> items = {
        {"tbWLWW", "WL/WW", [this] { for (DCMView* v : std::initializer_list<DCMView*>{mprView1, mprView2, mprView3}) v->setFullDynamicWLWW(); }},
        {"tbStraightenedCPRAngle", "Angle", nullptr},
        {"tbCPRType", "CPR Type", [this] { setCprType(0); }},
        {"tbHighRes", "High Res", [this] { setLowLOD(false); }},
        {"tbPathAssistant", "Path Assistant", nullptr},
        {"testDelNode", "Delete Node", nullptr},
        {"tbViewsPosition", "Views", nullptr},
        {"tbThickSlab", "Thick Slab", [this] { setClippingRangeThickness(clippingRangeThickness_ > 1.0 ? 1.0 : 10.0); }},
        {"Reset.pdf", "Reset", [this] { mprView2->deleteCurrentCurvedPath(); }},
        {"Export.icns", "Export", nullptr},
        {"curvedPath.icns", "Curved Path", [this] { setToolIndex(CPRCurvedPathTool); }},
        {"BestRendering.pdf", "Best", [this] { delayedFullLODRendering(); }},
        {"AxisShowHide", "Axis", [this] {
             // The axial view's state decides for all three, so views that differed are in step
             // after one click.
             const bool show = !mprView2->displayCrossLines();
             for (CPRMPRDCMView* v : {mprView1, mprView2, mprView3}) v->setDisplayCrossLines(show);
         }},
        {"CPRAxisShowHide", "CPR Axis", nullptr},
        {"AxisColors", "Axis Colors", nullptr},
        {"MousePositionShowHide", "Mouse Position", nullptr},
        {"syncZoomLevel", "Sync Zoom", nullptr},
    };
    for (const Item& item : items) {
        if (identifier != QLatin1String(item.id)) continue;
        auto* action = new QAction(tr(item.label));
        // Passing this as the context ends the connection when the controller is destroyed, so the
        // captured pointer is not used after that.
        if (item.action) QObject::connect(action, &QAction::triggered, this, item.action);
        return action;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Tools

void CPRController::setToolIndex(int index) {
    platform::hookPoint<"CPRController", "setToolIndex:", void(int)>(this, &CPRController::setToolIndexImpl, index);
}

// Sends the tool to all seven image views, then brings the controls into line. A tag with a button
// selects that button, as 5 does although the menu has it too. Tag 9 is found only in the menu, so
// the menu shows it and the buttons are switched off.
void CPRController::setToolIndexImpl(int index) {
    toolIndex_ = index;
    for (DCMView* v : std::initializer_list<DCMView*>{mprView1, mprView2, mprView3, cprView->reformationView(),
                                                      topTransverseView, middleTransverseView, bottomTransverseView})
        v->setCurrentTool(index);
    if (!toolsMatrix->selectCellWithTag(index)) {
        const int item = popupRoi->findData(index);
        if (item >= 0) {
            popupRoi->setCurrentIndex(item);
            toolsMatrix->setAllCellsOff();
        }
    }
    // Choosing another tool ends curve creation, so later clicks in that tool do not count as
    // creating a curve.
    if (index != CPRCurvedPathTool && curvedPathCreationMode_) setCurvedPathCreationMode(false);
}

void CPRController::setROIToolTag(int tag) {
    // The menu is set here because setToolIndex leaves it alone for a tag that also has a button,
    // such as 5.
    const int item = popupRoi->findData(tag);
    if (item >= 0) popupRoi->setCurrentIndex(item);
    setToolIndex(tag);
}

// ---------------------------------------------------------------------------------------------
// Curve

void CPRController::setCurvedPath(const CPRCurvedPath& path) {
    // The window keeps its own copy, so later changes to the caller's path have no effect here.
    std::shared_ptr<CPRCurvedPath> fresh(path.copy());
    std::shared_ptr<CPRCurvedPath> old = curvedPath_;  // alive until the observers were told
    // Replacing the object also changes the observed section position; the flag keeps that
    // observer quiet until the views have the new curve.
    updating_ = true;
    setObserved(QStringLiteral("curvedPath"), curvedPath_, std::move(fresh));
    updating_ = false;
    old.reset();
    // The MPR views go to the curve: the axial image at its height, the other two through the
    // section's point.
    if (curvedPath_->nodeCount() > 0) {
        double z = 0.0;
        for (const N3Vector& node : curvedPath_->nodes()) z += node.z;
        z /= double(curvedPath_->nodeCount());
        // A Bézier path needs two nodes, so a single node is itself the point to go to. The height
        // is the mean over the nodes: heights 10, 20 and 60 give 30.
        const N3Vector c = curvedPath_->nodeCount() >= 2
                               ? curvedPath_->bezierPath().vectorAtRelativePosition(curvedPath_->transverseSectionPosition())
                               : curvedPath_->nodes().front();
        // A curve with non-finite coordinates leaves the planes where they were.
        if (std::isfinite(z) && std::isfinite(c.x) && std::isfinite(c.y)) mprCenter_ = N3VectorMake(c.x, c.y, z);
    }
    distributeCurve();
    updateImages();
}

void CPRController::setCurvedPathCreationMode(bool mode) {
    setObserved(QStringLiteral("curvedPathCreationMode"), curvedPathCreationMode_, mode);
}

void CPRController::CPRViewWillEditCurvedPath(QObject* view) { (void)view; }

void CPRController::CPRViewDidUpdateCurvedPath(QObject* view) { CPRViewDidEditCurvedPath(view); }

void CPRController::CPRViewDidEditCurvedPath(QObject* view) {
    CPRStraightenedView* panoramic = cprView->reformationView();
    // An edit in the panoramic view was made on that view's copy, so it is first copied back. For
    // any other sender curvedPath_ is taken as it stands. Without this copy, distributeCurve would
    // overwrite the user's edit with the old curve.
    if (view && (view == panoramic || view == cprView)) {
        // The panoramic view's curve (with the section position its user chose) becomes the window's.
        updating_ = true;
        *curvedPath_ = *panoramic->curvedPath();
        updating_ = false;
    }
    distributeCurve();
    updateImages();
}

void CPRController::distributeCurve() {
    cprView->reformationView()->setCurvedPath(*curvedPath_);
    for (CPRTransverseView* v : {topTransverseView, middleTransverseView, bottomTransverseView})
        v->setCurvedPath(*curvedPath_);
}

void CPRController::moveTransverseSectionTo(double position) {
    // NaN has to be refused here because std::clamp would let it through. Infinities are clamped
    // to an end of the curve, just as 1.3 becomes 1.
    if (curvedPath_->nodeCount() < 2 || std::isnan(position)) return;
    // Setting the position is enough: the observer from observeCurve passes it to the views and
    // makes the new sections.
    curvedPath_->setTransverseSectionPosition(float(std::clamp(position, 0.0, 1.0)));
}

void CPRController::stepTransverseSection(int steps) {
    if (steps == 0) return;
    // Steps are fractions of the whole curve, not millimetres. Negative steps go back towards the
    // start, and the clamp stops the movement at both ends.
    moveTransverseSectionTo(double(curvedPath_->transverseSectionPosition()) + double(steps) * kTransverseSectionStep);
}

bool CPRController::saveBezierPathToFile(const QString& file, QString* error) const {
    return CPRCurvedPath::saveBezierPathToFile(*curvedPath_, file, error);
}

// ---------------------------------------------------------------------------------------------
// Settings

void CPRController::setCprType(int type) {
    cprType_ = type;
    updatePanoramicImage();
}

void CPRController::setStraightenedCPRAngle(double angle) {
    // A refused value is logged and the old angle stays, with no notification and no new image.
    if (!std::isfinite(angle)) {
        platform::logError(QStringLiteral("CPR : refused straightened angle %1").arg(angle));
        return;
    }
    setObserved(QStringLiteral("straightenedCPRAngle"), straightenedCPRAngle_, angle);
    updatePanoramicImage();
}

void CPRController::setClippingRangeThickness(double thickness) {
    // Zero is accepted; negative and non-finite values leave the old thickness in place.
    if (!std::isfinite(thickness) || thickness < 0.0) {
        platform::logError(QStringLiteral("CPR : refused clipping range thickness %1").arg(thickness));
        return;
    }
    setObserved(QStringLiteral("clippingRangeThickness"), clippingRangeThickness_, thickness);
    updatePanoramicImage();
}

void CPRController::setClippingRangeMode(int mode) {
    setObserved(QStringLiteral("clippingRangeMode"), clippingRangeMode_, mode);
    updatePanoramicImage();
}

void CPRController::setTransverseSectionSize(double millimetres) {
    // The size must be above zero because sectionGeometryForView derives the pixel spacing from
    // it.
    if (!std::isfinite(millimetres) || millimetres <= 0.0) return;
    transverseSectionSize_ = millimetres;
    updateTransverseImages();
}

void CPRController::setMprCenter(N3Vector point) {
    followSectionPoint();  // a section move not yet followed must not override the point given
    mprCenter_ = point;
    updateMprImages();
}

namespace {


// Returns a reference so that setMprPlanePosition can write one coordinate through it. Axis 0 is
// x, 1 is y and any other value is z.
double& coordinate(N3Vector& p, int axis) { return axis == 0 ? p.x : axis == 1 ? p.y : p.z; }

}  // namespace

N3Vector CPRController::mprPlaneNormal(MprOrientation orientation) {
    switch (mprNormalAxis(orientation)) {
        case 2: return N3VectorMake(0, 0, 1);
        case 1: return N3VectorMake(0, 1, 0);
        default: return N3VectorMake(1, 0, 0);
    }
}

double CPRController::mprPlanePosition(MprOrientation orientation) const {
    // A copy is needed because coordinate takes a non-const reference and this method is const.
    N3Vector centre = mprCenter_;
    return coordinate(centre, mprNormalAxis(orientation));
}

double CPRController::mprSliceThickness(MprOrientation orientation) const {
    // With no volume there is no spacing to ask for, so a step of 1 is reported.
    if (generator_->volume().isEmpty()) return 1.0;
    return generator_->volume().spacingAlong(mprPlaneNormal(orientation));
}

std::pair<double, double> CPRController::mprPlaneRange(MprOrientation orientation) const {
    double b[6];
    generator_->volume().bounds(b);
    const int axis = mprNormalAxis(orientation);
    // The bounds are stored as a low and high pair per axis: axis 1 reads b[2] and b[3].
    return {b[2 * axis], b[2 * axis + 1]};
}

void CPRController::setMprPlanePosition(MprOrientation orientation, double position) {
    if (generator_->volume().isEmpty() || !std::isfinite(position)) return;
    followSectionPoint();  // a section move not yet followed must not override the user's plane
    const auto [first, last] = mprPlaneRange(orientation);
    // Only the coordinate along the plane's normal changes, so the other two planes stay where
    // they are.
    coordinate(mprCenter_, mprNormalAxis(orientation)) = std::clamp(position, first, last);
    updateMprImages();
}

void CPRController::moveMprPlane(MprOrientation orientation, int slices) {
    if (slices == 0) return;
    followSectionPoint();
    // A plane outside the range (at a curve above the volume) steps from the range's nearer end.
    const auto [first, last] = mprPlaneRange(orientation);
    // With the plane at 12, a spacing of 0.5 and -3 slices, the new position is 10.5.
    // setMprPlanePosition clamps the result again, so a large step stops at the edge of the
    // volume.
    const double from = std::clamp(mprPlanePosition(orientation), first, last);
    setMprPlanePosition(orientation, from + double(slices) * mprSliceThickness(orientation));
}

// ---------------------------------------------------------------------------------------------
// Images

double CPRController::sectionPixelSpacing() const { return generator_->volume().smallestSpacing(); }

// With two or more nodes updateTransverseImages calls updateMprImages again; that second pass
// finds the planes unmoved and only asks for a redraw. The signal is sent after all views have
// their images. A plain section move does not come through here and does not send it.
void CPRController::updateImages() {
    updateMprImages();
    updatePanoramicImage();
    updateTransverseImages();
    emit imagesUpdated();
}

namespace {

// Shows one image, or empties the view when pix is null. The view's region lists are kept and only
// ever lengthened, so regions survive an image change and the image has a list to go with it.
void showImage(DCMView* view, std::shared_ptr<DCMPix> pix) {
    auto list = std::make_shared<DCMPixList>();
    if (pix) list->push_back(std::move(pix));
    auto rois = view->dcmRoiList();
    if (!rois) rois = std::make_shared<std::vector<ROIList>>();
    if (rois->size() < list->size()) rois->resize(list->size());
    // Read before setPixels, which changes the answer. The window level is set automatically for a
    // view that had no image; later images keep what the user has chosen.
    const bool first = !view->curDCM();
    view->setPixels(list, rois);
    if (first && view->curDCM()) view->setFullDynamicWLWW();
    view->update();
}

}  // namespace

void CPRController::updatePanoramicImage() {
    CPRStraightenedView* view = cprView->reformationView();
    const CPRCurvedPath& curve = *view->curvedPath();
    const double length = curve.bezierPath().length();
    // Written as a negated comparison so that a NaN length is also turned away. The view is
    // emptied, so no picture of an earlier curve remains.
    if (curve.nodeCount() < 2 || !(length > 1e-6) || generator_->volume().isEmpty()) {
        showImage(view, nullptr);
        return;
    }
    const double sp = sectionPixelSpacing();
    double b[6];
    generator_->volume().bounds(b);
    CPRGenerator::PanoramicGeometry g;
    // Columns follow the curve and rows the height of the volume, both at the volume's smallest
    // spacing. A 100 mm curve at 0.5 mm gives 200 columns; a height of 60 mm gives 120 steps and
    // so 121 rows, which includes both ends.
    g.width = std::max(1L, long(std::ceil(length / sp)));
    g.height = std::max(1L, long(std::ceil((b[5] - b[4]) / sp)) + 1);
    g.heightSpacing = sp;
    g.slabThickness = clippingRangeThickness_;
    g.mode = slabModeFromNumber(clippingRangeMode_);
    g.angleDegrees = straightenedCPRAngle_;
    showImage(view, generator_->panoramicImage(curve.bezierPath(), g));
}

CPRController::SectionGeometry CPRController::sectionGeometryForView(const CPRTransverseView* view) const {
    SectionGeometry g;
    const long w = view ? long(view->width()) : 0;
    const long h = view ? long(view->height()) : 0;
    // A visible view of useful size gets a section matched to its pixels, with
    // transverseSectionSize_ spread over the width. The height follows the view's shape at the
    // same spacing. At 400 section pixels across, 40 mm gives 0.1 mm per pixel.
    if (view && view->isVisible() && w >= kMinimumSectionViewPixels && h >= kMinimumSectionViewPixels) {
        g.width = w * kSectionPixelsPerViewPixel;
        g.height = h * kSectionPixelsPerViewPixel;
        g.spacing = transverseSectionSize_ / double(g.width);
    } else {
        // A hidden or very small view gets a square at the volume's own resolution instead: 40 mm
        // at 0.5 mm gives 80 by 80. transverseViewDidResize replaces it once the view has a real
        // size.
        g.spacing = sectionPixelSpacing();
        g.width = g.height = std::max(1L, long(std::lround(transverseSectionSize_ / g.spacing)));
    }
    return g;
}

void CPRController::updateTransverseImage(CPRTransverseView* view) {
    if (!view) return;
    const CPRCurvedPath& curve = *curvedPath_;
    const double s = curve.transverseSectionPosition();
    if (curve.nodeCount() < 2 || generator_->volume().isEmpty()) {
        view->setSectionImage(nullptr, s);
        return;
    }
    const double length = curve.bezierPath().length();
    // The spacing between sections is a length, while positions are fractions of the curve, so it
    // is divided by the curve's length. A spacing of 2 on a curve of 100 gives 0.02: with the
    // middle at 0.5, the top view shows 0.48 and the bottom one 0.52. Near the ends the outer
    // positions can leave 0 to 1, and they are passed on unclamped.
    const double ds = length > 0 ? curve.transverseSectionSpacing() / length : 0.0;
    const double position = view == topTransverseView ? s - ds : view == bottomTransverseView ? s + ds : s;
    const SectionGeometry g = sectionGeometryForView(view);
    view->setSectionImage(generator_->transverseSection(curve.bezierPath(), position, g.width, g.height, g.spacing),
                          position);
}

void CPRController::transverseViewDidResize(CPRTransverseView* view) {
    if (!view || (view != topTransverseView && view != middleTransverseView && view != bottomTransverseView)) return;
    if (curvedPath_->nodeCount() < 2) return;
    const SectionGeometry g = sectionGeometryForView(view);
    const DCMPix* pix = view->curDCM();
    // An image that already has the wanted size and spacing is kept, so resize events that change
    // nothing cost no new section.
    if (pix && pix->pwidth() == g.width && pix->pheight() == g.height && pix->pixelSpacingX() == g.spacing) return;
    updateTransverseImage(view);
}

void CPRController::updateTransverseImages() {
    for (CPRTransverseView* v : {topTransverseView, middleTransverseView, bottomTransverseView}) updateTransverseImage(v);
    // A section move also moves the coronal and sagittal planes, which updateMprImages takes care
    // of through followSectionPoint.
    if (curvedPath_->nodeCount() >= 2) updateMprImages();
}

// Moves mprCenter_ to the section point, but only when that point differs from the one followed
// last. Example: the section is at (10, 20) and the user then moves the coronal plane to y = 35.
// Further calls see the same point and leave 35 alone; when the section moves to (12, 21), both
// coordinates follow again. The height z is not touched.
void CPRController::followSectionPoint() {
    if (curvedPath_->nodeCount() < 2) {
        // Forgetting the point makes the next usable curve count as a move, even if its section
        // point is the same as before.
        followedSectionPoint_.reset();
        return;
    }
    const N3Vector c = curvedPath_->bezierPath().vectorAtRelativePosition(curvedPath_->transverseSectionPosition());
    if (!std::isfinite(c.x) || !std::isfinite(c.y)) return;
    if (followedSectionPoint_ && followedSectionPoint_->x == c.x && followedSectionPoint_->y == c.y) return;
    followedSectionPoint_ = c;
    mprCenter_.x = c.x;
    mprCenter_.y = c.y;
}

void CPRController::updateMprImages() {
    if (generator_->volume().isEmpty()) return;
    // The coronal and sagittal planes follow the section point when it moved; a plane the user
    // moved since stays where the user put it.
    followSectionPoint();
    // A plane is computed again only if its view is empty or its position along the normal has
    // changed. This relies on the image's origin holding that position. Moving the centre within a
    // plane leaves its picture the same, so only the lines need redrawing.
    const auto needs = [](CPRMPRDCMView* v, double at, double was) { return !v->curDCM() || std::fabs(at - was) > 1e-9; };
    if (needs(mprView2, mprCenter_.z, mprView2->curDCM() ? mprView2->curDCM()->originZ() : 0.0))
        showImage(mprView2, generator_->mprImage(MprOrientation::Axial, mprCenter_));
    if (needs(mprView1, mprCenter_.y, mprView1->curDCM() ? mprView1->curDCM()->originY() : 0.0))
        showImage(mprView1, generator_->mprImage(MprOrientation::Coronal, mprCenter_));
    if (needs(mprView3, mprCenter_.x, mprView3->curDCM() ? mprView3->curDCM()->originX() : 0.0))
        showImage(mprView3, generator_->mprImage(MprOrientation::Sagittal, mprCenter_));
    // Every view draws the other planes' lines: all three redraw.
    for (CPRMPRDCMView* v : {mprView1, mprView2, mprView3}) v->update();
}

// ---------------------------------------------------------------------------------------------
// Views

void CPRController::propagateOriginRotationAndZoomToTransverseViews(CPRTransverseView* sender) {
    if (!sender) return;
    for (CPRTransverseView* v : {topTransverseView, middleTransverseView, bottomTransverseView}) {
        // The sender already has these values; setting them again could make it report another
        // change.
        if (v == sender) continue;
        v->setScaleValue(sender->scaleValue());
        v->setOrigin(sender->origin());
    }
}

void CPRController::setLowLOD(bool flag) {
    lowLOD = flag;
    // The stored lod_ is not changed, so switching the flag off restores it. Low detail means at
    // least 2: a stored 1 becomes 2, while a stored 3 stays 3.
    for (CPRMPRDCMView* v : {mprView1, mprView2, mprView3}) v->setLOD(flag ? std::max(2.0f, lod_) : lod_);
}

void CPRController::setLOD(float lod) {
    // Zero, negative values and NaN all fail the comparison and become 1.
    lod_ = lod > 0 ? lod : 1.0f;
    for (CPRMPRDCMView* v : {mprView1, mprView2, mprView3}) v->setLOD(lod_);
}

void CPRController::delayedFullLODRendering(QObject* sender) {
    (void)sender;
    // Takes effect at once, without a timer. The views are asked to redraw even if their level of
    // detail was already full.
    setLowLOD(false);
    for (CPRMPRDCMView* v : {mprView1, mprView2, mprView3}) v->update();
}
