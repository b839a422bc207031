// A refresh of the panoramic marks visits every section record as the current section and then puts
// the section position back: afterwards the section on show is the current section it was before,
// with its own key and record, so no implant's axis or label is drawn on a section not its own.
#include <cmath>
#include <functional>

#include "tests/support/plugin/ImplantFixture.h"
#include "plugin/core/MXConstants.h"
#include "plugin/implant/MXImplant.h"
#include "plugin/implant/MXImplantSections.h"
#include "plugin/cpr/CurveHeightEditor.h"
#include "plugin/cpr/CurveMove.h"
#include "plugin/services/MXImplantServices.h"

namespace {

using implantfx::toN3;

class PanoramicRefresh : public implantfx::JawRunTest {
protected:
    void SetUp() override {
        JawRunTest::SetUp();
        static const std::shared_ptr<implantfx::JawPhantom> mandible = implantfx::makePhantom(mx::phantom::Jaw::Mandible);
        startOn(mandible);
        const std::vector<N3Vector> gaps = gapCrests();
        ASSERT_GE(gaps.size(), 2u);
        for (const N3Vector& crest : {gaps[0], gaps[1]}) {
            moveSectionThrough(crest);
            drawAxis(crest, N3VectorAdd(crest, N3VectorMake(0, 0, -14)));
            ASSERT_TRUE(current() && current()->containsImplant());
            keys.push_back(filter->implantRecords().ftspKey);
        }
        std::sort(keys.begin(), keys.end());  // the order in which a refresh visits them
        ASSERT_NE(keys[0], keys[1]);
        width = mx::cpr::CurveMove(*filter, filter->cprExtensions()).panoramicWidthMm();
        ASSERT_GT(width, 10.0f);
    }

    static QString keyOf(float position) { return mx::MXPluginHub::ftspKeyWithFtsp(mx::MXImplantSections::roundFtsp(position)); }
    mx::TransverseViewDataPtr record(const QString& key) const { return filter->implantRecords().transverseViewDataDic.value(key); }
    // Half the implant's width along the arch, as a fraction of the curve: moves shorter than this
    // keep the implant's section current.
    float halfWidth(const QString& key) const { return record(key)->implantWidth() * 10.0f / 2.0f / width; }
    // A position within half the implant's width of its record's position whose key is another.
    float nearButOtherKey(const QString& key) const {
        const float p = record(key)->transverseSectionPosition(), h = halfWidth(key);
        for (const float f : {0.6f, -0.6f, 0.8f, -0.8f, 0.95f, -0.95f})
            if (keyOf(p + f * h) != key) return p + f * h;
        ADD_FAILURE() << "no other key within half the implant's width";
        return p;
    }
    void moveTo(float position) {
        filter->curvedPath()->setTransverseSectionPosition(position);
        mxtest::clock().drain();
    }

    std::vector<QString> keys;
    float width = 0.0f;
};

TEST_F(PanoramicRefresh, TheSectionOnShowKeepsItsKeyAndRecord) {
    struct Trigger {
        const char* name;
        std::function<void()> refresh;
    };
    const Trigger triggers[] = {
        {"a refresh of the marks", [this] { mx::MXImplantServices::shared()->cprViewRoiRefresh(*filter); }},
        {"the curve moved by the height slider", [this] { mx::cpr::CurveHeightEditor(filter, filter->cprExtensions()).moveRelative(0.05f); }},
    };
    struct Scene {
        const char* name;
        // Brings the run into the state the refresh must keep; answers the position on show.
        std::function<float()> arrange;
        int currentRecord;  // the index of the current record in `keys`, -1: none
    };
    const Scene scenes[] = {
        // Arrived from far away at a section without record, close to the last implant of the arch.
        {"a section without record beside an implant",
         [this] {
             const float far = record(keys[0])->transverseSectionPosition() < 0.5f ? 0.97f : 0.03f;
             moveTo(far);
             const float p = nearButOtherKey(keys[1]);
             moveTo(p);
             return p;
         },
         -1},
        // A small move off the first implant's section: that section stays current.
        {"a small move off an implant's section",
         [this] {
             moveTo(record(keys[0])->transverseSectionPosition());
             const float p = nearButOtherKey(keys[0]);
             moveTo(p);
             return p;
         },
         0},
    };
    for (const Scene& scene : scenes) {
        for (const Trigger& trigger : triggers) {
            SCOPED_TRACE(std::string(scene.name) + ", " + trigger.name);
            const float position = scene.arrange();
            const QString key = filter->implantRecords().ftspKey;
            ASSERT_EQ(key.toStdString(), (scene.currentRecord < 0 ? keyOf(position) : keys[size_t(scene.currentRecord)]).toStdString());
            const mx::TransverseViewDataPtr before = filter->implantRecords().transverseViewData;
            ASSERT_EQ(before, scene.currentRecord < 0 ? nullptr : record(key));
            const bool axisShown = axisOnView() != nullptr;
            if (scene.currentRecord < 0) { ASSERT_FALSE(axisShown); }

            trigger.refresh();
            mxtest::clock().drain();
            EXPECT_FLOAT_EQ(filter->curvedPath()->transverseSectionPosition(), position);
            EXPECT_EQ(filter->implantRecords().ftspKey.toStdString(), key.toStdString());
            EXPECT_EQ(filter->implantRecords().transverseViewData, before);
            // Only the current record's implant is drawn on the section, and it is the current implant.
            EXPECT_EQ(axisOnView() != nullptr, axisShown);
            EXPECT_EQ(filter->implantRecords().currentImplant.number,
                      before && before->containsImplant() ? before->implantNumber() : QString::fromLatin1(mx::MXImplantNumberNull));
            // The marks of both implants are on the panoramic view.
            for (const QString& k : keys) EXPECT_TRUE(filter->implantRecords().cprViewDataDic.contains(k)) << k.toStdString();
        }
    }
}

// A run that has no current section key yet (the state before its first section is taken): a
// refresh of the marks ends on the section on show, with its key and its record, not without a key.
TEST_F(PanoramicRefresh, ARunWithoutACurrentKeyTakesTheKeyOfTheSectionOnShow) {
    struct Scene {
        const char* name;
        std::function<float()> position;  // the position on show
    };
    const Scene scenes[] = {
        {"on the first implant's section", [this] { return record(keys[0])->transverseSectionPosition(); }},
        {"on the last implant's section", [this] { return record(keys[1])->transverseSectionPosition(); }},
        {"on a section without record", [this] { return record(keys[0])->transverseSectionPosition() < 0.5f ? 0.97f : 0.03f; }},
    };
    for (const Scene& scene : scenes) {
        SCOPED_TRACE(scene.name);
        const float position = scene.position();
        moveTo(position);
        const QString key = keyOf(position);
        ASSERT_EQ(filter->implantRecords().ftspKey.toStdString(), key.toStdString());
        filter->implantRecords().setFtsp(0.0f, QString());
        filter->implantRecords().transverseViewData = nullptr;

        mx::MXImplantServices::shared()->cprViewRoiRefresh(*filter);
        mxtest::clock().drain();
        EXPECT_FLOAT_EQ(filter->curvedPath()->transverseSectionPosition(), position);
        EXPECT_EQ(filter->implantRecords().ftspKey.toStdString(), key.toStdString());
        EXPECT_EQ(filter->implantRecords().transverseViewData, record(key));
        for (const QString& k : keys) EXPECT_TRUE(filter->implantRecords().cprViewDataDic.contains(k)) << k.toStdString();
    }
}

}  // namespace
