// The image view: coordinate conversions, the region tools driven by mouse events, the host
// notifications, events offered to plug-ins first, hook points and the region window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFontMetricsF>
#include <QImage>
#include <QLineEdit>
#include <QMainWindow>
#include <QMouseEvent>
#include <QTest>
#include <QTextEdit>
#include <QWheelEvent>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "ViewerFixtures.h"
#include "host/view2d/DCMView.h"
#include "host/plugins/HostNotifications.h"
#include "host/plugins/PluginManager.h"
#include "host/view2d/ROIWindow.h"
#include "host/viewer/ViewerController.h"
#include "platform/Hooks.h"
#include "platform/NotificationCenter.h"
#include "tests/support/TestMath.h"
#include "tests/support/Waits.h"
#include "tests/support/host/InputFixtures.h"

namespace {

using inputfx::windowPoint;
using inputfx::sendMouse;
using inputfx::drag;
using inputfx::click;
using inputfx::doubleClick;
using inputfx::pressKey;

using mxtest::kPi;

// A plug-in registered with the host's plug-in manager for this program: records the events it is
// offered and consumes them while `consume` is set.
struct RecordingFilter : PluginFilter {
    bool consume = false;
    std::vector<platform::EventType> types;
    QObject* lastViewer = nullptr;
    bool sawCurrentEvent = true;

    long filterImage(const QString&) override { return 0; }
    bool handleEvent(const platform::Event& event, QObject* viewer) override {
        types.push_back(event.type());
        lastViewer = viewer;
        const platform::Event* current = platform::Event::current();
        sawCurrentEvent = sawCurrentEvent && current && current->type() == event.type();
        return consume;
    }
};

RecordingFilter& recorder() {
    static RecordingFilter* filter = [] {
        auto owned = std::make_unique<RecordingFilter>();
        RecordingFilter* raw = owned.get();
        PluginManager::shared().registerFilter(std::move(owned), {QStringLiteral("Recording Filter")});
        return raw;
    }();
    return *filter;
}

// Counts the notifications of one name and keeps their objects.
class NotificationLog {
public:
    explicit NotificationLog(const char* name) {
        token_ = platform::NotificationCenter::defaultCenter().addObserver(
            QString::fromLatin1(name), nullptr, this,
            [this](const platform::Notification& n) { objects.push_back(n.objectAddress()); });
    }
    ~NotificationLog() { platform::NotificationCenter::defaultCenter().removeObserver(token_); }
    std::vector<const void*> objects;

private:
    platform::NotificationCenter::Token token_;
};

// The events of the buttons, the wheel and the keys (without hovering, entering and leaving).
std::vector<platform::EventType> pointerAndKeyEvents(const std::vector<platform::EventType>& types) {
    std::vector<platform::EventType> kept;
    for (platform::EventType t : types)
        if (t != platform::EventType::MouseMoved && t != platform::EventType::MouseEntered &&
            t != platform::EventType::MouseExited)
            kept.push_back(t);
    return kept;
}

void wheel(QWidget* w, const QPointF& p, int angle) {
    QWheelEvent event(p, QPointF(w->mapToGlobal(QPoint(0, 0))) + p, QPoint(), QPoint(0, angle), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &event);
}

// A shown viewer on a 16 x 12 series (spacing 0.5 mm, 6 slices).
struct ShownViewer {
    ShownViewer() : viewer(viewerfx::makeSeries(spec())) {
        viewer.window()->resize(700, 600);
        viewer.showWindow();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(viewer.window(), mxtest::kGuardMs));
        view = viewer.imageView();
        view->scaleToFit();
        recorder().consume = false;
        recorder().types.clear();
    }
    static viewerfx::SeriesSpec spec() { return {}; }
    ViewerController viewer;
    DCMView* view = nullptr;
};

}  // namespace

TEST(DCMViewConversions, ViewImageAndPatientCoordinatesAgree) {
    DCMView view;
    view.resize(400, 300);
    viewerfx::SeriesSpec spec;
    spec.pixelSpacingY = 1.0;  // rows twice as high as columns are wide
    DicomSeries series = viewerfx::makeSeries(spec);
    view.setPixels(series.pixList, nullptr);
    view.scaleToFit();
    // 16 x 12 pixels of 0.5 x 1.0 mm: 16 columns and 24 row units fit 400 x 300 at 12.5.
    EXPECT_FLOAT_EQ(view.scaleValue(), 12.5f);
    const QPointF first = view.ConvertFromGL2NSView(QPointF(0, 0));  // centre of the first pixel
    EXPECT_NEAR(first.x(), 200 + 12.5 * (0.5 - 8), 1e-9);
    EXPECT_NEAR(first.y(), 150 + 25.0 * (0.5 - 6), 1e-9);

    struct Case {
        float scale;
        QPointF origin;
    };
    for (const Case& c : {Case{12.5f, {0, 0}}, Case{3.0f, {2.5, -1.0}}, Case{40.0f, {-4.0, 7.0}}}) {
        view.setScaleValue(c.scale);
        view.setOrigin(c.origin);
        for (const QPointF& p : {QPointF(0, 0), QPointF(15, 11), QPointF(-3.25, 20.5)}) {
            const QPointF back = view.ConvertFromNSView2GL(view.ConvertFromGL2NSView(p));
            EXPECT_NEAR(back.x(), p.x(), 1e-9);
            EXPECT_NEAR(back.y(), p.y(), 1e-9);
            // The transforms say the same as the point conversions.
            const N3Vector pixel = N3VectorApplyTransform(
                N3VectorMake(view.ConvertFromGL2NSView(p).x(), view.ConvertFromGL2NSView(p).y(), 0),
                view.viewToPixTransform());
            EXPECT_NEAR(pixel.x, p.x(), 1e-9);
            EXPECT_NEAR(pixel.y, p.y(), 1e-9);
            double dicom[3];
            ASSERT_TRUE(view.ConvertFromNSView2DICOM(view.ConvertFromGL2NSView(p), dicom));
            EXPECT_NEAR(dicom[0], spec.origin[0] + 0.5 * p.x(), 1e-9);
            EXPECT_NEAR(dicom[1], spec.origin[1] + 1.0 * p.y(), 1e-9);
            EXPECT_NEAR(dicom[2], spec.origin[2], 1e-9);
            const N3Vector patient = N3VectorApplyTransform(N3VectorMake(p.x(), p.y(), 2.0), view.pixToDicomTransform());
            EXPECT_NEAR(patient.x, dicom[0], 1e-9);
            EXPECT_NEAR(patient.y, dicom[1], 1e-9);
            EXPECT_NEAR(patient.z, dicom[2] + 2.0, 1e-9);  // z in mm along the normal
            const QPointF projected = view.ConvertFromDICOM2NSView(dicom);
            EXPECT_NEAR(projected.x(), view.ConvertFromGL2NSView(p).x(), 1e-9);
            EXPECT_NEAR(projected.y(), view.ConvertFromGL2NSView(p).y(), 1e-9);
        }
    }
    EXPECT_DOUBLE_EQ(view.pixelSpacingX(), 0.5);
    EXPECT_DOUBLE_EQ(view.pixelSpacingY(), 1.0);
}

TEST(DCMViewConversions, AngleBetweenVectorsInRadians) {
    struct Case {
        N3Vector a, b;
        double radians;
    };
    const Case cases[] = {
        {{1, 0, 0}, {0, 1, 0}, kPi / 2}, {{2, 0, 0}, {5, 0, 0}, 0.0},         {{1, 0, 0}, {-3, 0, 0}, kPi},
        {{1, 1, 0}, {0, 1, 0}, kPi / 4}, {{0, 0, 0}, {1, 0, 0}, 0.0},          {{0, 0.3, 0}, {0, 0, -2}, kPi / 2},
    };
    for (const Case& c : cases) EXPECT_NEAR(DCMView::angleBetweenVector(c.a, c.b), c.radians, 1e-12);
}

TEST(DCMViewTools, LengthToolDrawsALineWithTheMouse) {
    ShownViewer s;
    NotificationLog selected(OsirixROISelectedNotification);
    NotificationLog changed(OsirixROIChangeNotification);
    s.view->setCurrentTool(DCMToolLength);
    const QPointF a(150, 200), b(400, 260);
    drag(s.view, a, b);

    ASSERT_EQ(s.view->curRoiList().size(), 1u);
    const ROIPtr line = s.view->curRoiList().front();
    EXPECT_EQ(line->type(), ROITypeLength);
    ASSERT_EQ(line->points().size(), 2u);
    for (int i = 0; i < 2; ++i) {
        const QPointF expected = s.view->ConvertFromNSView2GL(i == 0 ? a : b);
        EXPECT_NEAR(line->points()[size_t(i)]->x(), expected.x(), 1e-9);
        EXPECT_NEAR(line->points()[size_t(i)]->y(), expected.y(), 1e-9);
    }
    EXPECT_EQ(line->ROImode(), ROIModeSelected);
    EXPECT_EQ(line->pix(), s.view->curDCM());
    EXPECT_EQ(line->pixelSpacingX(), 0.5);
    // Selected once, when the line is finished; changed while it was drawn.
    EXPECT_EQ(selected.objects, std::vector<const void*>{line.get()});
    EXPECT_GE(changed.objects.size(), 2u);

    // A click without a drag draws nothing and announces nothing.
    click(s.view, QPointF(600, 100));
    EXPECT_EQ(s.view->curRoiList().size(), 1u);
    EXPECT_EQ(selected.objects.size(), 1u);
    EXPECT_EQ(line->ROImode(), ROIModeRest);  // the click elsewhere deselected it
}

TEST(DCMViewTools, OtherRegionToolsSelectionMovingAndDeleting) {
    ShownViewer s;
    DCMView* v = s.view;
    NotificationLog selected(OsirixROISelectedNotification);
    NotificationLog removed(OsirixROIRemovedFromArrayNotification);
    const double scale = v->scaleValue();

    v->setCurrentTool(DCMToolOval);
    drag(v, QPointF(300, 300), QPointF(340, 320));
    v->setCurrentTool(DCMToolClosedPolygon);
    click(v, QPointF(100, 100));
    click(v, QPointF(200, 110));
    doubleClick(v, QPointF(150, 180));
    v->setCurrentTool(DCMToolOpenPolygon);
    click(v, QPointF(500, 100));
    doubleClick(v, QPointF(500, 100));  // a single point is no polygon
    v->setCurrentTool(DCMToolText);
    click(v, QPointF(450, 450));
    v->setCurrentTool(DCMToolPoint2D);
    click(v, QPointF(520, 420));

    ROIList& list = v->curRoiList();
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0]->type(), ROITypeOval);
    EXPECT_NEAR(list[0]->rect().size.width(), 40 / scale, 1e-9);
    EXPECT_NEAR(list[0]->rect().size.height(), 20 / scale, 1e-9);
    EXPECT_EQ(list[1]->type(), ROITypeClosedPolygon);
    EXPECT_EQ(list[1]->points().size(), 3u);
    EXPECT_EQ(list[2]->type(), ROITypeText);
    EXPECT_EQ(list[2]->name(), QStringLiteral("Text"));
    EXPECT_EQ(list[3]->type(), ROITypePoint2D);
    EXPECT_EQ(selected.objects, (std::vector<const void*>{list[0].get(), list[1].get(), list[2].get(), list[3].get()}));

    // A press on the oval selects it (any region tool); dragging moves it and marks it edited.
    const ROIPtr oval = list[0];
    const QPointF centre = oval->rect().origin;
    v->setCurrentTool(DCMToolLength);
    drag(v, QPointF(300, 300), QPointF(310, 290));
    EXPECT_EQ(list.size(), 4u);
    EXPECT_EQ(selected.objects.back(), oval.get());
    EXPECT_EQ(oval->ROImode(), ROIModeSelectedForEditing);
    EXPECT_NEAR(oval->rect().origin.x(), centre.x() + 10 / scale, 1e-9);
    EXPECT_NEAR(oval->rect().origin.y(), centre.y() - 10 / scale, 1e-9);
    EXPECT_EQ(v->selectedROIs(), ROIList{oval});

    // A handle of the selected oval resizes it.
    const QPointF handle = v->ConvertFromGL2NSView(oval->rect().origin + QPointF(oval->rect().size.width(), 0));
    drag(v, handle, handle + QPointF(20, 0));
    EXPECT_NEAR(oval->rect().size.width(), 60 / scale, 1e-6);

    // The delete key removes the selected region and announces it.
    pressKey(v, Qt::Key_Backspace);
    EXPECT_EQ(list.size(), 3u);
    EXPECT_EQ(removed.objects, std::vector<const void*>{oval.get()});
    EXPECT_TRUE(std::find(list.begin(), list.end(), oval) == list.end());
}

// A text region is drawn from its point; near an edge of the view it is moved in so that its whole
// text shows (the left and top edges win for a text larger than the view), and a press on the text
// where it is drawn selects it. A text whose point lies outside the view stays where it is.
TEST(DCMViewTools, ATextNearAnEdgeIsDrawnWhollyInsideTheView) {
    ShownViewer s;
    DCMView* v = s.view;
    const double w = v->width(), h = v->height();
    const QFontMetricsF metrics(v->font());
    const QString label = QStringLiteral("#36: 4.0 x 11.0 mm");
    const double textWidth = metrics.horizontalAdvance(label) + 1.0, ascent = metrics.ascent();
    ASSERT_LT(textWidth, w / 2);
    struct Case {
        const char* name;
        QPointF at;  // the region's point in the view
        QString text;
        std::function<QPointF()> topLeft;  // where the text's box starts
    };
    const QString wide = QString(int(std::ceil(w / metrics.horizontalAdvance(QLatin1Char('M')))) + 5, QLatin1Char('M'));
    const std::vector<Case> cases = {
        {"well inside", QPointF(100, 200), label, [&] { return QPointF(100, 200 - ascent); }},
        {"right edge", QPointF(w - 20, 200), label, [&] { return QPointF(w - textWidth, 200 - ascent); }},
        {"right edge, one pixel short of it", QPointF(w - textWidth - 1, 200), label,
         [&] { return QPointF(w - textWidth - 1, 200 - ascent); }},
        {"bottom edge", QPointF(100, h - 2), label, [&] { return QPointF(100, h - metrics.height() - 1.0); }},
        {"top edge", QPointF(100, 2), label, [&] { return QPointF(100, 0); }},
        {"bottom right corner", QPointF(w - 1, h - 1), label, [&] { return QPointF(w - textWidth, h - metrics.height() - 1.0); }},
        {"wider than the view", QPointF(40, 200), wide, [&] { return QPointF(0, 200 - ascent); }},
        {"point right of the view", QPointF(w + 10, 200), label, [&] { return QPointF(w + 10, 200 - ascent); }},
        {"point below the view", QPointF(100, h + 30), label, [&] { return QPointF(100, h + 30 - ascent); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        v->curRoiList().clear();
        auto text = std::make_shared<ROI>(DCMToolText, v->pixelSpacingX(), v->pixelSpacingY(), QPointF());
        text->setName(c.text);
        text->setROIRect({v->ConvertFromNSView2GL(c.at), QSizeF(0.0, 0.0)});
        v->curRoiList().push_back(text);
        const QRectF box = v->textRegionRect(*text);
        EXPECT_NEAR(box.left(), c.topLeft().x(), 1e-6);
        EXPECT_NEAR(box.top(), c.topLeft().y(), 1e-6);
        if (!QRectF(0, 0, w, h).contains(c.at)) continue;
        // The text is drawn in its box: yellow pixels inside it, none just left of it (within the
        // text's height).
        text->setColor(RGBColor{65535, 65535, 0});
        text->setOpacity(1.0f);
        const QImage picture = v->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const auto yellow = [&](int x, int y) {
            const QColor p(picture.pixel(x, y));
            return p.red() > 200 && p.green() > 200 && p.blue() < 80;
        };
        int inside = 0, before = 0;
        for (int y = std::max(0, int(box.top())); y < std::min(int(h), int(box.bottom())); ++y) {
            for (int x = std::max(0, int(box.left())); x < std::min(int(w), int(box.right())); ++x) inside += yellow(x, y);
            for (int x = std::max(0, int(box.left()) - 12); x < int(box.left()) - 1; ++x) before += yellow(x, y);
        }
        EXPECT_GT(inside, 20);
        EXPECT_EQ(before, 0);
        // A press on the middle of the drawn text finds the region.
        EXPECT_EQ(v->clickInROI(v->ConvertFromNSView2GL(box.center())), text);
    }
    v->curRoiList().clear();
}

TEST(DCMViewNotifications, DrawObjectsIsPostedAtEveryDraw) {
    ShownViewer s;
    NotificationLog drawn(OsirixDrawObjectsNotification);
    s.view->display();
    s.view->display();
    EXPECT_EQ(drawn.objects, (std::vector<const void*>{s.view, s.view}));
}

TEST(DCMViewEvents, PluginsSeeEveryEventFirstAndMayConsumeIt) {
    ShownViewer s;
    DCMView* v = s.view;
    RecordingFilter& filter = recorder();
    v->setCurrentTool(DCMToolLength);

    filter.consume = true;
    drag(v, QPointF(100, 100), QPointF(300, 300));
    const long index = v->curImage();
    wheel(v, QPointF(200, 200), -120);
    pressKey(v, Qt::Key_Down);
    EXPECT_TRUE(v->curRoiList().empty());
    EXPECT_EQ(v->curImage(), index);
    using T = platform::EventType;
    EXPECT_EQ(pointerAndKeyEvents(filter.types), (std::vector<T>{T::LeftMouseDown, T::LeftMouseDragged, T::LeftMouseDragged,
                                                                  T::LeftMouseUp, T::ScrollWheel, T::KeyDown, T::KeyUp}));
    EXPECT_EQ(filter.lastViewer, &s.viewer);
    EXPECT_TRUE(filter.sawCurrentEvent);

    // Not consumed: the view handles them.
    filter.consume = false;
    filter.types.clear();
    drag(v, QPointF(100, 100), QPointF(300, 300));
    ASSERT_EQ(v->curRoiList().size(), 1u);
    pressKey(v, Qt::Key_Delete);
    EXPECT_TRUE(v->curRoiList().empty());
    wheel(v, QPointF(200, 200), -120);
    EXPECT_EQ(v->curImage(), index + 1);
    pressKey(v, Qt::Key_Down);
    EXPECT_EQ(v->curImage(), index + 2);
    EXPECT_EQ(pointerAndKeyEvents(filter.types).size(), 4u + 2u + 1u + 2u);
}

TEST(DCMViewHooks, MouseHookPointsInstallAndRemove) {
    ShownViewer s;
    DCMView* v = s.view;
    v->setCurrentTool(DCMToolLength);
    using Signature = DCMView::EventSignature;

    // A before-hook on this view that drops the event: the view draws nothing.
    int seen = 0;
    platform::HookToken drop = platform::Hooks::before<Signature>(
        v, "DCMView", "mouseDown:", [&seen](DCMView*, std::optional<platform::Event>& event) {
            ++seen;
            EXPECT_TRUE(event.has_value());
            event.reset();
        });
    ASSERT_TRUE(drop);
    drag(v, QPointF(100, 100), QPointF(300, 300));
    EXPECT_EQ(seen, 1);
    EXPECT_TRUE(v->curRoiList().empty());
    EXPECT_TRUE(drop.remove());
    drag(v, QPointF(100, 100), QPointF(300, 300));
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(v->curRoiList().size(), 1u);

    // A class-wide after-hook sees the drags of every view; an instead-hook on the wheel replaces it.
    std::vector<QPointF> drags;
    platform::HookToken after = platform::Hooks::after<DCMView, Signature>(
        "DCMView", "mouseDragged:", [&drags](DCMView*, const std::optional<platform::Event>& event) {
            drags.push_back(event->locationInWindow());
        });
    platform::HookToken nowheel =
        platform::Hooks::instead<Signature>(v, "DCMView", "scrollWheel:", [](DCMView*, std::optional<platform::Event>&) {});
    ASSERT_TRUE(after && nowheel);
    const long index = v->curImage();
    wheel(v, QPointF(200, 200), -120);
    EXPECT_EQ(v->curImage(), index);
    v->setCurrentTool(DCMToolMove);
    drag(v, QPointF(100, 100), QPointF(140, 100));
    EXPECT_EQ(drags.size(), 2u);
    EXPECT_EQ(drags.back(), windowPoint(v, QPointF(140, 100)));
    after.remove();
    nowheel.remove();
    wheel(v, QPointF(200, 200), -120);
    EXPECT_EQ(v->curImage(), index + 1);

    // setOriginX:Y: takes replaced arguments; drawRect: runs its after-hooks at each draw.
    platform::HookToken origin = platform::Hooks::before<void(float, float)>(
        v, "DCMView", "setOriginX:Y:", [](DCMView*, float& x, float&) { if (x == 0.0f) x = 3.5f; });
    v->setOriginX(0.0f, -2.0f);
    EXPECT_EQ(v->origin(), QPointF(3.5, -2.0));
    origin.remove();
    v->setOriginX(0.0f, -2.0f);
    EXPECT_EQ(v->origin(), QPointF(0.0, -2.0));
    int draws = 0;
    platform::HookToken drawn =
        platform::Hooks::after<void(QRectF)>(v, "DCMView", "drawRect:", [&draws](DCMView*, const QRectF&) { ++draws; });
    v->display();
    drawn.remove();
    v->display();
    EXPECT_EQ(draws, 1);
}

// The region window tells when it becomes the key window: once when it is shown, again only after
// another window was key in between.
TEST(ROIWindowTest, BecomingKeyIsPostedOncePerActivation) {
    auto region = std::make_shared<ROI>(ROITypeLength, 0.5, 0.5, QPointF(0, 0));
    std::vector<const void*> posted;
    auto& center = platform::NotificationCenter::defaultCenter();
    const auto token = center.addObserver(QString::fromLatin1(NSWindowDidBecomeKeyNotification), QVariant(), &posted,
                                          [&](const platform::Notification& n) { posted.push_back(n.objectAs<QWidget>()); });
    // The observer goes however the test ends (it refers to this frame).
    struct Removal {
        platform::NotificationCenter& center;
        platform::NotificationCenter::Token token;
        ~Removal() { center.removeObserver(token); }
    } removal{center, token};
    std::unique_ptr<ROIWindow> window(ROIWindow::showForROI(region, nullptr));
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0], static_cast<const void*>(static_cast<QWidget*>(window.get())));
    QEvent activate(QEvent::WindowActivate), deactivate(QEvent::WindowDeactivate);
    QApplication::sendEvent(window.get(), &activate);  // the window system's activation that follows
    EXPECT_EQ(posted.size(), 1u);
    QApplication::sendEvent(window.get(), &deactivate);
    QApplication::sendEvent(window.get(), &activate);
    EXPECT_EQ(posted.size(), 2u);
    EXPECT_EQ(ROIWindow::showForROI(region, nullptr), window.get());  // raised again while key: nothing new
    EXPECT_EQ(posted.size(), 2u);
}

TEST(ROIWindowTest, DoubleClickOpensTheRegionWindowWhichEditsTheRegions) {
    ShownViewer s;
    DCMView* v = s.view;
    // Regions named "Canal" on two images, one of another name.
    ROIPtr here = s.viewer.newROI(ROITypeOval);
    here->setROIRect({QPointF(8, 6), QSizeF(3, 2)});
    here->setName(QStringLiteral("Canal"));
    ROIPtr there = here->copy();
    ROIPtr other = here->copy();
    other->setName(QStringLiteral("Other"));
    v->curRoiList().push_back(here);
    s.viewer.roiList()[0].push_back(there);
    s.viewer.roiList()[1].push_back(other);

    v->setCurrentTool(DCMToolOval);
    doubleClick(v, v->ConvertFromGL2NSView(QPointF(8, 6)));
    ROIWindow* window = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (ROIWindow* candidate = ROIWindow::fromWindow(w)) window = candidate;
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->curROI(), here);
    EXPECT_EQ(ROIWindow::windowNibName(), QStringLiteral("ROI"));
    EXPECT_EQ(window->name->text(), QStringLiteral("Canal"));
    EXPECT_EQ(ROIWindow::fromWindow(s.viewer.window()), nullptr);

    window->comments->setPlainText(QStringLiteral("NerveL"));
    EXPECT_EQ(here->comments(), QStringLiteral("NerveL"));
    EXPECT_TRUE(there->comments().isEmpty());
    window->allWithSameName->setChecked(true);
    window->comments->setPlainText(QStringLiteral("NerveR"));
    EXPECT_EQ(there->comments(), QStringLiteral("NerveR"));
    EXPECT_TRUE(other->comments().isEmpty());
    window->name->setText(QStringLiteral("Canal L"));
    emit window->name->editingFinished();
    EXPECT_EQ(here->name(), QStringLiteral("Canal L"));
    EXPECT_EQ(there->name(), QStringLiteral("Canal L"));
    EXPECT_EQ(other->name(), QStringLiteral("Other"));

    // Changes made elsewhere show in the window; a second double click raises the same window.
    here->setComments(QStringLiteral("Maxillon Implant Guide"));
    EXPECT_EQ(window->comments->toPlainText(), QStringLiteral("Maxillon Implant Guide"));
    EXPECT_EQ(ROIWindow::showForROI(here, &s.viewer), window);
    delete window;
}
