// One bad value in a stored plan fails only what holds it: a number beyond the range of its type
// (1e300 in a float, 1e400 in a double), a value no record can have (a region's spacing, opacity or
// colour, a nerve point kilometres away), an implant without its axis, a guide whose positions and
// settings differ. On a plan saved by a run, each such file opens with the rest of the plan, one
// alert names the record and what became of the value, and the file is kept aside as it was.
#include <QDir>
#include <QFileInfo>

#include <functional>
#include <optional>

#include "tests/plugin/hub/StoredPlans.h"
#include "tests/support/plugin/PluginFixture.h"
#include "plugin/analysis/SRViewMXSmileLine.h"
#include "plugin/guide/SRViewMXDrillGuide.h"
#include "plugin/plan/MX3DPoint.h"
#include "plugin/plan/MXDrillGuide.h"
#include "plugin/plan/TransverseViewData.h"
#include "plugin/models/RunRecords.h"

namespace planbadvalues {

using namespace storedplan;
using pluginfx::archNodes;

const QString kAlert = QStringLiteral("Values in the stored plan lie outside what they can be and were replaced or left out. Please check: ");

// A change of the stored plan: the value at `path` (inside the objects dictionary) replaced.
struct Change {
    QVariantList path;
    QJsonValue value;
};

class PlanBadValues : public pluginfx::PlanRunTest {
protected:
    // A run saves a plan of both sides: implants at 0.25 (with two regions) and 0.50, both nerves in
    // the section and in 3D with their radii, a model, and every object of the 3D side with a guide
    // of six nodes.
    void savePlan() {
        storeCurve(archNodes(5));
        start();
        ASSERT_TRUE(mx::MaxillonPluginFilter::isPluginON());
        ASSERT_NE(filter->getSRView(), nullptr);
        const mx::TransverseViewDataPtr first = implantRecord(0.25f, 0);
        first->roiList()->push_back(std::make_shared<ROI>(ROITypeText, 0.25, 0.25, QPointF(3, 4)));
        filter->implantRecords().transverseViewDataDic.insert(QStringLiteral("0.250000"), first);
        filter->implantRecords().transverseViewDataDic.insert(QStringLiteral("0.500000"), implantRecord(0.5f, 0));
        filter->cprRecords().nervePointDicLeft.insert(QStringLiteral("0.300000"), platform::Point2D{1.5, -2.5});
        filter->cprRecords().nerve3DPointsDicLeft.insert(QStringLiteral("0.300000"), mx::MX3DPoint::pointWithX(1, 2, 3));
        filter->cprRecords().nervePointDicRight.insert(QStringLiteral("0.400000"), platform::Point2D{-1.5, -2.0});
        filter->cprRecords().nerve3DPointsDicRight.insert(QStringLiteral("0.400000"), mx::MX3DPoint::pointWithX(-4, 5, 6));
        filter->cprRecords().nerveRadiusDic.insert(QStringLiteral("0.300000"), 2.0f);
        filter->cprRecords().nerveRadiusDic.insert(QStringLiteral("0.400000"), 1.5f);
        mx::models::RunRecords::of(*filter).modelsDictionary.insert(QStringLiteral("slot0"), QStringLiteral("/models/study.stl"));
        SRView* view = filter->getSRView();
        fillThe3DSide(view, true);
        auto guide = std::make_shared<mx::MXDrillGuide>();
        guide->setType(mx::MXDrillGuideTypeToothSupported);
        guide->setThickness(2.5f);
        for (int i = 0; i < 6; ++i) {
            guide->point3DPositionArray.append(platform::boxed(platform::Point3D(-20.0 + 8.0 * i, 0.5 * i, 30.0)));
            guide->drillGuideElements.append(std::make_shared<mx::MXDrillGuideElement>(10.0f + float(i), 1.0f, 2.5f));
        }
        mx::SRViewMXDrillGuide(view).setDrillGuide(guide);
        stop();
        stored = readJson(file());
        ASSERT_FALSE(stored.isEmpty());
    }
    QString file() const { return stateFile(QStringLiteral("DENTAL-OBJECTS")); }
    QStringList copies() const {
        return QDir(QFileInfo(file()).path()).entryList({QFileInfo(file()).fileName() + QStringLiteral(".damaged-*")});
    }
    // The saved plan with `changes`, written as the objects file.
    void writeWith(const std::vector<Change>& changes) {
        QJsonValue plan = stored;
        for (const Change& change : changes) plan = replacedAt(plan, objectsPath(change.path), change.value);
        EXPECT_TRUE(writeJson(file(), plan.toObject()));
    }
    // The objects file opened by a new run; answers the informative text of the one alert it raised
    // (none when `alert` is false) and checks that a copy of the file as it was is kept beside it
    // (none without an alert).
    std::optional<QString> open(bool alert = true) {
        const QByteArray damaged = pluginfx::fileBytes(file());
        const std::size_t before = mxtest::responder().shown().size();
        if (alert) mxtest::expectAlert().message(QStringLiteral("Maxillon")).buttons({QStringLiteral("OK")});
        start();
        EXPECT_TRUE(mx::MaxillonPluginFilter::isPluginON());
        EXPECT_NE(filter->getSRView(), nullptr);
        const auto& shown = mxtest::responder().shown();
        EXPECT_EQ(shown.size(), before + (alert ? 1 : 0));
        const QStringList kept = copies();
        if (alert) {
            EXPECT_EQ(kept.size(), 1) << kept.join(' ').toStdString();
            if (kept.size() == 1) {
                EXPECT_EQ(pluginfx::fileBytes(QDir(QFileInfo(file()).path()).filePath(kept.first())), damaged);
            }
            // The one alert says the copy is kept.
            if (shown.size() == before + 1) {
                EXPECT_TRUE(shown.back().request.alert.informativeText.contains(QStringLiteral("A copy of the damaged plan file is kept beside it.")))
                    << shown.back().request.alert.informativeText.toStdString();
            }
        } else {
            EXPECT_TRUE(kept.isEmpty()) << kept.join(' ').toStdString();
        }
        for (const QString& copy : kept) QFile::remove(QDir(QFileInfo(file()).path()).filePath(copy));
        if (shown.size() == before) return std::nullopt;
        return shown.back().request.alert.informativeText;
    }
    std::optional<QString> openWith(const std::vector<Change>& changes, bool alert = true) {
        writeWith(changes);
        return open(alert);
    }
    // What no change below touches came back: the implant at 0.50, the right nerve, a radius, the
    // model, the smile line, the guide.
    void expectTheRestOpened() {
        const mx::TransverseViewDataPtr other = filter->implantRecords().transverseViewDataDic.value(QStringLiteral("0.500000"));
        ASSERT_NE(other, nullptr);
        EXPECT_TRUE(other->containsImplant());
        EXPECT_TRUE(filter->implantRecords().transverseViewDataDic.contains(QStringLiteral("0.250000")));
        EXPECT_EQ(filter->cprRecords().nervePointDicRight.value(QStringLiteral("0.400000")), (platform::Point2D{-1.5, -2.0}));
        ASSERT_NE(filter->cprRecords().nerve3DPointsDicRight.value(QStringLiteral("0.400000")), nullptr);
        EXPECT_EQ(filter->cprRecords().nerve3DPointsDicRight.value(QStringLiteral("0.400000"))->z(), 6.0);
        EXPECT_FLOAT_EQ(filter->cprRecords().nerveRadiusDic.value(QStringLiteral("0.400000")), 1.5f);
        EXPECT_TRUE(mx::models::RunRecords::of(*filter).modelsDictionary.contains(QStringLiteral("slot0")));
        SRView* view = filter->getSRView();
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(mx::SRViewMXSmileLine(view).getSmileLinePoint3DPositionArray().value_or(QVariantList()).size(), 2);
        const auto guide = mx::SRViewMXDrillGuide(view).getDrillGuide();
        ASSERT_NE(guide, nullptr);
        EXPECT_GE(guide->nodeCount(), 3);
    }

    QJsonObject stored;
};

const QVariantList kSection{QStringLiteral("MXTransverseViewDataDicKey"), QStringLiteral("dict"), QStringLiteral("0.250000"),
                            QStringLiteral("fields")};
const QVariantList kGuide{QStringLiteral("MXDrillGuideKey"), QStringLiteral("fields")};

QVariantList at(const QVariantList& base, const QVariantList& rest) { return base + rest; }
QVariantList region(const char* key) {
    return at(kSection, {QStringLiteral("roiList"), QStringLiteral("array"), 0, QStringLiteral("fields"), QString::fromLatin1(key)});
}
QVariantList node(int index, const char* key) {
    return at(kGuide, {QStringLiteral("drillGuideElements"), QStringLiteral("array"), index, QStringLiteral("fields"), QString::fromLatin1(key)});
}
QJsonValue tagged(const char* tag, const char* text) { return QJsonObject{{QString::fromLatin1(tag), QString::fromLatin1(text)}}; }
QJsonValue point2D(const char* x, const char* y) { return QJsonObject{{QStringLiteral("point"), QJsonArray{x, y}}}; }

// Each kind of field with values beyond its type or no record can have, one at a time: the plan
// opens, its other records come back, one alert names the record and the value, the file is kept.
TEST_F(PlanBadValues, OneBadValueFailsOnlyItsRecordNamedInTheAlertWithTheFileKept) {
    savePlan();
    struct Row {
        const char* trace;
        QVariantList path;
        const char* tag;
        std::vector<const char*> values;
        const char* named;  // "<record>: <what>" in the alert
    };
    const std::vector<Row> rows = {
        // A section record's floats and doubles.
        {"implant width", at(kSection, {QStringLiteral("implantWidth")}), "float", {"1e300", "-1e300", "1e-300"},
         "section 0.25: the implant width (now chosen from the bone)"},
        {"outline colour", at(kSection, {QStringLiteral("implantROIColorRed")}), "float", {"1e300", "-1e300", "1e-300"},
         "section 0.25: the outline colour (now pale green)"},
        {"multi-unit height", at(kSection, {QStringLiteral("_muHeight")}), "double", {"1e400", "-1e400", "1e-400"},
         "section 0.25: the multi-unit height (now 2.5)"},
        // A region of the section: left out alone.
        {"region spacing Y", region("pixelSpacingY"), "double", {"-0.5", "-1e9", "1e400"},
         "section 0.25: region 1 (left out: its pixel spacing is neither 0 (not known) nor 0.0001 to 100 mm)"},
        {"region spacing X", region("pixelSpacingX"), "double", {"1e300", "3.4e38", "100.001"},
         "section 0.25: region 1 (left out: its pixel spacing is neither 0 (not known) nor 0.0001 to 100 mm)"},
        {"region opacity", region("opacity"), "float", {"-1e9", "1.001", "1e300"}, "section 0.25: region 1 (left out: its opacity is not 0 to 1)"},
        {"region colour", region("colorRed"), "int32", {"-2147483648", "65536", "2147483648"},
         "section 0.25: region 1 (left out: its colour is not 0 to 65535)"},
        {"region thickness", region("thickness"), "float", {"1e300", "-1e-300"},
         "section 0.25: region 1 (left out: its line thickness is not a finite number)"},
        // The nerves.
        {"nerve radius", {QStringLiteral("MXNerveRadiusDicKey"), QStringLiteral("dict"), QStringLiteral("0.300000")}, "float",
         {"1e300", "-1e300", "1e-300"}, "the nerves: the radius at section 0.30 (left out)"},
        {"nerve 3D point", {QStringLiteral("MX3DPointsLeftNerveDicKey"), QStringLiteral("dict"), QStringLiteral("0.300000"),
                            QStringLiteral("fields"), QStringLiteral("x")},
         "double", {"1e400", "1e+09", "-10000.001"}, "the left nerve: the 3D point at section 0.30 (left out)"},
        // The guide and its nodes.
        {"guide palatal depth", at(kGuide, {QStringLiteral("palatalDepth")}), "float", {"1e300", "-1e300", "1e-300"},
         "the surgical guide: the palatal depth (now 15)"},
        {"guide width", at(kGuide, {QStringLiteral("width")}), "float", {"1e300", "-1e300", "1e-300"}, "the surgical guide: the width (now 12)"},
        {"guide angle X", at(kGuide, {QStringLiteral("angleX")}), "float", {"1e300", "-1e300", "1e-300"},
         "the surgical guide: the angle X (now 0)"},
        {"node width", node(0, "width"), "float", {"1e300", "-1e300", "1e-300"}, "the surgical guide: the width of node 1 (now 12)"},
        {"node offset", node(1, "vestOffset"), "float", {"1e300", "-1e300", "1e-300"},
         "the surgical guide: the vestibular offset of node 2 (now 0)"},
        {"guide type", at(kGuide, {QStringLiteral("type")}), "int32", {"2147483648", "-4294967296"}, "the surgical guide: the type (now 0)"},
        // The tooth arch and a ruler.
        {"tooth arch", {QStringLiteral("MXToothArchKey"), QStringLiteral("fields"), QStringLiteral("_xOffset")}, "double", {"1e400", "-1e400"},
         "the tooth arch: the xOffset (now 0)"},
    };
    for (const Row& row : rows) {
        for (const char* value : row.values) {
            const std::string trace = std::string(row.trace) + " = " + value;
            SCOPED_TRACE(trace);
            const QString alert = openWith({{row.path, tagged(row.tag, value)}}).value_or(QString());
            EXPECT_TRUE(alert.startsWith(kAlert)) << alert.toStdString();
            EXPECT_TRUE(alert.contains(QLatin1String(row.named))) << alert.toStdString();
            expectTheRestOpened();
            stop();
        }
    }
    // A point of the section or of a region beyond a double, or infinite where a region needs a
    // finite one.
    const struct {
        const char* trace;
        QVariantList path;
        QJsonValue value;
        const char* named;
    } points[] = {
        {"region rect origin", region("rectOrigin"), point2D("inf", "0"), "section 0.25: region 1 (left out: its coordinates are not finite numbers)"},
        {"region rect size", region("rectSize"), point2D("0", "1e400"), "section 0.25: region 1 (left out: its coordinates are not finite numbers)"},
        {"nerve point", {QStringLiteral("MXLeftNervePointDicKey"), QStringLiteral("dict"), QStringLiteral("0.300000")}, point2D("1e400", "0"),
         "the left nerve: the point at section 0.30 (left out)"},
        {"nerve point far away", {QStringLiteral("MXLeftNervePointDicKey"), QStringLiteral("dict"), QStringLiteral("0.300000")},
         point2D("0", "-1e9"), "the left nerve: the point at section 0.30 (left out)"},
    };
    for (const auto& row : points) {
        SCOPED_TRACE(row.trace);
        const QString alert = openWith({{row.path, row.value}}).value_or(QString());
        EXPECT_TRUE(alert.contains(QLatin1String(row.named))) << alert.toStdString();
        expectTheRestOpened();
        stop();
    }
    EXPECT_TRUE(mxtest::responder().verify().isEmpty()) << mxtest::responder().verify().join('\n').toStdString();
}

// What the restore changed without a word: an implant whose axis lost a point, nerve points far
// beyond the view, a guide whose positions were cut, a node offset adding up past the guide's
// range. Each is told in the one alert; the plan written at the stop holds none of them.
TEST_F(PlanBadValues, ValuesTheRestoreChangesAreTold) {
    savePlan();
    const QVariantList axis = at(kSection, {QStringLiteral("parentROIRelativePoints"), QStringLiteral("array")});
    const QJsonArray twoPoints = valueAt(stored, objectsPath(axis)).toArray();
    ASSERT_EQ(twoPoints.size(), 2);
    const QVariantList positionList = at(kGuide, {QStringLiteral("point3DPositionArray"), QStringLiteral("array")});
    const QJsonArray positions = valueAt(stored, objectsPath(positionList)).toArray();
    ASSERT_EQ(positions.size(), 6);
    struct Row {
        const char* trace;
        std::vector<Change> changes;
        const char* named;
        std::function<void()> check;
    };
    const std::vector<Row> rows = {
        {"an implant axis of one point", {{axis, QJsonArray{twoPoints.at(0)}}}, "section 0.25: the implant (removed: its axis holds 1 point, not 2)",
         [&] {
             const auto record = filter->implantRecords().transverseViewDataDic.value(QStringLiteral("0.250000"));
             ASSERT_NE(record, nullptr);
             EXPECT_FALSE(record->containsImplant());
             EXPECT_TRUE(record->implantName().isEmpty());
             EXPECT_EQ(record->roiList()->size(), 2u);
         }},
        {"an implant axis of no point", {{axis, QJsonArray{}}}, "section 0.25: the implant (removed: its axis holds 0 points, not 2)",
         [&] {
             const auto record = filter->implantRecords().transverseViewDataDic.value(QStringLiteral("0.250000"));
             ASSERT_NE(record, nullptr);
             EXPECT_EQ(record->implantLength(), 0.0f);
         }},
        {"a nerve 3D point a kilometre away",
         {{{QStringLiteral("MX3DPointsLeftNerveDicKey"), QStringLiteral("dict"), QStringLiteral("0.300000"), QStringLiteral("fields"),
            QStringLiteral("x")},
           doubleText("1e+09")}},
         "the left nerve: the 3D point at section 0.30 (left out)",
         [&] {
             EXPECT_FALSE(filter->cprRecords().nerve3DPointsDicLeft.contains(QStringLiteral("0.300000")));
             EXPECT_TRUE(filter->cprRecords().nervePointDicLeft.contains(QStringLiteral("0.300000")));
         }},
        {"guide positions cut from 6 to 3",
         {{positionList, QJsonArray{positions.at(0), positions.at(1), positions.at(2)}}},
         "the surgical guide: the settings of nodes 4 to 6 (left out: the guide has 3 nodes)",
         [&] {
             const auto guide = mx::SRViewMXDrillGuide(filter->getSRView()).getDrillGuide();
             ASSERT_NE(guide, nullptr);
             EXPECT_EQ(guide->nodeCount(), 3);
             ASSERT_EQ(guide->drillGuideElements.size(), 3);
             EXPECT_EQ(guide->drillGuideElements[2]->width, 12.0f);
         }},
        {"a node offset of 8 on a guide offset of 5",
         {{at(kGuide, {QStringLiteral("axialOffset")}), floatText("5")}, {node(3, "axialOffset"), floatText("8")}},
         "the surgical guide: the axial offset of node 4 (now 5)",
         [&] {
             const auto guide = mx::SRViewMXDrillGuide(filter->getSRView()).getDrillGuide();
             ASSERT_NE(guide, nullptr);
             EXPECT_EQ(guide->axialOffset(), 5.0f);
             ASSERT_EQ(guide->drillGuideElements.size(), 6);
             EXPECT_EQ(guide->drillGuideElements[3]->axialOffset, 5.0f);
             EXPECT_EQ(guide->drillGuideElements[2]->axialOffset, 1.0f);
         }},
        {"a node offset of 10 on a guide offset of 10",
         {{at(kGuide, {QStringLiteral("axialOffset")}), floatText("10")}, {node(0, "axialOffset"), floatText("10")}},
         "the surgical guide: the axial offset of node 1 (now 0)",
         [&] {
             const auto guide = mx::SRViewMXDrillGuide(filter->getSRView()).getDrillGuide();
             ASSERT_NE(guide, nullptr);
             ASSERT_FALSE(guide->drillGuideElements.isEmpty());
             EXPECT_EQ(guide->drillGuideElements[0]->axialOffset, 0.0f);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.trace);
        const QString alert = openWith(row.changes).value_or(QString());
        EXPECT_TRUE(alert.startsWith(kAlert)) << alert.toStdString();
        EXPECT_TRUE(alert.contains(QLatin1String(row.named))) << alert.toStdString();
        row.check();
        expectTheRestOpened();
        stop();
        // Written at the stop, the plan holds what the run showed: opened again, it has nothing to tell.
        EXPECT_FALSE(open(false).has_value());
        stop();
    }
    EXPECT_TRUE(mxtest::responder().verify().isEmpty()) << mxtest::responder().verify().join('\n').toStdString();
}

// A guide that lost its type keeps its stored shape: it opens as it was saved, without a word.
TEST_F(PlanBadValues, AGuideOfNoTypeOpensWithItsStoredShape) {
    savePlan();
    const std::optional<QString> alert = openWith(
        {{at(kGuide, {QStringLiteral("type")}), tagged("int32", "0")}, {at(kGuide, {QStringLiteral("axialOffset")}), floatText("3")}}, false);
    EXPECT_FALSE(alert.has_value()) << alert.value_or(QString()).toStdString();
    const auto guide = mx::SRViewMXDrillGuide(filter->getSRView()).getDrillGuide();
    ASSERT_NE(guide, nullptr);
    EXPECT_EQ(guide->type(), mx::MXDrillGuideTypeUndefined);
    EXPECT_EQ(guide->thickness(), 2.5f);
    EXPECT_EQ(guide->axialOffset(), 3.0f);
    EXPECT_EQ(guide->nodeCount(), 6);
    EXPECT_TRUE(mxtest::responder().verify().isEmpty()) << mxtest::responder().verify().join('\n').toStdString();
}

}  // namespace planbadvalues
