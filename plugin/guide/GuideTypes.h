#pragma once
// The guide types as the 3D view designs them, one row each: the design mode of the 3D view, the
// mode button of the 3D window's mini toolbar that opens it, the opacity preset of the design,
// whether the user chooses the undercut removal, the colour of the undercut-free model and the
// settings window's radio button. The record's side of the same type (the surface the guide
// rests on, setType's settings, the grid spacings) is its row of kDrillGuideTypes
// (plugin/plan/MXDrillGuide.h).
//
// Every place where a type changes what the guide does reads its rows; the design modes' entries
// (GuideModes.cpp: what a design needs before it opens) and the surfaces themselves (the node
// picking, the surface volume's source, the undercut request, the build's surface: by the row's
// support) are the code that really differs. A third type adds a row here and one in
// kDrillGuideTypes, and an entry for its mode.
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

struct GuideTypeRow {
    qint64 type;      // the record's type (its row of kDrillGuideTypes)
    long mode;        // the 3D view's design mode
    int toolbarTag;   // the mode button of the 3D window's mini toolbar
    // The preset the design applies when it opens and when the undercut removal goes on.
    view3d::OpacityPreset::Number opacityPreset;
    UndercutRemoval undercuts;
    double undercutModelColour[3];  // RGB of the undercut-free model
    const char* radio;              // the object name of the settings window's radio button
};

inline constexpr GuideTypeRow kGuideTypes[] = {
    {MXDrillGuideTypeToothSupported, MXSRModeToothSupportedDrillGuide, 3, view3d::OpacityPreset::ToothSupportedGuideDrawing,
     UndercutRemoval::Chosen, {1.0, 0.5, 0.5}, "radioDrillGuideTypeToothSupported"},
    {MXDrillGuideTypeBoneSupported, MXSRModeBoneSupportedDrillGuide, 20, view3d::OpacityPreset::BoneSupportedGuideDrawing,
     UndercutRemoval::Always, {0.8, 0.8, 0.8}, "radioDrillGuideTypeBoneSupported"},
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

}  // namespace mx::guide
