// Values of a stored plan that no record can have (NaN, infinities, absurd sizes, points far beyond
// the 3D view), as a damaged or forged objects file holds them: the restore never takes them into
// the live objects; it replaces or leaves them out, tells the user once naming each record, keeps
// the file aside, and the plan written afterwards holds none of them.
//
// The mutations are made in the file's own text (every number is text there), one value at a time:
// NaN, both infinities, an absurd value, the limit of what the record can have and just past it.
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <functional>
#include <optional>

#include "tests/plugin/hub/StoredPlans.h"
#include "tests/support/plugin/PluginFixture.h"
#include "plugin/analysis/SRViewMXArticulator.h"
#include "plugin/analysis/RulerEditing.h"
#include "plugin/analysis/SRViewMXRuler.h"
#include "plugin/analysis/SRViewMXSmileLine.h"
#include "plugin/guide/SRViewMXDrillGuide.h"
#include "plugin/guide/SRViewMXGlassBall.h"
#include "plugin/plan/MX3DTeeth.h"
#include "plugin/plan/MXArticulator.h"
#include "plugin/plan/MXDrillGuide.h"
#include "plugin/plan/MXPlanValues.h"
#include "plugin/plan/MXRuler.h"
#include "plugin/plan/TransverseViewData.h"
#include "plugin/teeth/SRViewMXTooth.h"
#include "plugin/teeth/SRViewMXToothPath.h"
#include "plugin/teeth/TeethActors.h"

namespace planvaluesrestore {

using pluginfx::archNodes;

using namespace storedplan;

// Every value the live 3D objects hold is one such an object can have.
void expectLiveObjectsWithinTheirRanges(SRView* view, const std::string& trace) {
    SCOPED_TRACE(trace);
    const auto pointsIn = [](const std::optional<QVariantList>& list) {
        return !list || mx::planvalues::firstInvalidPoint(*list) < 0;
    };
    EXPECT_TRUE(pointsIn(mx::SRViewMXSmileLine(view).getSmileLinePoint3DPositionArray()));
    EXPECT_TRUE(pointsIn(mx::SRViewMXToothPath(view).getTeethPathPoint3DPositionArray()));
    EXPECT_TRUE(pointsIn(mx::SRViewMXGlassBall(view).getGlassBallPoint3DPositionArray()));
    const double radius = mx::SRViewMXGlassBall(view).getGlassBallRadius();
    EXPECT_TRUE(radius > 0.0 && radius <= 10.0) << radius;
    mx::SRViewMXRuler rulers(view);
    for (mx::MXRuler* ruler : {rulers.getRuler0(), rulers.getRuler1(), rulers.getRuler2()})
        if (ruler) { EXPECT_TRUE(pointsIn(ruler->point3DPositionArray())); }
    if (const auto arch = mx::SRViewMXTooth(view).get3DTeeth()) {
        for (double v : {arch->xOffset, arch->yOffset, arch->zOffset, arch->midOffset, arch->xTilt, arch->yTilt, arch->size,
                         arch->smoothZCoefficient, arch->interProximalOffset, arch->speeOffset, arch->interIncisalZLevel,
                         arch->incisorsZLevel, arch->incisorsVersionAngleLevel, arch->postTeethVersionAngleLevel,
                         arch->gumDistalOffset, arch->gumVWidth, arch->gumLWidth, arch->gumHeight, arch->gumDepth})
            EXPECT_TRUE(std::abs(v) <= 100.0) << v;
        for (double v : {arch->scale, arch->autoScale}) EXPECT_TRUE(v >= 0.1 && v <= 10.0) << v;
        for (const QVariant& v : arch->gumToothHeights) EXPECT_TRUE(std::abs(v.toDouble()) <= 50.0);
        EXPECT_TRUE(arch->numberOfTeeth >= 2 && arch->numberOfTeeth <= 14);
    }
    if (const auto guide = mx::SRViewMXDrillGuide(view).getDrillGuide()) {
        EXPECT_TRUE(pointsIn(guide->point3DPositionArray));
        EXPECT_TRUE(guide->type() >= 0 && guide->type() <= 2);
        // What the guide settings window accepts, no more.
        using R = mx::MXDrillGuideRanges;
        const auto within = [](float v, mx::MXNumberRange r) { return double(v) >= r.minimum && double(v) <= r.maximum; };
        EXPECT_TRUE(within(guide->thickness(), R::thickness)) << guide->thickness();
        EXPECT_TRUE(within(guide->width(), R::width)) << guide->width();
        EXPECT_TRUE(within(guide->axialOffset(), R::axialOffset)) << guide->axialOffset();
        EXPECT_TRUE(within(guide->topThickness(), R::topThickness)) << guide->topThickness();
        EXPECT_TRUE(within(guide->angleX(), R::angleX)) << guide->angleX();
        EXPECT_TRUE(within(guide->palatalDepth, R::palatalDepth)) << guide->palatalDepth;
        EXPECT_TRUE(within(guide->smoothAntagonist, {0.0, 1.0})) << guide->smoothAntagonist;
        for (const auto& e : guide->drillGuideElements) {
            EXPECT_TRUE(within(e->width, R::width)) << e->width;
            EXPECT_TRUE(within(e->thickness, R::thickness)) << e->thickness;
            EXPECT_TRUE(within(e->axialOffset, R::axialOffset)) << e->axialOffset;
            EXPECT_TRUE(within(e->vestOffset, R::sideOffset)) << e->vestOffset;
            EXPECT_TRUE(within(e->lingOffset, R::sideOffset)) << e->lingOffset;
        }
    }
    if (mx::MXArticulator* articulator = mx::SRViewMXArticulator(view).getArticulator()) {
        for (const QVariant& v : articulator->getArticulatorProperties()) EXPECT_TRUE(std::isfinite(v.toDouble()));
    }
}

class PlanValuesRestore : public pluginfx::PlanRunTest {
protected:
    // A stored plan with every object of the 3D side, and a run on it whose 3D view restored it.
    void startOnAFullPlan(bool maxillary = true) {
        storeCurve(archNodes(5));
        start();
        ASSERT_NE(filter->getSRView(), nullptr);
        fillThe3DSide(filter->getSRView(), maxillary);
        stop();
        stored = readJson(stateFile(QStringLiteral("DENTAL-OBJECTS")));
        ASSERT_FALSE(stored.isEmpty());
        start();
        ASSERT_NE(filter->getSRView(), nullptr);
        mx::SRViewMXArticulator(filter->getSRView()).loadMXArticulator();
    }
    // The stored plan with one value replaced, read by the 3D view as a new 3D window reads it,
    // expecting one alert or none; answers the informative text of the alert it raised.
    std::optional<QString> restoreWith(const QVariantList& path, const QJsonValue& value, bool alert = true) {
        const QString file = stateFile(QStringLiteral("DENTAL-OBJECTS"));
        EXPECT_TRUE(writeJson(file, replacedAt(stored, objectsPath(path), value).toObject()));
        const std::size_t before = mxtest::responder().shown().size();
        if (alert) mxtest::expectAlert().message(QStringLiteral("Maxillon")).buttons({QStringLiteral("OK")});
        filter->planArchive().unarchiveSRViewPluginObjectsForCurrentCurvedPathPosition();
        const auto& shown = mxtest::responder().shown();
        EXPECT_EQ(shown.size(), before + (alert ? 1 : 0));
        if (shown.size() == before) return std::nullopt;
        return shown.back().request.alert.informativeText;
    }

    // A plan of one implant written, its sleeve's fields replaced as given, and a start on it that
    // raises the one alert naming `told` for the sleeve of section 0.25 (none when empty); answers
    // the section's record.
    mx::TransverseViewDataPtr startWithStoredSleeve(const std::vector<std::pair<const char*, QJsonValue>>& fields, const QString& told) {
        writePlan();
        const QString file = stateFile(QStringLiteral("DENTAL-OBJECTS"));
        for (const QString& kept : QDir(QFileInfo(file).path()).entryList({QFileInfo(file).fileName() + QStringLiteral(".damaged-*")}))
            QFile::remove(QDir(QFileInfo(file).path()).filePath(kept));
        QJsonValue damaged = readJson(file);
        const QVariantList sleeve{QStringLiteral("MXTransverseViewDataDicKey"), QStringLiteral("dict"), QStringLiteral("0.250000"),
                                  QStringLiteral("fields"),     QStringLiteral("drillSleeve"),      QStringLiteral("fields")};
        for (const auto& [key, value] : fields) damaged = replacedAt(damaged, objectsPath(sleeve + QVariantList{QString::fromLatin1(key)}), value);
        EXPECT_TRUE(writeJson(file, damaged.toObject()));
        if (!told.isEmpty())
            mxtest::expectAlert()
                .message(QStringLiteral("Maxillon"))
                .informative(QStringLiteral("Values in the stored plan lie outside what they can be and were replaced or left out. Please check: "
                                            "the sleeve of section 0.25: %1. A copy of the damaged plan file is kept beside it.")
                                 .arg(told))
                .buttons({QStringLiteral("OK")});
        start();
        EXPECT_TRUE(mxtest::responder().verify().isEmpty()) << mxtest::responder().verify().join('\n').toStdString();
        return filter->implantRecords().transverseViewDataDic.value(QStringLiteral("0.250000"));
    }

    QJsonObject stored;
};


struct Mutation {
    const char* trace;
    QVariantList path;           // inside the objects dictionary
    std::function<QJsonValue(const char*)> value;
    const char* limit;           // the last value the record can have (no alert), or null
    const char* past;            // just past it
    const char* record;          // the record the alert names
    const char* what;            // the value the alert names
};

// Every field of the 3D side's records, one mutation after the other: NaN, both infinities and an
// absurd value are never taken (one alert naming the record and the value), the limit is taken
// without a word, just past it is not; the live objects never hold a value outside their ranges.
TEST_F(PlanValuesRestore, EveryValueOutsideItsRangeIsRefusedWithOneAlertNamingTheRecord) {
    startOnAFullPlan();
    const auto arch = [](const char* key) { return QVariantList{QStringLiteral("MXToothArchKey"), QStringLiteral("fields"), QString::fromLatin1(key)}; };
    const auto guide = [](const char* key) { return QVariantList{QStringLiteral("MXDrillGuideKey"), QStringLiteral("fields"), QString::fromLatin1(key)}; };
    const auto point = [](const char* key, int index, int coordinate) {
        return QVariantList{QString::fromLatin1(key), QStringLiteral("array"), index, QStringLiteral("[3d]"), coordinate};
    };
    const auto coordinate = [](const char* text) { return QJsonValue(QString::fromLatin1(text)); };
    const std::vector<Mutation> mutations = {
        {"arch x offset", arch("_xOffset"), doubleText, "100", "100.001", "the tooth arch", "the xOffset"},
        {"arch y offset", arch("_yOffset"), doubleText, "-100", "-100.001", "the tooth arch", "the yOffset"},
        {"arch z offset", arch("_zOffset"), doubleText, "100", "100.5", "the tooth arch", "the zOffset"},
        {"arch middle", arch("_midOffset"), doubleText, "50", "50.001", "the tooth arch", "the midOffset"},
        {"arch x tilt", arch("_xTilt"), doubleText, "90", "90.001", "the tooth arch", "the xTilt"},
        {"arch y tilt", arch("_yTilt"), doubleText, "-90", "-90.001", "the tooth arch", "the yTilt"},
        {"arch size", arch("_size"), doubleText, "100", "100.001", "the tooth arch", "the size"},
        {"arch z smoothing", arch("_smoothZCoefficient"), doubleText, "1", "1.001", "the tooth arch", "the smoothZCoefficient"},
        {"arch scale", arch("_scale"), doubleText, "10", "10.001", "the tooth arch", "the scale"},
        {"arch automatic scale", arch("_autoScale2"), doubleText, "0.1", "0.0999", "the tooth arch", "the autoScale2"},
        {"arch gap", arch("_interProximalOffset"), doubleText, "10", "10.001", "the tooth arch", "the interProximalOffset"},
        {"arch Spee", arch("_speeOffset"), doubleText, "-50", "-50.001", "the tooth arch", "the speeOffset"},
        {"arch incisal level", arch("_interIncisalZLevel"), doubleText, "50", "50.001", "the tooth arch", "the interIncisalZLevel"},
        {"arch incisors level", arch("_incisorsZLevel"), doubleText, "50", "50.001", "the tooth arch", "the incisorsZLevel"},
        {"arch incisors inclination", arch("_incisorsVersionAngleLevel"), doubleText, "10", "10.001", "the tooth arch",
         "the incisorsVersionAngleLevel"},
        {"arch posterior inclination", arch("_postTeethVersionAngleLevel"), doubleText, "-10", "-10.001", "the tooth arch",
         "the postTeethVersionAngleLevel"},
        {"arch gum distal offset", arch("_gumDistalOffset"), doubleText, "100", "100.001", "the tooth arch", "the gumDistalOffset"},
        {"arch gum width", arch("_gumVWidth"), doubleText, "50", "50.001", "the tooth arch", "the gumVWidth"},
        {"arch gum height", arch("_gumHeight"), doubleText, "50", "50.001", "the tooth arch", "the gumHeight"},
        {"arch gum entry", arch("gumToothHeights") + QVariantList{QStringLiteral("array"), 1}, doubleText, "-50", "-50.001",
         "the tooth arch", "entry 2 of the gumToothHeights"},
        {"arch tooth count", arch("_numberOfTeeth"), doubleText, "14", "15", "the tooth arch", "the number of teeth"},
        // The guide: what its settings window accepts (MXDrillGuideRanges), no more.
        {"guide thickness", guide("thickness"), floatText, "5", "5.01", "the surgical guide", "the thickness"},
        {"guide thickness below", guide("thickness"), floatText, "0", "-0.01", "the surgical guide", "the thickness"},
        {"guide thickness stored 100", guide("thickness"), floatText, nullptr, "100", "the surgical guide", "the thickness (now 2)"},
        {"guide width", guide("width"), floatText, "30", "30.01", "the surgical guide", "the width"},
        {"guide width below", guide("width"), floatText, "0", "-0.01", "the surgical guide", "the width"},
        {"guide width stored 100", guide("width"), floatText, nullptr, "100", "the surgical guide", "the width (now 12)"},
        // Node 2's own axial offset (1) adds to the guide's: 9 is the last the guide takes untold.
        {"guide axial offset", guide("axialOffset"), floatText, "9", "10.01", "the surgical guide", "the axial offset"},
        {"guide axial offset stored 100", guide("axialOffset"), floatText, nullptr, "100", "the surgical guide", "the axial offset (now 3)"},
        {"guide top thickness", guide("topThickness"), floatText, "10", "10.01", "the surgical guide", "the top thickness"},
        {"guide top thickness stored 100", guide("topThickness"), floatText, nullptr, "100", "the surgical guide", "the top thickness (now 0)"},
        {"guide angle", guide("angleX"), floatText, "5", "5.01", "the surgical guide", "the angle X"},
        {"guide angle below", guide("angleX"), floatText, "-5", "-5.01", "the surgical guide", "the angle X"},
        {"guide angle stored 360", guide("angleX"), floatText, nullptr, "360", "the surgical guide", "the angle X (now 0)"},
        {"guide palatal depth", guide("palatalDepth"), floatText, "50", "50.01", "the surgical guide", "the palatal depth"},
        {"guide smoothing", guide("smoothAntagonist"), floatText, "1", "1.001", "the surgical guide", "the smoothing of the antagonist"},
        {"guide node offset", guide("drillGuideElements") + QVariantList{QStringLiteral("array"), 1, QStringLiteral("fields"), QStringLiteral("vestOffset")},
         floatText, "-15", "-15.01", "the surgical guide", "the vestibular offset of node 2"},
        {"guide node offset stored 50", guide("drillGuideElements") + QVariantList{QStringLiteral("array"), 1, QStringLiteral("fields"), QStringLiteral("vestOffset")},
         floatText, "10", "50", "the surgical guide", "the vestibular offset of node 2 (now 0)"},
        {"guide node lingual offset", guide("drillGuideElements") + QVariantList{QStringLiteral("array"), 0, QStringLiteral("fields"), QStringLiteral("lingOffset")},
         floatText, "10", "10.01", "the surgical guide", "the lingual offset of node 1"},
        {"guide node axial offset", guide("drillGuideElements") + QVariantList{QStringLiteral("array"), 0, QStringLiteral("fields"), QStringLiteral("axialOffset")},
         floatText, "0", "-0.01", "the surgical guide", "the axial offset of node 1"},
        {"guide node width", guide("drillGuideElements") + QVariantList{QStringLiteral("array"), 0, QStringLiteral("fields"), QStringLiteral("width")},
         floatText, "30", "30.01", "the surgical guide", "the width of node 1"},
        {"guide node thickness stored 100", guide("drillGuideElements") + QVariantList{QStringLiteral("array"), 1, QStringLiteral("fields"), QStringLiteral("thickness")},
         floatText, "5", "100", "the surgical guide", "the thickness of node 2 (now 2.5)"},
        {"guide node position", guide("point3DPositionArray") + QVariantList{QStringLiteral("array"), 1, QStringLiteral("[3d]"), 2}, coordinate,
         "10000", "10000.001", "the surgical guide", "node 2 (left out"},
        {"teeth path point", point("MXToothPathKey", 1, 2), coordinate, "-10000", "-10000.001", "the teeth path", "point 2 (the path was left out)"},
        {"marker", point("MXGlassBallKey", 0, 0), coordinate, "10000", "10000.001", "the radiographic markers", "marker 1 (left out)"},
        {"marker radius", {QStringLiteral("MXGlassBallRadiusKey")}, doubleText, "10", "10.001", "the radiographic markers", "the radius (left out)"},
        {"ruler point", point("MXAllMeasurementsKey", 0, 1), coordinate, "10000", "10000.001", "the ruler", "point 1 (the ruler was left out)"},
        {"mandibular ruler point", point("MXAllMeasurements1Key", 1, 0), coordinate, "-10000", "-10000.001", "the mandibular orthodontic ruler",
         "point 2 (the ruler was left out)"},
        {"maxillary ruler point", point("MXAllMeasurements2Key", 0, 2), coordinate, "10000", "10000.001", "the maxillary orthodontic ruler",
         "point 1 (the ruler was left out)"},
        {"smile line point", point("MXSmileLineKey", 1, 0), coordinate, "10000", "10000.001", "the smile line", "point 2 (the line was left out)"},
        {"articulator distance", {QStringLiteral("MXArticulatorKey"), QStringLiteral("array"), 1}, doubleText, nullptr, nullptr, "the articulator",
         "its values are no jaw's"},
        {"articulator point", {QStringLiteral("MXArticulatorKey"), QStringLiteral("array"), 13}, doubleText, nullptr, nullptr, "the articulator",
         "its values are no jaw's"},
        {"articulator movement", {QStringLiteral("MXArticulatorKey"), QStringLiteral("array"), 7}, doubleText, "10", "10.001", "the articulator",
         "its values are no jaw's"},
        {"articulator angle", {QStringLiteral("MXArticulatorKey"), QStringLiteral("array"), 2}, doubleText, "-90", "-90.001", "the articulator",
         "its values are no jaw's"},
    };
    SRView* view = filter->getSRView();
    for (const Mutation& m : mutations) {
        std::vector<const char*> refused = {"nan", "inf", "-inf", "1e+30", "-2147483647"};
        if (m.past) refused.push_back(m.past);
        for (const char* text : refused) {
            const std::string trace = std::string(m.trace) + " = " + text;
            SCOPED_TRACE(trace);
            const std::optional<QString> alert = restoreWith(m.path, m.value(text));
            ASSERT_TRUE(alert.has_value());
            EXPECT_TRUE(alert->startsWith(QStringLiteral("Values in the stored plan lie outside what they can be"))) << alert->toStdString();
            EXPECT_TRUE(alert->contains(QStringLiteral("%1: ").arg(QLatin1String(m.record)))) << alert->toStdString();
            EXPECT_TRUE(alert->contains(QLatin1String(m.what))) << alert->toStdString();
            expectLiveObjectsWithinTheirRanges(view, trace);
        }
        if (m.limit) {
            SCOPED_TRACE(std::string(m.trace) + " at its limit " + m.limit);
            const std::optional<QString> alert = restoreWith(m.path, m.value(m.limit), false);
            EXPECT_FALSE(alert.has_value()) << alert.value_or(QString()).toStdString();
            expectLiveObjectsWithinTheirRanges(view, m.trace);
        }
    }
    EXPECT_TRUE(mxtest::responder().verify().isEmpty()) << mxtest::responder().verify().join('\n').toStdString();
}

// What stays of a record whose value was refused, on an arch of either jaw: the arch's other
// settings and its teeth, the path's absence, the guide's other nodes with their own settings.
TEST_F(PlanValuesRestore, TheRestOfARecordComesBackOnEitherJaw) {
    for (const bool maxillary : {true, false}) {
        SCOPED_TRACE(maxillary ? "maxilla" : "mandible");
        startOnAFullPlan(maxillary);
        SRView* view = filter->getSRView();
        ASSERT_TRUE(restoreWith({QStringLiteral("MXToothArchKey"), QStringLiteral("fields"), QStringLiteral("_zOffset")}, doubleText("inf")));
        const auto arch = mx::SRViewMXTooth(view).get3DTeeth();
        ASSERT_NE(arch, nullptr);
        EXPECT_EQ(arch->isMaxillary, maxillary);
        EXPECT_EQ(arch->zOffset, 0.0);
        EXPECT_EQ(arch->xOffset, 1.25);
        EXPECT_EQ(arch->numberOfTeeth, 12);
        EXPECT_EQ(mx::teeth::actorsOf(view)->toothArchActors.size(), 12) << "the arch is laid out from the path";
        // A path point far away: the stored path is not restored (the view keeps the path it had).
        ASSERT_TRUE(restoreWith({QStringLiteral("MXToothPathKey"), QStringLiteral("array"), 0, QStringLiteral("[3d]"), 0},
                                QJsonValue(QStringLiteral("1e+30"))));
        EXPECT_EQ(mx::SRViewMXToothPath(view).getTeethPathPoint3DPositionArray().value_or(QVariantList()),
                  pointList({{-20, 0, 0}, {0, -25, 0}, {20, 0, 0}}));
        // A guide node at -inf: the guide keeps its other node with that node's own settings.
        ASSERT_TRUE(restoreWith({QStringLiteral("MXDrillGuideKey"), QStringLiteral("fields"), QStringLiteral("point3DPositionArray"),
                                 QStringLiteral("array"), 0, QStringLiteral("[3d]"), 1},
                                QJsonValue(QStringLiteral("-inf"))));
        const auto guide = mx::SRViewMXDrillGuide(view).getDrillGuide();
        ASSERT_NE(guide, nullptr);
        ASSERT_EQ(guide->point3DPositionArray.size(), 1);
        EXPECT_EQ(guide->point3DPositionArray.front().value<platform::Point3D>(), platform::Point3D(-4, 5, 6.5));
        ASSERT_EQ(guide->drillGuideElements.size(), 1);
        EXPECT_EQ(guide->drillGuideElements.front()->axialOffset, 1.0f);
        EXPECT_EQ(guide->nodeCount(), 1);
        // One marker far away: the other marker comes back.
        ASSERT_TRUE(restoreWith({QStringLiteral("MXGlassBallKey"), QStringLiteral("array"), 0, QStringLiteral("[3d]"), 0},
                                QJsonValue(QStringLiteral("-inf"))));
        EXPECT_EQ(mx::SRViewMXGlassBall(view).getGlassBallPoint3DPositionArray().value_or(QVariantList()), pointList({{4, 5, 6}}));
        stop();
        ASSERT_TRUE(QDir(QDir(documents()).filePath(QStringLiteral("3DSTATE"))).removeRecursively());
    }
}

// A plan damaged in many places at once: the start raises one alert naming every record, keeps
// the file aside, the live objects hold none of the values, and the plan written at the stop holds
// no number that is not finite.
TEST_F(PlanValuesRestore, APlanDamagedInManyPlacesGivesOneAlertKeepsTheFileAndIsWrittenClean) {
    startOnAFullPlan(false);
    stop();
    QJsonValue damaged = stored;
    const auto at = [&damaged](const QVariantList& path, const QJsonValue& value) {
        damaged = replacedAt(damaged, objectsPath(path), value);
    };
    at({QStringLiteral("MXGlassBallKey"), QStringLiteral("array"), 0, QStringLiteral("[3d]"), 0}, QJsonValue(QStringLiteral("-inf")));
    at({QStringLiteral("MXDrillGuideKey"), QStringLiteral("fields"), QStringLiteral("drillGuideElements"), QStringLiteral("array"), 0,
        QStringLiteral("fields"), QStringLiteral("vestOffset")},
       floatText("nan"));
    at({QStringLiteral("MXDrillGuideKey"), QStringLiteral("fields"), QStringLiteral("smoothAntagonist")}, floatText("1e+09"));
    at({QStringLiteral("MXToothArchKey"), QStringLiteral("fields"), QStringLiteral("_xOffset")}, doubleText("inf"));
    at({QStringLiteral("MXToothPathKey"), QStringLiteral("array"), 2, QStringLiteral("[3d]"), 2}, QJsonValue(QStringLiteral("1e+30")));
    at({QStringLiteral("MXAllMeasurements2Key"), QStringLiteral("array"), 1, QStringLiteral("[3d]"), 0}, QJsonValue(QStringLiteral("3.4e+38")));
    at({QStringLiteral("MXSmileLineKey"), QStringLiteral("array"), 0, QStringLiteral("[3d]"), 1}, QJsonValue(QStringLiteral("nan")));
    const QString file = stateFile(QStringLiteral("DENTAL-OBJECTS"));
    ASSERT_TRUE(writeJson(file, damaged.toObject()));

    mxtest::expectAlert()
        .message(QStringLiteral("Maxillon"))
        .informative(QStringLiteral("Values in the stored plan lie outside what they can be and were replaced or left out. Please check: "
                                    "the smile line: point 1 (the line was left out); "
                                    "the tooth arch: the xOffset (now 0); "
                                    "the teeth path: point 3 (the path was left out); "
                                    "the radiographic markers: marker 1 (left out); "
                                    "the maxillary orthodontic ruler: point 2 (the ruler was left out); "
                                    "the surgical guide: the vestibular offset of node 1 (now 0), the smoothing of the antagonist (now 0)."
                                    " A copy of the damaged plan file is kept beside it."))
        .buttons({QStringLiteral("OK")});
    start();
    ASSERT_NE(filter->getSRView(), nullptr);
    EXPECT_TRUE(mxtest::responder().verify().isEmpty()) << mxtest::responder().verify().join('\n').toStdString();
    expectLiveObjectsWithinTheirRanges(filter->getSRView(), "after the start");
    const QStringList kept = QDir(QFileInfo(file).path()).entryList({QFileInfo(file).fileName() + QStringLiteral(".damaged-*")});
    EXPECT_EQ(kept.size(), 1) << kept.join(' ').toStdString();
    // The plan is written at the stop (the run restored it and changed its values): no number in it
    // that is not finite, no absurd one.
    filter->implantRecords().transverseViewDataDic.insert(filter->implantRecords().ftspKey, implantRecord(filter->implantRecords().ftspKey.toFloat(), 0));
    stop();
    const QByteArray text = pluginfx::fileBytes(file);
    ASSERT_FALSE(text.isEmpty());
    for (const char* bad : {"\"nan\"", "\"inf\"", "\"-inf\"", "e+30", "e+38", "e+09"}) EXPECT_FALSE(text.contains(bad)) << bad;
}

// A sleeve stored with sizes no sleeve can have: replaced when the section records are read, one
// alert naming the section's sleeve, the file kept aside.
TEST_F(PlanValuesRestore, SleeveSizesNoSleeveCanHaveAreReplacedAfterOneAlert) {
    writePlan();
    const QString file = stateFile(QStringLiteral("DENTAL-OBJECTS"));
    QJsonValue damaged = readJson(file);
    const QVariantList sleeve{QStringLiteral("MXTransverseViewDataDicKey"), QStringLiteral("dict"), QStringLiteral("0.250000"),
                              QStringLiteral("fields"),     QStringLiteral("drillSleeve"),      QStringLiteral("fields")};
    damaged = replacedAt(damaged, objectsPath(sleeve + QVariantList{QStringLiteral("innerRadius")}), doubleText("nan"));
    damaged = replacedAt(damaged, objectsPath(sleeve + QVariantList{QStringLiteral("thickness")}), doubleText("1e+09"));
    ASSERT_TRUE(writeJson(file, damaged.toObject()));
    mxtest::expectAlert()
        .message(QStringLiteral("Maxillon"))
        .informative(QStringLiteral("Values in the stored plan lie outside what they can be and were replaced or left out. Please check: "
                                    "the sleeve of section 0.25: the inner radius (now 0.75), the thickness (now 3)."
                                    " A copy of the damaged plan file is kept beside it."))
        .buttons({QStringLiteral("OK")});
    start();
    EXPECT_TRUE(mxtest::responder().verify().isEmpty()) << mxtest::responder().verify().join('\n').toStdString();
    const mx::TransverseViewDataPtr record = filter->implantRecords().transverseViewDataDic.value(QStringLiteral("0.250000"));
    ASSERT_NE(record, nullptr);
    ASSERT_NE(record->drillSleeve(), nullptr);
    EXPECT_EQ(record->drillSleeve()->innerRadius(), 0.75);
    EXPECT_EQ(record->drillSleeve()->thickness(), 3.0);
    EXPECT_TRUE(std::isfinite(record->drillSleeve()->outerRadius()));
    const QStringList kept = QDir(QFileInfo(file).path()).entryList({QFileInfo(file).fileName() + QStringLiteral(".damaged-*")});
    EXPECT_EQ(kept.size(), 1);
}

// Finite sleeve sizes beyond what the sleeve tab and the setters allow (a bore of 1e-300 or
// 0.0001 mm, a wall of 1e-300 mm, just past the widest bore and the thickest wall): replaced when
// the plan is read, named in the one alert, never restored as stored.
TEST_F(PlanValuesRestore, SleeveSizesBeyondTheEditorsLimitsAreReplacedAfterOneAlert) {
    struct Case {
        const char* innerRadius;
        const char* thickness;
        QString told;
        double radius, wall;
    };
    const Case cases[] = {
        {"1e-300", "1e-300", QStringLiteral("the inner radius (now 0.75), the thickness (now 3)"), 0.75, 3.0},
        {"0.0001", "4.001", QStringLiteral("the inner radius (now 0.75), the thickness (now 3)"), 0.75, 3.0},
        {"4.001", "1.999", QStringLiteral("the inner radius (now 0.75), the thickness (now 3)"), 0.75, 3.0},
        {"4", "2", QString(), 4.0, 2.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.innerRadius);
        const mx::TransverseViewDataPtr record =
            startWithStoredSleeve({{"innerRadius", doubleText(c.innerRadius)}, {"thickness", doubleText(c.thickness)}}, c.told);
        ASSERT_NE(record, nullptr);
        ASSERT_NE(record->drillSleeve(), nullptr);
        const QString file = stateFile(QStringLiteral("DENTAL-OBJECTS"));
        EXPECT_EQ(record->drillSleeve()->innerRadius(), c.radius);
        EXPECT_EQ(record->drillSleeve()->thickness(), c.wall);
        const QStringList kept = QDir(QFileInfo(file).path()).entryList({QFileInfo(file).fileName() + QStringLiteral(".damaged-*")});
        EXPECT_EQ(kept.size(), c.told.isEmpty() ? 0 : 1);
        stop();
    }
}

// The sleeve of a 12 mm implant of an ordinary system: a drill length no implant's sleeve has (5)
// is replaced and named when the plan is read; one of the implant's shorter length before (15)
// follows the implant without a word, as its drawing would; a bone screw's sleeve becomes an
// ordinary sleeve when the plan is read, named with its bore, not changed without a word at the
// first drawing.
TEST_F(PlanValuesRestore, SleeveValuesBeyondTheirImplantsLimitsAreHeldToThemAndNamed) {
    const QJsonValue yes = QJsonObject{{QStringLiteral("bool"), true}};
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, QJsonValue>> stored;
        QString told;
        double drillLength, distance, innerRadius;
        bool boneScrew;
    };
    const Case cases[] = {
        {"a drill length of 5", {{"drillLength", doubleText("5")}}, QStringLiteral("the drill length (now 17)"), 17.0, 1.0, 0.75, false},
        {"a drill length of an implant that was shorter", {{"drillLength", doubleText("15")}}, QString(), 17.0, 1.0, 0.75, false},
        {"a bone screw's sleeve",
         {{"isBoneScrewSleeve", yes}, {"innerRadius", doubleText("0.1")}, {"distanceFromCollar", doubleText("0")}, {"length", doubleText("5")}},
         QStringLiteral("the kind (now an ordinary sleeve: its implant's system makes it so), the inner radius (now 0.75), "
                        "the distance from the collar (now 1)"),
         17.0, 1.0, 0.75, false},
        {"within the implant's limits", {{"drillLength", doubleText("17")}, {"distanceFromCollar", doubleText("1")}}, QString(), 17.0, 1.0, 0.75,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const mx::TransverseViewDataPtr record = startWithStoredSleeve(c.stored, c.told);
        ASSERT_NE(record, nullptr);
        const mx::MXDrillSleevePtr s = record->drillSleeve();
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->drillLength(), c.drillLength);
        EXPECT_EQ(s->distanceFromCollar(), c.distance);
        EXPECT_EQ(s->innerRadius(), c.innerRadius);
        EXPECT_EQ(s->isBoneScrewSleeve(), c.boneScrew);
        EXPECT_GE(s->length(), mx::MXDrillSleeveLimits::kShortestSleeve);
        stop();
    }
}

// ---- Section records -----------------------------------------------------------------------------

// Every value of a section record lies within what such a record can be.
void expectRecordWithinItsRanges(const mx::TransverseViewData& r, const std::string& trace) {
    SCOPED_TRACE(trace);
    using R = mx::TransverseViewDataRanges;
    EXPECT_TRUE(r.implantWidth() >= 0.0f && r.implantWidth() <= R::kMaxImplantWidth) << r.implantWidth();
    EXPECT_TRUE(r.implantLength() >= 0.0f && r.implantLength() <= R::kMaxImplantLength) << r.implantLength();
    EXPECT_TRUE(std::abs(r.implantMDAngle()) <= R::kMaxMDAngle) << r.implantMDAngle();
    EXPECT_TRUE(std::abs(r.implantBLAngle()) <= R::kMaxBLAngle) << r.implantBLAngle();
    EXPECT_TRUE(r.transverseSectionPosition() >= 0.0f && r.transverseSectionPosition() <= 1.0f) << r.transverseSectionPosition();
    EXPECT_TRUE(r.implantROIThickness() > 0.0f && r.implantROIThickness() <= R::kMaxOutlineThickness) << r.implantROIThickness();
    EXPECT_TRUE(r.implantROIOpacity() >= 0.0f && r.implantROIOpacity() <= 1.0f) << r.implantROIOpacity();
    for (float c : {r.implantROIColorRed(), r.implantROIColorGreen(), r.implantROIColorBlue()})
        EXPECT_TRUE(c >= 0.0f && c <= R::kMaxColorComponent) << c;
    EXPECT_TRUE(r.muAngle() >= 0.0 && r.muAngle() <= R::kMaxMuAngle) << r.muAngle();
    EXPECT_TRUE(r.muRotation() >= 0.0 && r.muRotation() <= R::kMaxMuRotation) << r.muRotation();
    EXPECT_TRUE(r.muHeight() >= R::kMinMuHeight && r.muHeight() <= R::kMaxMuHeight) << r.muHeight();
    EXPECT_TRUE(r.muDiameter() >= R::kMinMuDiameter && r.muDiameter() <= R::kMaxMuDiameter) << r.muDiameter();
    EXPECT_TRUE(r.tcmuHeight() >= R::kMinTcmuHeight && r.tcmuHeight() <= R::kMaxTcmuHeight) << r.tcmuHeight();
    EXPECT_TRUE(r.tcmuDiameter() >= R::kMinTcmuDiameter && r.tcmuDiameter() <= R::kMaxTcmuDiameter) << r.tcmuDiameter();
    for (double v : {r.apcAnchorVestibularOffset(), r.apcGumVerticalOffset(), r.apcGumMDOffset(), r.apcGumVestibularOffset()})
        EXPECT_TRUE(std::abs(v) <= R::kMaxConnectorOffset) << v;
    for (const platform::Point2D& p : r.parentROIRelativePoints())
        EXPECT_TRUE(std::abs(p.x) <= R::kMaxAxisCoordinate && std::abs(p.y) <= R::kMaxAxisCoordinate) << p.x << " " << p.y;
    if (r.drillSleeve()) { EXPECT_TRUE(r.drillSleeve()->implantLength() >= 0.0 && r.drillSleeve()->implantLength() <= 10.0 * R::kMaxImplantLength); }
}

class SectionValuesRestore : public pluginfx::PlanRunTest {
protected:
    // A run on a plan of one implant at section 0.25, whose objects file is read again, for the
    // arch position of either jaw, as the start and a switch of positions read it.
    void startOnAPlan() {
        writePlan();
        start();
        ASSERT_TRUE(mx::MaxillonPluginFilter::isPluginON());
        stored = readJson(stateFile(QStringLiteral("DENTAL-OBJECTS")));
        ASSERT_FALSE(stored.isEmpty());
    }
    // The stored plan with one value of the record replaced, written as the objects file of
    // `position` and read, expecting one alert or none; answers the alert's informative text.
    std::optional<QString> restoreWith(qint64 position, const QVariantList& path, const QJsonValue& value, bool alert = true) {
        const QString file = stateFile(position == 1 ? QStringLiteral("DENTAL-MAX-OBJECTS") : QStringLiteral("DENTAL-MAND-OBJECTS"));
        EXPECT_TRUE(writeJson(file, replacedAt(stored, objectsPath(kRecord + path), value).toObject()));
        const std::size_t before = mxtest::responder().shown().size();
        if (alert) mxtest::expectAlert().message(QStringLiteral("Maxillon")).buttons({QStringLiteral("OK")});
        filter->planArchive().unarchivePluginObjectsForCurvedPathPosition(position);
        const auto& shown = mxtest::responder().shown();
        EXPECT_EQ(shown.size(), before + (alert ? 1 : 0));
        if (shown.size() == before) return std::nullopt;
        return shown.back().request.alert.informativeText;
    }

    const QVariantList kRecord{QStringLiteral("MXTransverseViewDataDicKey"), QStringLiteral("dict"), QStringLiteral("0.250000"),
                               QStringLiteral("fields")};
    QJsonObject stored;
};

// Every value of an implant and its section record, one mutation after the other, in the objects
// file of either jaw's arch position: values outside what the record can be (the catalogue's sizes,
// the edits' angles, the panel's and the tooth window's ranges, a point of the plan) are never
// taken, with one alert naming the section and the value; the limit is taken without a word, just
// past it is not.
TEST_F(SectionValuesRestore, EveryValueOutsideItsRangeIsRefusedWithOneAlertNamingTheSection) {
    startOnAPlan();
    const auto field = [](const char* key) { return QVariantList{QString::fromLatin1(key)}; };
    const auto axis = [](int point, int coordinate) {
        return QVariantList{QStringLiteral("parentROIRelativePoints"), QStringLiteral("array"), point, QStringLiteral("point"), coordinate};
    };
    const auto coordinate = [](const char* text) { return QJsonValue(QString::fromLatin1(text)); };
    struct Row {
        const char* trace;
        QVariantList path;  // inside the record's fields
        std::function<QJsonValue(const char*)> value;
        std::vector<const char*> limits;  // taken without a word
        std::vector<const char*> refused;
        const char* what;                 // what the alert names
    };
    const std::vector<Row> rows = {
        {"implant width", field("implantWidth"), floatText, {"0", "0.8"}, {"nan", "1e+06", "-0.001", "0.8001", "inf"},
         "the implant width (now chosen from the bone)"},
        {"implant length", field("implantLength"), floatText, {"0", "2"}, {"nan", "1e+06", "-3", "3.4e+38", "2.001", "-inf"},
         "the implant length (now 0)"},
        {"mesio-distal angle", field("implantMDAngle"), floatText, {"60", "-60"}, {"60.01", "-60.01", "1e+06"}, "the mesio-distal angle (now 0)"},
        {"bucco-lingual angle", field("implantBLAngle"), floatText, {"89.9", "-89.9"}, {"89.91", "-90", "3.4e+38"},
         "the bucco-lingual angle (now 0)"},
        {"section position", field("transverseSectionPosition"), floatText, {"0", "1"}, {"-0.001", "1.001", "1e+30", "nan"},
         "the position along the curve (now 0.25)"},
        {"outline thickness", field("implantROIThickness"), floatText, {"100", "0.01"}, {"100.01", "-1", "1e+09", "nan"},
         "the outline thickness (now 4)"},
        {"outline opacity", field("implantROIOpacity"), floatText, {"1", "0.01"}, {"1.001", "-0.5", "nan"}, "the outline opacity (now 1)"},
        {"outline colour", field("implantROIColorGreen"), floatText, {"65535", "1"}, {"65535.5", "-1", "1e+30"},
         "the outline colour (now pale green)"},
        {"multi-unit angle", field("muAngle"), doubleText, {"0", "30"}, {"30.001", "-0.001", "nan"}, "the multi-unit angle (now 0)"},
        {"multi-unit rotation", field("muRotation"), doubleText, {"360", "0"}, {"360.001", "-1", "1e+30"}, "the multi-unit rotation (now 0)"},
        {"multi-unit height", field("_muHeight"), doubleText, {"1", "5"}, {"0.999", "5.001", "1e+09"}, "the multi-unit height (now 2.5)"},
        {"multi-unit diameter", field("_muDiameter"), doubleText, {"3.5", "6"}, {"3.499", "6.001", "1e+09", "-inf"},
         "the multi-unit diameter (now 4.8)"},
        {"TCMU height", field("_tcmuHeight"), doubleText, {"7", "15"}, {"6.999", "15.001", "1e+09"}, "the TCMU height (now 11)"},
        {"TCMU diameter", field("_tcmuDiameter"), doubleText, {"3.5", "7"}, {"3.499", "7.001", "nan"}, "the TCMU diameter (now 4.8)"},
        {"connector pin offset", field("_apcAnchorVestibularOffset"), doubleText, {"5", "-5"}, {"5.001", "-5.001", "1e+30"},
         "the connector's pin vestibular offset (now 0)"},
        {"connector vertical offset", field("_apcGumVerticalOffset"), doubleText, {"-5"}, {"-5.001", "inf"},
         "the connector's gum vertical offset (now 0)"},
        {"connector mesio-distal offset", field("_apcGumMDOffset"), doubleText, {"5"}, {"5.001"}, "the connector's gum mesio-distal offset (now 0)"},
        {"connector vestibular offset", field("_apcGumVestibularOffset"), doubleText, {"-5"}, {"-5.001", "nan"},
         "the connector's gum vestibular offset (now 0)"},
        {"axis point", axis(1, 1), coordinate, {"10000", "-10000"}, {"10000.001", "-10000.001", "1e+30"},
         "the axis (the implant was removed)"},
        {"axis point x", axis(0, 0), coordinate, {"-10000"}, {"-1e+30"}, "the axis (the implant was removed)"},
    };
    for (const qint64 position : {qint64(1), qint64(2)}) {
        SCOPED_TRACE(position == 1 ? "maxilla" : "mandible");
        for (const Row& row : rows) {
            for (const char* text : row.refused) {
                const std::string trace = std::string(row.trace) + " = " + text;
                SCOPED_TRACE(trace);
                const std::optional<QString> alert = restoreWith(position, row.path, row.value(text));
                ASSERT_TRUE(alert.has_value());
                EXPECT_TRUE(alert->startsWith(QStringLiteral("Values in the stored plan lie outside what they can be"))) << alert->toStdString();
                EXPECT_TRUE(alert->contains(QStringLiteral("section 0.25: ") + QLatin1String(row.what))) << alert->toStdString();
                const mx::TransverseViewDataPtr record = filter->implantRecords().transverseViewDataDic.value(QStringLiteral("0.250000"));
                ASSERT_NE(record, nullptr);
                expectRecordWithinItsRanges(*record, trace);
                EXPECT_EQ(record->containsImplant(), QLatin1String(row.what) != QLatin1String("the axis (the implant was removed)"));
            }
            for (const char* text : row.limits) {
                SCOPED_TRACE(std::string(row.trace) + " at its limit " + text);
                const std::optional<QString> alert = restoreWith(position, row.path, row.value(text), false);
                EXPECT_FALSE(alert.has_value()) << alert.value_or(QString()).toStdString();
                const mx::TransverseViewDataPtr record = filter->implantRecords().transverseViewDataDic.value(QStringLiteral("0.250000"));
                ASSERT_NE(record, nullptr);
                EXPECT_TRUE(record->containsImplant());
                expectRecordWithinItsRanges(*record, row.trace);
            }
        }
    }
    EXPECT_TRUE(mxtest::responder().verify().isEmpty()) << mxtest::responder().verify().join('\n').toStdString();
}

// The values the issue found restored without a word, all in one stored plan, with an angle that is
// not a number: the start raises one alert naming each, the record holds none of them, the file is
// kept aside as it was, and the plan written at the stop holds none of them either.
TEST_F(SectionValuesRestore, AnImpossibleImplantIsToldOnceAtTheStartKeptAsideAndWrittenClean) {
    writePlan();
    const QString file = stateFile(QStringLiteral("DENTAL-OBJECTS"));
    QJsonValue damaged = readJson(file);
    const auto at = [&](const QVariantList& path, const QJsonValue& value) { damaged = replacedAt(damaged, objectsPath(kRecord + path), value); };
    at({QStringLiteral("implantLength")}, floatText("1e+06"));
    at({QStringLiteral("implantWidth")}, floatText("1e+06"));
    at({QStringLiteral("autoWidth")}, QJsonObject{{QStringLiteral("bool"), false}});
    at({QStringLiteral("implantMDAngle")}, floatText("nan"));
    at({QStringLiteral("_tcmuHeight")}, doubleText("1e+09"));
    at({QStringLiteral("_muDiameter")}, doubleText("1e+09"));
    at({QStringLiteral("implantROIThickness")}, floatText("1e+09"));
    at({QStringLiteral("transverseSectionPosition")}, floatText("1e+30"));
    ASSERT_TRUE(writeJson(file, damaged.toObject()));
    const QByteArray original = pluginfx::fileBytes(file);

    mxtest::expectAlert()
        .message(QStringLiteral("Maxillon"))
        .informative(QStringLiteral("Values in the stored plan lie outside what they can be and were replaced or left out. Please check: "
                                    "section 0.25: the mesio-distal angle (now 0), the implant width (now chosen from the bone), "
                                    "the implant length (now 0), the outline thickness (now 4), the multi-unit diameter (now 4.8), "
                                    "the TCMU height (now 11), the position along the curve (now 0.25)."
                                    " A copy of the damaged plan file is kept beside it."))
        .buttons({QStringLiteral("OK")});
    start();
    EXPECT_TRUE(mxtest::responder().verify().isEmpty()) << mxtest::responder().verify().join('\n').toStdString();
    const mx::TransverseViewDataPtr record = filter->implantRecords().transverseViewDataDic.value(QStringLiteral("0.250000"));
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(record->containsImplant());
    // The width follows the bone again, as a new implant's does.
    EXPECT_TRUE(record->autoWidth());
    expectRecordWithinItsRanges(*record, "after the start");
    const QStringList kept = QDir(QFileInfo(file).path()).entryList({QFileInfo(file).fileName() + QStringLiteral(".damaged-*")});
    ASSERT_EQ(kept.size(), 1) << kept.join(' ').toStdString();
    EXPECT_EQ(pluginfx::fileBytes(QDir(QFileInfo(file).path()).filePath(kept.first())), original);
    stop();
    const QByteArray text = pluginfx::fileBytes(file);
    ASSERT_FALSE(text.isEmpty());
    for (const char* bad : {"\"nan\"", "e+06", "e+09", "e+30"}) EXPECT_FALSE(text.contains(bad)) << bad;
}

// An axis point far away (a number, unlike the one the non-number repair removes) removes the
// implant, and a record whose position and key both lie off the curve (beyond either end, or a key
// that is no number) is left out; the others stay.
TEST_F(SectionValuesRestore, AnAxisFarAwayRemovesTheImplantAndARecordOffTheCurveIsLeftOut) {
    startOnAPlan();
    QJsonValue plan = stored;
    const QVariantList records{QStringLiteral("MXTransverseViewDataDicKey"), QStringLiteral("dict")};
    const QJsonValue record = [&] {
        QJsonValue v = plan;
        for (const QVariant& step : objectsPath(records + QVariantList{QStringLiteral("0.250000")})) v = v.toObject().value(step.toString());
        return v;
    }();
    // Three records: one sound, one far away, one at a key that is no section.
    QJsonObject dict;
    dict.insert(QStringLiteral("0.250000"), record);
    dict.insert(QStringLiteral("0.500000"),
                replacedAt(record, {QStringLiteral("fields"), QStringLiteral("parentROIRelativePoints"), QStringLiteral("array"), 0,
                                    QStringLiteral("point"), 0},
                           QJsonValue(QStringLiteral("3.4e+38"))));
    // Keys that name no section of the curve (beyond either end, or no number), with positions off it.
    for (const char* key : {"elsewhere", "1.500000", "-0.500000"})
        dict.insert(QString::fromLatin1(key),
                    replacedAt(record, {QStringLiteral("fields"), QStringLiteral("transverseSectionPosition")}, floatText("-2")));
    plan = replacedAt(plan, objectsPath({QStringLiteral("MXTransverseViewDataDicKey")}), QJsonObject{{QStringLiteral("dict"), dict}});
    ASSERT_TRUE(writeJson(stateFile(QStringLiteral("DENTAL-MAX-OBJECTS")), plan.toObject()));
    mxtest::expectAlert()
        .message(QStringLiteral("Maxillon"))
        .informative(QStringLiteral("Values in the stored plan lie outside what they can be and were replaced or left out. Please check: "
                                    "section -0.50: the whole record (left out: it lies at no section of the curve); "
                                    "section 0.50: the axis (the implant was removed); "
                                    "section 1.50: the whole record (left out: it lies at no section of the curve); "
                                    "section 0.00: the whole record (left out: it lies at no section of the curve)."
                                    " A copy of the damaged plan file is kept beside it."))
        .buttons({QStringLiteral("OK")});
    filter->planArchive().unarchivePluginObjectsForCurvedPathPosition(1);
    EXPECT_TRUE(mxtest::responder().verify().isEmpty()) << mxtest::responder().verify().join('\n').toStdString();
    const auto& dic = filter->implantRecords().transverseViewDataDic;
    EXPECT_EQ(dic.keys(), (QStringList{QStringLiteral("0.250000"), QStringLiteral("0.500000")}));
    EXPECT_TRUE(dic.value(QStringLiteral("0.250000"))->containsImplant());
    EXPECT_FALSE(dic.value(QStringLiteral("0.500000"))->containsImplant());
}

}  // namespace planvaluesrestore
