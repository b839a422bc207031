// Implant planning on the sections in a running workspace on the mandible phantom: placing an
// implant by drawing its axis, its drawings on the transverse and panoramic views, following the
// section along the arch, and "ImplantChanged" for another section.
#include <QFontMetricsF>
#include <QVariant>

#include <algorithm>
#include <cmath>

#include "plugin/cpr/WorkspaceTools.h"
#include "tests/support/plugin/ImplantFixture.h"
#include "host/cpr/CPRController.h"
#include "host/plugins/HostInfo.h"
#include "host/plugins/HostNotifications.h"
#include "host/widgets/SplitView.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "plugin/core/MXConstants.h"
#include "plugin/cpr/CPRControllerMXAdd.h"
#include "plugin/implant/MXImplant.h"
#include "plugin/implant/ImplantRunEditor.h"
#include "plugin/implant/MXImplantEditing.h"
#include "plugin/implant/MXImplantFollowing.h"
#include "plugin/implant/MXImplantMarks.h"
#include "plugin/implant/MXImplantSections.h"
#include "plugin/hub/Updates.h"
#include "plugin/services/MXGlobals.h"
#include "plugin/services/MXImplantServices.h"

namespace {

using implantfx::toN3;
using mx::MXImplant;

constexpr RGBColor kGreen{0, 65535, 0};
constexpr RGBColor kTooLong{230 * 257, 110 * 257, 86 * 257};

ROIPtr withComment(const ROIList& list, const QString& comment) {
    for (const ROIPtr& roi : list)
        if (roi && roi->comments() == comment) return roi;
    return nullptr;
}

ROIPtr ofType(const ROIList& list, long type) {
    for (const ROIPtr& roi : list)
        if (roi && roi->type() == type) return roi;
    return nullptr;
}

class ImplantPlanning : public implantfx::JawRunTest {
protected:
    void SetUp() override {
        JawRunTest::SetUp();
        static const std::shared_ptr<implantfx::JawPhantom> mandible = implantfx::makePhantom(mx::phantom::Jaw::Mandible);
        startOn(mandible);
        // The transverse view draws the outline itself while there is no 3D window.
        pluginfx::close3DWindow(filter);
        ASSERT_EQ(filter->srController(), nullptr);
        for (const auto& tooth : jaw->volume.geometry.teeth)
            if (!tooth.present) gaps.push_back(&tooth);
        ASSERT_EQ(gaps.size(), 2u);
    }

    // Draws an axis at a gap, `depth` mm down from the crest; answers its record.
    mx::TransverseViewDataPtr placeAtGap(const mx::phantom::Tooth& tooth, double depth = 14.0) {
        moveSectionThrough(toN3(tooth.crest));
        drawAxis(toN3(tooth.crest), N3VectorAdd(toN3(tooth.crest), N3VectorMake(0, 0, -depth)));
        return current();
    }


    std::vector<const mx::phantom::Tooth*> gaps;
};

TEST_F(ImplantPlanning, AnAxisDrawnWithTheImplantToolBecomesTheSectionsImplant) {
    int displays = 0;
    const auto token = platform::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(mx::MXTransverseViewImplantDisplayNotification), nullptr, this,
        [&](const platform::Notification&) { ++displays; });
    const mx::TransverseViewDataPtr record = placeAtGap(*gaps[0]);
    platform::NotificationCenter::defaultCenter().removeObserver(token);
    ASSERT_NE(record, nullptr);
    ASSERT_TRUE(record->containsImplant());
    EXPECT_GT(displays, 0);
    // The default implant.
    EXPECT_EQ(record->implantId(), filter->implantRecords().currentImplant.defaultImplantId);
    EXPECT_EQ(record->implantNumber(), QStringLiteral("--"));
    EXPECT_FLOAT_EQ(record->implantMDAngle(), 0.0f);
    EXPECT_FALSE(record->autoWidth());
    EXPECT_FLOAT_EQ(record->implantWidth(),
                    filter->catalogue()->implantWidthForImplantId(record->implantId(), 0.4f, MXImplant::boneLengthFromParentRoi(*record->parentROI())));
    EXPECT_GT(record->implantLength(), 0.0f);
    EXPECT_TRUE(record->roiList()->empty());  // the axis is the implant, not a measurement
    // On the transverse view: the axis (selected for editing), the outline and the label.
    const ROIList& regions = view->curRoiList();
    const ROIPtr axis = withComment(regions, QStringLiteral("Maxillon Implant Guide"));
    ASSERT_EQ(axis, record->parentROI());
    EXPECT_EQ(axis->ROImode(), ROIModeSelectedForEditing);
    EXPECT_EQ(axis->rgbcolor(), record->implantLength() >= MXImplant::boneLengthFromParentRoi(*axis) ? kTooLong : kGreen);
    EXPECT_FLOAT_EQ(axis->thickness(), 3.0f);
    const ROIPtr outline = withComment(regions, QStringLiteral("Maxillon Implant"));
    ASSERT_NE(outline, nullptr);
    EXPECT_EQ(outline->type(), ROITypeClosedPolygon);
    EXPECT_GE(outline->points().size(), 5u);
    EXPECT_FALSE(outline->selectable());
    EXPECT_EQ(outline->rgbcolor(), record->implantROIColor());
    const ROIPtr label = ofType(regions, ROITypeText);
    ASSERT_EQ(label, record->textROI());
    EXPECT_EQ(label->name(), QStringLiteral("%1 x %2 mm")
                                 .arg(QString::number(double(record->implantWidth()) * 10.0, 'f', 1),
                                      QString::number(double(record->implantLength()) * 10.0, 'f', 1)));
    // The label of a lower-jaw implant: 2 mm right of the platform, 3 mm above it.
    const QPointF platform = axis->points()[0]->point();
    EXPECT_NEAR(label->rect().origin.x(), platform.x() + 2.0 / axis->pixelSpacingX(), 1e-6);
    EXPECT_NEAR(label->rect().origin.y(), platform.y() - 3.0 / axis->pixelSpacingY(), 1e-6);
    // On the panoramic view: its mark and label at the section's place.
    const ROIList& marks = filter->cprRecords().cprView.data()->reformationView()->curRoiList();
    const ROIPtr mark = withComment(marks, QStringLiteral("Implant-TSP:") + filter->implantRecords().ftspKey);
    ASSERT_NE(mark, nullptr);
    ASSERT_TRUE(filter->implantRecords().cprViewDataDic.contains(filter->implantRecords().ftspKey));
    EXPECT_EQ(filter->implantRecords().cprViewDataDic.value(filter->implantRecords().ftspKey)->markROI(), mark);
    EXPECT_EQ(filter->implantRecords().cprViewDataDic.value(filter->implantRecords().ftspKey)->textROI()->name(), QStringLiteral("--"));
    const double x = double(record->transverseSectionPosition()) * double(filter->cprRecords().cprView.data()->reformationView()->curDCM()->pwidth());
    EXPECT_NEAR(mark->points().front()->x(), x, 3.0 / filter->cprRecords().cprView.data()->reformationView()->pixelSpacingX());
}

// At the transverse views' default scale the section fills the view, and the size label of a
// numbered implant, which starts 2 mm right of the platform in the view's middle, shows whole in a
// pane too narrow for it to end there: it is drawn moved in from the right edge. Both jaws (the
// maxillary label lies below the platform).
TEST_F(ImplantPlanning, ANumberedImplantsLabelShowsWholeAtTheDefaultScale) {
    static const std::shared_ptr<implantfx::JawPhantom> maxilla = implantfx::makePhantom(mx::phantom::Jaw::Maxilla);
    for (const bool upper : {false, true}) {
        SCOPED_TRACE(upper ? "maxilla" : "mandible");
        if (upper) {
            startOn(maxilla);
            pluginfx::close3DWindow(filter);
            gaps.clear();
            for (const auto& tooth : jaw->volume.geometry.teeth)
                if (!tooth.present) gaps.push_back(&tooth);
            ASSERT_FALSE(gaps.empty());
        }
        // The sections 300 pixels wide each, as on a small screen: the three side by side in a
        // column of 900.
        CPRController* c = filter->cprController();
        c->window()->resize(1500, c->window()->height());
        ASSERT_TRUE(pluginfx::processEventsUntil([&] { return c->verticalSplit->length() > 1400; }));
        c->verticalSplit->setPositionOfDivider(c->verticalSplit->length() - 900, 0);
        ASSERT_TRUE(pluginfx::processEventsUntil([&] { return view->width() <= 300; }));
        const mx::TransverseViewDataPtr record = placeAtGap(*gaps[0], upper ? -14.0 : 14.0);
        ASSERT_NE(record, nullptr);
        ASSERT_TRUE(record->containsImplant());
        record->setImplantNumber(QStringLiteral("36"));
        mx::MXImplantServices::shared()->loadROIfromDIC(*filter);
        pluginfx::processEventsUntil([] { return true; });
        EXPECT_FLOAT_EQ(view->scaleValue(), 0.5f);
        const DCMPix* pix = view->curDCM();
        ASSERT_NE(pix, nullptr);
        const double w = view->width(), h = view->height();
        // The section covers the view.
        const QPointF first = view->ConvertFromGL2NSView(QPointF(-0.5, -0.5));
        const QPointF last = view->ConvertFromGL2NSView(QPointF(pix->pwidth() - 0.5, pix->pheight() - 0.5));
        EXPECT_NEAR(first.x(), 0.0, 2.0);
        EXPECT_NEAR(first.y(), 0.0, 2.0);
        EXPECT_NEAR(last.x(), w, 2.0);
        EXPECT_NEAR(last.y(), h, 2.0);
        // The label: at its place in the image, and where it ends from there it would be cut.
        const ROIPtr label = record->textROI();
        ASSERT_NE(label, nullptr);
        ASSERT_TRUE(label->name().startsWith(QStringLiteral("#36: ")));
        const QPointF platform = record->parentROI()->points()[0]->point();
        EXPECT_NEAR(label->rect().origin.x(), platform.x() + 2.0 / pix->pixelSpacingX(), 1e-6);
        EXPECT_NEAR(label->rect().origin.y(), platform.y() + (upper ? 3.0 : -3.0) / pix->pixelSpacingY(), 1e-6);
        const QPointF anchor = view->ConvertFromGL2NSView(label->rect().origin);
        ASSERT_TRUE(QRectF(0, 0, w, h).contains(anchor));
        ASSERT_GT(anchor.x() + QFontMetricsF(view->font()).horizontalAdvance(label->name()), w) << "a pane wide enough for the label";
        // Drawn whole inside the view.
        const QRectF box = view->textRegionRect(*label);
        EXPECT_GE(box.left(), 0.0);
        EXPECT_GE(box.top(), 0.0);
        EXPECT_LE(box.right(), w);
        EXPECT_LE(box.bottom(), h);
        EXPECT_NEAR(box.bottom() - QFontMetricsF(view->font()).descent() - 1.0, anchor.y(), 1.0);
    }
}

TEST_F(ImplantPlanning, OtherLinesStayMeasurements) {
    const mx::phantom::Tooth& tooth = *gaps[0];
    moveSectionThrough(toN3(tooth.crest));
    const N3Vector crest = toN3(tooth.crest);
    const N3Vector across = N3VectorNormalize(implantfx::frameAt(*filter->curvedPath(), filter->curvedPath()->transverseSectionPosition()).n);
    struct Case {
        const char* name;
        int tool;
        double length;  // mm
        double offset;  // mm across the section
    };
    const Case cases[] = {
        {"a line of 0.9 mm", 1001, 0.9, 12.0},
        {"a line drawn with a host tool", 1000, 10.0, -12.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        filter->cprExtensions()->tools().setMXTool(c.tool);
        const N3Vector from = N3VectorAdd(crest, N3VectorScalarMultiply(across, c.offset));
        drawAxis(from, N3VectorAdd(from, N3VectorMake(0, 0, -c.length)));
        ASSERT_NE(current(), nullptr);
        EXPECT_FALSE(current()->containsImplant());
        EXPECT_EQ(current()->roiList()->size(), size_t(&c - cases + 1));
    }
    // With the implant drawn (beside the measurements), a second line with the implant tool is a
    // measurement of the section.
    filter->cprExtensions()->tools().setMXTool(1001);
    const N3Vector entry = crest;
    drawAxis(entry, N3VectorAdd(entry, N3VectorMake(0, 0, -12)));
    ASSERT_TRUE(current()->containsImplant());
    const platform::Point2D before = current()->parentROIRelativePoints()[0];
    const N3Vector aside = N3VectorAdd(crest, N3VectorScalarMultiply(across, 6.0));
    drawAxis(aside, N3VectorAdd(aside, N3VectorMake(0, 0, -8)));
    EXPECT_EQ(current()->parentROIRelativePoints()[0].x, before.x);
    EXPECT_EQ(current()->roiList()->size(), 3u);
}

TEST_F(ImplantPlanning, TheSectionFollowsTheCurveOnlyBeyondHalfTheImplantsWidth) {
    // The implant edited before was tilted.
    filter->implantRecords().currentImplant.MDAngle = 7.0f;
    const mx::TransverseViewDataPtr record = placeAtGap(*gaps[0]);
    ASSERT_TRUE(record && record->containsImplant());
    const QString key = filter->implantRecords().ftspKey;
    // The current implant (the run's implant records') is the record's, with its real size, upright.
    EXPECT_EQ(filter->implantRecords().currentImplant.width, record->implantWidth());
    EXPECT_EQ(filter->implantRecords().currentImplant.length, record->implantLength());
    EXPECT_FLOAT_EQ(filter->implantRecords().currentImplant.MDAngle, 0.0f);
    const float half = float(double(record->implantWidth()) * 10.0 / 2.0 / panoramicWidthMm());
    const float direction = record->transverseSectionPosition() > 0.5f ? -1.0f : 1.0f;
    // Less than half the width away, in another 0.01 step: the implant's section stays current.
    const float near = record->transverseSectionPosition() + direction * 0.8f * half;
    ASSERT_NE(mx::MaxillonPluginFilter::ftspKeyWithFtsp(near), key);
    filter->curvedPath()->setTransverseSectionPosition(near);
    EXPECT_EQ(filter->implantRecords().ftspKey, key);
    EXPECT_EQ(filter->implantRecords().transverseViewData, record);
    // Beyond it: a section without data, the default implant.
    filter->curvedPath()->setTransverseSectionPosition(record->transverseSectionPosition() + direction * 1.2f * half);
    EXPECT_NE(filter->implantRecords().ftspKey, key);
    EXPECT_EQ(filter->implantRecords().transverseViewData, nullptr);
    EXPECT_EQ(filter->implantRecords().currentImplant.number, QStringLiteral("--"));
    EXPECT_EQ(filter->implantRecords().currentImplant.implantId, filter->implantRecords().currentImplant.defaultImplantId);
    EXPECT_FLOAT_EQ(filter->implantRecords().currentImplant.drillWidth, 0.4f);
    EXPECT_FLOAT_EQ(filter->implantRecords().currentImplant.MDAngle, 0.0f);
    EXPECT_EQ(withComment(view->curRoiList(), QStringLiteral("Maxillon Implant")), nullptr);
    // Back onto the implant: its values are current again and it is drawn.
    record->setImplantNumber(QStringLiteral("36"));
    record->setImplantMDAngle(12.0f);
    mx::MXImplantFollowing(*filter).moveTspToImplantAtTspKey(key);
    EXPECT_EQ(filter->implantRecords().ftspKey, key);
    EXPECT_EQ(filter->implantRecords().currentImplant.number, QStringLiteral("36"));
    EXPECT_FLOAT_EQ(filter->implantRecords().currentImplant.MDAngle, 12.0f);
    EXPECT_EQ(filter->implantRecords().currentImplant.width, record->implantWidth());
    EXPECT_FALSE(filter->implantRecords().currentImplant.isMaxillary);
    EXPECT_NE(withComment(view->curRoiList(), QStringLiteral("Maxillon Implant")), nullptr);
    EXPECT_TRUE(ofType(view->curRoiList(), ROITypeText)->name().startsWith(QStringLiteral("#36: ")));
    // The straightened angle is held at 0.
    filter->cprController()->setStraightenedCPRAngle(15.0);
    EXPECT_EQ(filter->cprController()->straightenedCPRAngle(), 0.0);
}

// A section that holds only a measurement stays current for moves of less than 1 mm along the arch
// (half of 2 mm), also into another 0.01 step, and is left from 1 mm on.
TEST_F(ImplantPlanning, ASectionWithOnlyAMeasurementIsLeftOneMillimetreAway) {
    const double width = panoramicWidthMm();
    const float position = 0.305f - float(0.5 / width);
    filter->curvedPath()->setTransverseSectionPosition(position);
    const QString key = filter->implantRecords().ftspKey;
    const DCMPix* pix = view->curDCM();
    auto measurement = std::make_shared<ROI>(ROITypeLength, pix->pixelSpacingX(), pix->pixelSpacingY(), QPointF());
    measurement->setPoints({MyPoint::point(QPointF(50, 50)), MyPoint::point(QPointF(50, 50 + 8.0 / pix->pixelSpacingY()))});
    view->curRoiList().push_back(measurement);
    mx::MXImplantSections(*filter).transverseViewDataDicUpdate();
    const mx::TransverseViewDataPtr record = filter->implantRecords().transverseViewData;
    ASSERT_TRUE(record && !record->containsImplant());
    ASSERT_FLOAT_EQ(record->transverseSectionPosition(), position);
    const struct {
        double mm;
        bool stays;
    } moves[] = {{0.8, true}, {0.95, true}, {1.05, false}};
    for (const auto& m : moves) {
        SCOPED_TRACE(m.mm);
        const float to = position + float(m.mm / width);
        ASSERT_NE(mx::MaxillonPluginFilter::ftspKeyWithFtsp(to), key);
        filter->curvedPath()->setTransverseSectionPosition(to);
        EXPECT_EQ(filter->implantRecords().ftspKey == key, m.stays);
        EXPECT_EQ(filter->implantRecords().transverseViewData == record, m.stays);
        if (!m.stays) break;
    }
}

// Selecting an implant's axis again stores its points again and selects it, but leaves the
// implant's values alone: its system, number and mesio-distal angle stay.
TEST_F(ImplantPlanning, SelectingAnAxisAgainKeepsTheImplantsValues) {
    const mx::TransverseViewDataPtr record = placeAtGap(*gaps[0]);
    ASSERT_TRUE(record && record->containsImplant());
    qint64 system = -1;
    for (qint64 id = 0; id < 42 && system < 0; ++id)
        if (id != record->implantId() && !filter->catalogue()->isBoneScrewForImplantId(id) && !filter->catalogue()->isAnchorPinForImplantId(id))
            system = id;
    record->setImplantId(system);
    record->setImplantNumber(QStringLiteral("36"));
    record->setImplantMDAngle(7.5f);
    const ROIPtr axis = record->parentROI();
    ASSERT_NE(axis, nullptr);
    const platform::Point2D before = record->parentROIRelativePoints()[1];
    axis->points()[1]->move(4.0, 0.0);
    platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(OsirixROISelectedNotification), static_cast<const void*>(axis.get()));
    EXPECT_EQ(record->implantId(), system);
    EXPECT_EQ(record->implantNumber(), QStringLiteral("36"));
    EXPECT_FLOAT_EQ(record->implantMDAngle(), 7.5f);
    EXPECT_NEAR(record->parentROIRelativePoints()[1].x, before.x + 4.0 * view->pixelSpacingX(), 1e-6);
    EXPECT_EQ(record->parentROI()->ROImode(), ROIModeSelectedForEditing);
}

// The same axis drawn again over the implant's own, from its platform down to its apex, takes the
// platform's handle and drags it onto the apex: an axis of no length is no axis, and the implant
// keeps its axis and its size (this once left a 0.00 mm axis and the catalogue's smallest implant,
// 4.0 x 6.0 mm, at the curve's very start). At a gap and at the start of the curve.
TEST_F(ImplantPlanning, AnAxisDraggedToNoLengthLeavesTheImplantAsItWas) {
    const N3Vector gap = toN3(gaps[0]->crest);
    const implantfx::Frame start = implantfx::frameAt(*filter->curvedPath(), 0.0);
    const N3Vector curveStart = N3VectorMake(start.c.x, start.c.y, jaw->volume.geometry.boneTopZ);
    for (const N3Vector& crest : {gap, curveStart}) {
        SCOPED_TRACE(crest.x);
        moveSectionThrough(crest);
        const N3Vector apex = N3VectorAdd(crest, N3VectorMake(0, 0, -14.0));
        drawAxis(crest, apex);
        const mx::TransverseViewDataPtr record = current();
        ASSERT_TRUE(record && record->containsImplant());
        const mx::RelativePointList axis = record->parentROIRelativePoints();
        const float width = record->implantWidth(), length = record->implantLength();
        drawAxis(crest, apex);
        mxtest::clock().drain();
        ASSERT_TRUE(current() && current()->containsImplant());
        EXPECT_EQ(current(), record);
        for (int i = 0; i < 2; ++i) {
            EXPECT_NEAR(record->parentROIRelativePoints()[i].x, axis[i].x, 1e-9) << i;
            EXPECT_NEAR(record->parentROIRelativePoints()[i].y, axis[i].y, 1e-9) << i;
        }
        EXPECT_FLOAT_EQ(record->implantWidth(), width);
        EXPECT_FLOAT_EQ(record->implantLength(), length);
        const ROIPtr shown = axisOnView();
        ASSERT_NE(shown, nullptr);
        EXPECT_NEAR(shown->LengthInCm(shown->points()[0]->point(), shown->points()[1]->point()) * 10.0, 14.0, 0.3);
    }
}

TEST_F(ImplantPlanning, AChangeOfAnotherImplantLeavesTheTransverseViewAndMeasuresOnThatSection) {
    const mx::TransverseViewDataPtr first = placeAtGap(*gaps[0]);
    const QString firstKey = filter->implantRecords().ftspKey;
    const mx::TransverseViewDataPtr second = placeAtGap(*gaps[1]);
    const QString secondKey = filter->implantRecords().ftspKey;
    ASSERT_TRUE(first && second && firstKey != secondKey);
    // The section on show holds no bone any more: a width measured on it would be the narrowest.
    DCMPix* onShow = view->curDCM();
    std::fill_n(onShow->fImage(), onShow->pwidth() * onShow->pheight(), -1000.0f);
    const ROIList shown = view->curRoiList();
    // The other implant's width becomes automatic: it is measured on its own section's image.
    first->setImplantWidth(0.0f);
    platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(mx::MXImplantDidChangeNotification), QVariant(firstKey));
    EXPECT_EQ(view->curRoiList(), shown);
    const ROIPtr axis = mx::MXImplantDisplay(*filter).axisOnCurrentImageForTspKey(firstKey);
    CPRController* controller = filter->cprController();
    const auto own = controller->generator().transverseSection(controller->curvedPath()->bezierPath(), first->transverseSectionPosition(),
                                                               view->curDCM()->pwidth(), view->curDCM()->pheight(),
                                                               view->curDCM()->pixelSpacingX());
    const float bone = MXImplant::boneLengthFromParentRoi(*axis);
    const float measured = MXImplant::boneWidthFromParentRoi(*axis, own.get());
    EXPECT_FLOAT_EQ(first->implantWidth(), filter->catalogue()->implantWidthForImplantId(first->implantId(), measured, bone));
    EXPECT_GT(first->implantWidth(), 0.0f);
    ASSERT_NE(filter->catalogue()->implantWidthForImplantId(first->implantId(), measured, bone),
              filter->catalogue()->implantWidthForImplantId(first->implantId(), 0.3f, bone));
    // Its mark was drawn again; the current implant is still the second.
    EXPECT_NE(withComment(filter->cprRecords().cprView.data()->reformationView()->curRoiList(), QStringLiteral("Implant-TSP:") + firstKey), nullptr);
    EXPECT_EQ(filter->implantRecords().ftspKey, secondKey);
}

TEST_F(ImplantPlanning, PanoramicMarksShowTheSelectionTheTiltAndSectionsWithoutImplant) {
    const mx::TransverseViewDataPtr first = placeAtGap(*gaps[0]);
    const QString firstKey = filter->implantRecords().ftspKey;
    placeAtGap(*gaps[1]);
    const QString secondKey = filter->implantRecords().ftspKey;
    CPRStraightenedView* panoramic = filter->cprRecords().cprView.data()->reformationView();
    // The second implant is selected: the first's mark is pale green.
    const ROIPtr firstMark = withComment(panoramic->curRoiList(), QStringLiteral("Implant-TSP:") + firstKey);
    ASSERT_NE(firstMark, nullptr);
    EXPECT_EQ(firstMark->rgbcolor(), (RGBColor{205 * 257, 240 * 257, 184 * 257}));
    EXPECT_EQ(withComment(panoramic->curRoiList(), QStringLiteral("Implant-TSP:") + secondKey)->rgbcolor(),
              filter->implantRecords().transverseViewData->implantROIColor());
    // An implant leaning more than 60 degrees is seen end-on: an oval about its entry.
    // Tilted through the implant's editor, whose announcement redraws the marks.
    ASSERT_TRUE(mx::implant::runEditor(filter).setBuccoLingualAngle(firstKey, first->implantBLAngle() + 75.0f));
    const ROIPtr oval = withComment(panoramic->curRoiList(), QStringLiteral("Implant-TSP:") + firstKey);
    ASSERT_NE(oval, nullptr);
    EXPECT_EQ(oval->type(), ROITypeOval);
    const double half = double(first->implantWidth()) * 10.0 / 2.0;
    EXPECT_NEAR(oval->rect().size.width(), half / panoramic->pixelSpacingX(), 1e-4);
    EXPECT_NEAR(oval->rect().size.height(), (half + 15.0 / 60.0) / panoramic->pixelSpacingX(), 1e-4);
    // The refresh rebuilds every mark and puts the section back.
    const float position = filter->curvedPath()->transverseSectionPosition();
    panoramic->curRoiList().clear();
    mx::MXImplantServices::shared()->cprViewRoiRefresh(*filter);
    EXPECT_NE(withComment(panoramic->curRoiList(), QStringLiteral("Implant-TSP:") + firstKey), nullptr);
    EXPECT_NE(withComment(panoramic->curRoiList(), QStringLiteral("Implant-TSP:") + secondKey), nullptr);
    EXPECT_EQ(filter->curvedPath()->transverseSectionPosition(), position);
    EXPECT_EQ(filter->implantRecords().ftspKey, secondKey);
    EXPECT_FALSE(filter->implantRecords().isRoiRefreshing);
    // A section with a measurement only: a point mark "M<n>".
    const double far = first->transverseSectionPosition() < 0.5f ? 0.5 : 0.45;
    filter->curvedPath()->setTransverseSectionPosition(float(far));
    const N3Vector c = filter->curvedPath()->bezierPath().vectorAtRelativePosition(far);
    filter->cprExtensions()->tools().setMXTool(1000);
    drawAxis(N3VectorAdd(c, N3VectorMake(0, 0, 3)), N3VectorAdd(c, N3VectorMake(0, 0, -3)));
    ASSERT_NE(current(), nullptr);
    ASSERT_FALSE(current()->containsImplant());
    const ROIPtr point = withComment(panoramic->curRoiList(), QStringLiteral("TSP:") + filter->implantRecords().ftspKey);
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(point->type(), ROITypePoint2D);
    EXPECT_TRUE(point->name().startsWith(QStringLiteral("M")));
    EXPECT_NEAR(point->rect().origin.x(), far * double(panoramic->curDCM()->pwidth()), 1.0);
}

// An implant on the curve's first or last section: its panoramic mark (the implant's outline, drawn
// with its line) and its number lie whole within the panoramic image, moved in from the image's edge
// as far as needed and no further. Both jaws (the number stands on the other side of the entry in the
// maxilla).
TEST_F(ImplantPlanning, AnImplantAtTheCurvesEndShowsItsPanoramicMarkWhole) {
    static const std::shared_ptr<implantfx::JawPhantom> maxilla = implantfx::makePhantom(mx::phantom::Jaw::Maxilla);
    for (const bool upper : {false, true}) {
        SCOPED_TRACE(upper ? "maxilla" : "mandible");
        if (upper) {
            startOn(maxilla);
            pluginfx::close3DWindow(filter);
        }
        const mx::phantom::Geometry& g = jaw->volume.geometry;
        CPRStraightenedView* panoramic = filter->cprRecords().cprView.data()->reformationView();
        for (const float end : {0.0f, 1.0f}) {
            SCOPED_TRACE(testing::Message() << "section " << end);
            filter->curvedPath()->setTransverseSectionPosition(end);
            const N3Vector c = filter->curvedPath()->bezierPath().vectorAtRelativePosition(end);
            const N3Vector crest = N3VectorMake(c.x, c.y, g.crestZ);
            drawAxis(crest, N3VectorAdd(crest, N3VectorMake(0, 0, upper ? 12.0 : -12.0)));
            const mx::TransverseViewDataPtr record = current();
            ASSERT_TRUE(record && record->containsImplant());
            record->setImplantNumber(upper ? QStringLiteral("17") : QStringLiteral("47"));
            mx::MXImplantServices::shared()->loadROIfromDIC(*filter);
            const DCMPix* image = panoramic->curDCM();
            ASSERT_NE(image, nullptr);
            // The panoramic view shows its image's whole width.
            const double left = panoramic->ConvertFromGL2NSView(QPointF(-0.5, 0.0)).x();
            const double right = panoramic->ConvertFromGL2NSView(QPointF(double(image->pwidth()) - 0.5, 0.0)).x();
            ASSERT_GE(left, -1.0);
            ASSERT_LE(right, double(panoramic->width()) + 1.0);
            const ROIPtr mark = withComment(panoramic->curRoiList(), QStringLiteral("Implant-TSP:") + filter->implantRecords().ftspKey);
            ASSERT_NE(mark, nullptr);
            ASSERT_GE(mark->points().size(), 5u);
            double low = 1e9, high = -1e9;
            for (const MyPointPtr& p : mark->points()) {
                low = std::min(low, p->x());
                high = std::max(high, p->x());
            }
            // Drawn within the image, its line too (half the line's width lies outside the outline),
            // touching the edge it was moved in from, as wide as the implant.
            const auto drawn = [&](double imageLow, double imageHigh, double thickness) {
                return std::pair{panoramic->ConvertFromGL2NSView(QPointF(imageLow, 0.0)).x() - thickness / 2.0,
                                 panoramic->ConvertFromGL2NSView(QPointF(imageHigh, 0.0)).x() + thickness / 2.0};
            };
            const auto [drawnLow, drawnHigh] = drawn(low, high, double(mark->thickness()));
            EXPECT_GE(drawnLow, left - 1e-3);
            EXPECT_LE(drawnHigh, right + 1e-3);
            EXPECT_NEAR(end == 0.0f ? drawnLow : drawnHigh, end == 0.0f ? left : right, 1e-3);
            EXPECT_NEAR((high - low) * image->pixelSpacingX(), double(record->implantWidth()) * 10.0, 0.2);
            // The number: its anchor on the image and its text drawn whole inside the view.
            const ROIPtr label = filter->implantRecords().cprViewDataDic.value(filter->implantRecords().ftspKey)->textROI();
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->name(), record->implantNumber());
            EXPECT_GE(label->rect().origin.x(), -0.5);
            EXPECT_LE(label->rect().origin.x(), double(image->pwidth()) - 0.5);
            const QRectF box = panoramic->textRegionRect(*label);
            EXPECT_GE(box.left(), left - 1e-6);
            EXPECT_LE(box.right(), right + 1e-6);
            // Leaning more than 60 degrees, seen end-on: the oval about the entry moves in too.
            const QString key = filter->implantRecords().ftspKey;
            ASSERT_TRUE(mx::implant::runEditor(filter).setBuccoLingualAngle(key, filter->implantRecords().transverseViewDataDic.value(key)->implantBLAngle() + 75.0f));
            const ROIPtr oval = withComment(panoramic->curRoiList(), QStringLiteral("Implant-TSP:") + filter->implantRecords().ftspKey);
            ASSERT_TRUE(oval && oval->type() == ROITypeOval);
            const double a = oval->rect().origin.x() - oval->rect().size.width(), b = oval->rect().origin.x() + oval->rect().size.width();
            const auto [ovalLow, ovalHigh] = drawn(a, b, double(oval->thickness()));
            EXPECT_NEAR(end == 0.0f ? ovalLow : ovalHigh, end == 0.0f ? left : right, 1e-3);
            EXPECT_GE(ovalLow, left - 1e-3);
            EXPECT_LE(ovalHigh, right + 1e-3);
        }
        stop();
    }
}

TEST_F(ImplantPlanning, MarksAreSkippedNotGuessedWhenTheirInputsAreMissing) {
    placeAtGap(*gaps[0]);
    const QString key = filter->implantRecords().ftspKey;
    CPRStraightenedView* panoramic = filter->cprRecords().cprView.data()->reformationView();
    // A first region without two points gives no point mark.
    filter->curvedPath()->setTransverseSectionPosition(0.5f);
    auto oval = std::make_shared<ROI>(ROITypeOval, 0.3, 0.3, QPointF());
    oval->setROIRect({QPointF(10, 10), QSizeF(4, 4)});
    auto record = std::make_shared<mx::TransverseViewData>(std::make_shared<ROIList>(ROIList{oval}), 0.5f);
    filter->implantRecords().transverseViewDataDic.insert(filter->implantRecords().ftspKey, record);
    filter->implantRecords().transverseViewData = record;
    {
        platform::LogCapture log;
        mx::MXImplantServices::shared()->loadROIfromDIC(*filter);
        EXPECT_TRUE(log.contains("Maxillon : *** displayMark : the first region has fewer than two points, no mark"));
        EXPECT_EQ(withComment(panoramic->curRoiList(), QStringLiteral("TSP:") + filter->implantRecords().ftspKey), nullptr);
    }
    // Without a panoramic image an implant gets no mark.
    panoramic->setPixels(std::make_shared<DCMPixList>(), nullptr);
    panoramic->curRoiList().clear();
    platform::LogCapture log;
    mx::MXImplantMarks(*filter).displayImplantOnCPRViewForTspKey(key);
    EXPECT_TRUE(log.contains("Maxillon : *** displayImplantOnCPRViewForTspKey : no panoramic image, no mark"));
    EXPECT_TRUE(panoramic->curRoiList().empty());
}

TEST_F(ImplantPlanning, SectionRecordsKeepTheUsersRegionsAndTheirAxis) {
    moveSectionThrough(toN3(gaps[0]->crest));
    mx::MXImplantSections sections(*filter);
    EXPECT_FLOAT_EQ(mx::MXImplantSections::roundFtsp(0.125f), 0.13f);
    EXPECT_FLOAT_EQ(mx::MXImplantSections::roundFtsp(0.2449f), 0.24f);
    // Length lines of 0.5 mm or less stay out of the record; plug-in drawings too.
    const DCMPix* pix = view->curDCM();
    auto line = [&](double lengthMm, const QString& comment) {
        auto roi = std::make_shared<ROI>(ROITypeLength, pix->pixelSpacingX(), pix->pixelSpacingY(), QPointF());
        roi->setPoints({MyPoint::point(QPointF(50, 50)), MyPoint::point(QPointF(50, 50 + lengthMm / pix->pixelSpacingY()))});
        roi->setComments(comment);
        return roi;
    };
    auto text = std::make_shared<ROI>(ROITypeText, pix->pixelSpacingX(), pix->pixelSpacingY(), QPointF());
    text->setROIRect({QPointF(60, 60), QSizeF(0, 0)});
    ROIList& regions = view->curRoiList();
    regions = {line(0.4, QString()), line(0.6, QString()), line(5, QStringLiteral("NerveL")), line(5, QStringLiteral("Maxillon Model Object0")),
               line(5, QStringLiteral("Maxillon Implant Guide")), line(5, QStringLiteral("Maxillon Implant Contour")),
               line(5, QStringLiteral("Maxillon Implant")), text};
    sections.transverseViewDataDicUpdate();
    ASSERT_NE(current(), nullptr);
    ASSERT_EQ(current()->roiList()->size(), 1u);
    EXPECT_EQ(current()->roiList()->front(), regions[1]);
    // An axis that cannot be stored leaves the record's implant as it was.
    const ROIPtr axis = line(10, QStringLiteral("Maxillon Implant Guide"));
    ASSERT_TRUE(sections.saveImplantParentROI(axis, filter->implantRecords().ftspKey));
    const mx::RelativePointList stored = current()->parentROIRelativePoints();
    const ROIPtr centre = line(0, QString());
    centre->setPoints({MyPoint::point(QPointF(pix->pwidth() / 2.0, pix->pheight() / 2.0)),
                       MyPoint::point(QPointF(pix->pwidth() / 2.0, pix->pheight() / 2.0))});
    platform::LogCapture log;
    EXPECT_FALSE(sections.saveImplantParentROI(centre, filter->implantRecords().ftspKey));
    EXPECT_TRUE(log.contains("Maxillon : *** _relativePointsForRoi return nil !"));
    EXPECT_EQ(current()->parentROIRelativePoints().size(), 2u);
    EXPECT_EQ(current()->parentROIRelativePoints()[1].y, stored[1].y);
    EXPECT_EQ(current()->parentROI(), axis);
    // Nor does an axis of 1 mm or less (no axis: a line drawn so short places no implant either).
    for (const double mm : {0.0, 0.5, 1.0}) {
        EXPECT_FALSE(sections.saveImplantParentROI(line(mm, QStringLiteral("Maxillon Implant Guide")), filter->implantRecords().ftspKey)) << mm;
        EXPECT_EQ(current()->parentROIRelativePoints()[1].y, stored[1].y) << mm;
        EXPECT_EQ(current()->parentROI(), axis) << mm;
    }
    const ROIPtr justLonger = line(1.05, QStringLiteral("Maxillon Implant Guide"));
    ASSERT_TRUE(sections.saveImplantParentROI(justLonger, filter->implantRecords().ftspKey));
    EXPECT_EQ(current()->parentROI(), justLonger);
    // A section left with neither regions nor an implant loses its record.
    current()->parentROIRelativePoints().clear();
    regions.clear();
    sections.transverseViewDataDicUpdate();
    EXPECT_EQ(current(), nullptr);
    EXPECT_FALSE(filter->implantRecords().transverseViewDataDic.contains(filter->implantRecords().ftspKey));
}

TEST_F(ImplantPlanning, TheOutlineIsTheRecordsImplantWhateverTheCurrentImplantSays) {
    const mx::TransverseViewDataPtr record = placeAtGap(*gaps[0]);
    auto outlineHeight = [&] {
        const ROIPtr outline = withComment(view->curRoiList(), QStringLiteral("Maxillon Implant"));
        double top = 1e9, bottom = -1e9;
        for (const MyPointPtr& p : outline->points()) top = std::min(top, p->y()), bottom = std::max(bottom, p->y());
        return bottom - top;
    };
    const double height = outlineHeight();
    // Another system and a steep tilt in the current implant's state change nothing.
    filter->implantRecords().currentImplant.MDAngle = 60.0f;
    filter->implantRecords().currentImplant.implantId = 20;
    mx::MXImplantServices::shared()->loadROIfromDIC(*filter);
    EXPECT_NEAR(outlineHeight(), height, 1e-6);
    // The record's own tilt along the arch does (the implant is seen at an angle).
    record->setImplantMDAngle(60.0f);
    mx::MXImplantServices::shared()->loadROIfromDIC(*filter);
    EXPECT_LT(outlineHeight(), 0.6 * height);
}

TEST_F(ImplantPlanning, ARestoredRecordIsReadOnlyOnceItsAxisIsBuilt) {
    // A record as a saved plan brings it: an implant's relative points, no axis region yet.
    const float position = 0.5f;
    auto restored = std::make_shared<mx::TransverseViewData>(nullptr, position);
    restored->parentROIRelativePoints() = {platform::Point2D{0.0, -9.0}, platform::Point2D{0.0, 3.0}};
    restored->setImplantLength(1.0f);
    restored->setImplantWidth(0.4f);
    filter->implantRecords().transverseViewDataDic.insert(mx::MaxillonPluginFilter::ftspKeyWithFtsp(position), restored);
    filter->implantRecords().currentImplant.isMaxillary = true;
    filter->curvedPath()->setTransverseSectionPosition(position);
    // The jaw was not read from an axis that did not exist; the redisplay built the axis.
    EXPECT_TRUE(filter->implantRecords().currentImplant.isMaxillary);
    ASSERT_NE(restored->parentROI(), nullptr);
    EXPECT_FALSE(MXImplant::isParentROIMaxillary(*restored->parentROI()));
    EXPECT_EQ(filter->implantRecords().currentImplant.length, restored->implantLength());
}

// A plan whose implant angle is not a number (a damaged or hand-made file): the next start says so
// once, naming the record and the copy of the file kept beside it, and draws the implant with the
// angle 0, raising no other alert.
TEST_F(ImplantPlanning, AnAngleThatIsNotANumberIsToldOnceAtTheNextStart) {
    const mx::TransverseViewDataPtr placed = placeAtGap(*gaps[0]);
    ASSERT_TRUE(placed && placed->containsImplant());
    const QString key = filter->implantRecords().ftspKey;
    placed->setImplantMDAngle(std::nanf(""));
    stop();
    ASSERT_FALSE(mx::MaxillonPluginFilter::isPluginON());
    const QString section = QString::number(double(key.toFloat()), 'f', 2);
    mxtest::expectAlert()
        .message(QStringLiteral("Maxillon"))
        .informative(QStringLiteral("Values of implants in the stored plan are not numbers and were replaced. Please check these implants: "
                                    "section %1: the mesio-distal angle (now 0). "
                                    "A copy of the damaged plan file is kept beside it.")
                         .arg(section));
    startOn(jaw);
    pluginfx::close3DWindow(filter);
    moveSectionThrough(toN3(gaps[0]->crest));
    mx::MXImplantServices::shared()->cprViewRoiRefresh(*filter);
    mxtest::clock().drain();
    EXPECT_EQ(mxtest::responder().shownMessages().count(QStringLiteral("Info")), 0);
    EXPECT_TRUE(mxtest::responder().verify().isEmpty()) << mxtest::responder().verify().join('\n').toStdString();
    const mx::TransverseViewDataPtr restored = filter->implantRecords().transverseViewDataDic.value(key);
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->implantMDAngle(), 0.0f);
}

TEST_F(ImplantPlanning, TheTransverseViewsStartAtTheirDefaultZoomOnHostsFrom9Point5) {
    // The run of this fixture started on a host of version 14: newer than 9.5 number by number
    // (a comparison of the texts would call it older).
    const QString version = HostInfo::mainBundleInfoDictionary().value(QStringLiteral("CFBundleShortVersionString")).toString();
    ASSERT_LT(version, QStringLiteral("9.5"));
    ASSERT_FALSE(mx::hub::Updates::isVersionLower(version, QStringLiteral("9.5")));
    EXPECT_FLOAT_EQ(view->scaleValue(), 0.5f);
}

}  // namespace
