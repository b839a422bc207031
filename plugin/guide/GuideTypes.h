#pragma once
// The guide types as the 3D view designs them, one row each: the design mode of the 3D view, the
// mode button of the 3D window's mini toolbar that opens it, what the design needs before it
// opens, whether it holds the actors still, the opacity preset of the design, whether the user
// chooses the undercut removal, the colour of the undercut-free model and the settings window's
// radio button. The record's side of the same type (the surface the guide rests on, setType's
// settings, the grid spacings) is its row of kDrillGuideTypes (plugin/plan/MXDrillGuide.h).
//
// Every place where a type changes what the guide does reads its rows: the one design entry
// (GuideModes.cpp) checks the row's needs and takes the steps of the row's surface; where the
// surfaces themselves differ (the node picking, the surface volume's source and surface, the
// undercut request, the build's surface and its decimation) the code switches on the row's support,
// so that a new surface is a compiler warning wherever it is not handled. A new type on an existing surface is a row here, one in kDrillGuideTypes and its radio
// button in the settings window; its opacity preset may be that of the type on the same surface
// (a preset of its own has its cells in the features' preset rows).
//
// Header only.
#include <QtGlobal>

#include <iterator>
#include <span>

#include "plugin/plan/MXDrillGuide.h"
#include "plugin/view3d/OpacityPresetKinds.h"

namespace mx {

// The guide's design modes of the 3D view (its modes 0, plain viewing, and 3, model matching, are
// the view's and the models'). The numbers are stored in the view's state and compared: keep them.
inline constexpr long MXSRModeToothSupportedDrillGuide = 1;
inline constexpr long MXSRModeBoneSupportedDrillGuide = 2;

}  // namespace mx

namespace mx::guide {

// Who decides on the removal of undercuts in a design.
enum class UndercutRemoval {
    Chosen,  // the settings window's check box, off until the user turns it on
    Always,  // on from the design's start; the check box is disabled
};

// What a design needs before it opens, each a bit of GuideTypeRow::needs. They are checked in
// the order of their bits; the first one missing is told and the design does not open.
enum DesignNeed : unsigned {
    NeedsModel = 1u << 0,        // a working model or a wax-up
    NeedsBoneSurface = 1u << 1,  // the first iso-surface
    NeedsImplant = 1u << 2,      // a placed implant
    NeedsBoneLevel = 1u << 3,    // a first surface level that shows bone (the bone preset offered)
};

struct GuideTypeRow {
    qint64 type;      // the record's type (its row of kDrillGuideTypes)
    long mode;        // the 3D view's design mode
    int toolbarTag;   // the mode button of the 3D window's mini toolbar
    unsigned needs;   // DesignNeed bits
    // The design holds the actors still: the actor mode (the A key) is left when the design opens
    // and refused while it lasts.
    bool actorsHeldStill;
    // The preset the design applies when it opens and when the undercut removal goes on.
    view3d::OpacityPreset::Number opacityPreset;
    UndercutRemoval undercuts;
    double undercutModelColour[3];  // RGB of the undercut-free model
    const char* radio;              // the object name of the settings window's radio button
};

inline constexpr GuideTypeRow kGuideTypes[] = {
    {MXDrillGuideTypeToothSupported, MXSRModeToothSupportedDrillGuide, 3, NeedsModel, true,
     view3d::OpacityPreset::ToothSupportedGuideDrawing, UndercutRemoval::Chosen, {1.0, 0.5, 0.5},
     "radioDrillGuideTypeToothSupported"},
    {MXDrillGuideTypeBoneSupported, MXSRModeBoneSupportedDrillGuide, 20, NeedsBoneSurface | NeedsImplant | NeedsBoneLevel, false,
     view3d::OpacityPreset::BoneSupportedGuideDrawing, UndercutRemoval::Always, {0.8, 0.8, 0.8},
     "radioDrillGuideTypeBoneSupported"},
};

// The row of the design mode `mode`; null for a mode that designs no guide.
constexpr const GuideTypeRow* guideTypeOfMode(long mode) {
    for (const GuideTypeRow& row : kGuideTypes)
        if (row.mode == mode) return &row;
    return nullptr;
}

// `row`, or without one the last type's row (what a view outside a design shows, and the design
// chosen when no type is).
constexpr const GuideTypeRow& rowOrLast(const GuideTypeRow* row) { return row ? *row : kGuideTypes[std::size(kGuideTypes) - 1]; }

// The row of the guide type `type`; null for the undefined type.
constexpr const GuideTypeRow* guideTypeRow(qint64 type) {
    for (const GuideTypeRow& row : kGuideTypes)
        if (row.type == type) return &row;
    return nullptr;
}

// Whether each row of `types` has its record's row (the same type) among `records`. The types'
// numbers are compared, not a looked-up row's address with null: the undefined-behaviour
// sanitizer's null checks keep GCC from taking such a comparison as a constant.
constexpr bool everyTypeHasItsRecordRow(std::span<const GuideTypeRow> types = kGuideTypes,
                                        std::span<const MXDrillGuideTypeRow> records = kDrillGuideTypes) {
    for (const GuideTypeRow& row : types) {
        bool found = false;
        for (const MXDrillGuideTypeRow& record : records) found = found || record.type == row.type;
        if (!found) return false;
    }
    return true;
}
static_assert(everyTypeHasItsRecordRow(), "a guide type of kGuideTypes without its row of kDrillGuideTypes");

// The surface a design's guide rests on (its row of kDrillGuideTypes).
constexpr MXDrillGuideSupport supportOf(const GuideTypeRow& row) { return drillGuideLimitsRow(row.type).support; }

// Whether each row needs the surface its guide rests on: a design on the model needs a model, one
// on the bone the first iso-surface.
constexpr bool everyTypeNeedsItsSurface(std::span<const GuideTypeRow> types = kGuideTypes) {
    for (const GuideTypeRow& row : types) {
        switch (supportOf(row)) {
        case MXDrillGuideSupport::Model:
            if (!(row.needs & NeedsModel)) return false;
            break;
        case MXDrillGuideSupport::Bone:
            if (!(row.needs & NeedsBoneSurface)) return false;
            break;
        }
    }
    return true;
}
static_assert(everyTypeNeedsItsSurface(), "a guide type of kGuideTypes that does not need the surface it rests on");

}  // namespace mx::guide
