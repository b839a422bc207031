#pragma once
// The opacity presets of the 3D view, in one table: the number by which a preset is applied
// (view3d::Opacity::applyPreset) and by which the features number their cells of it (PresetCell),
// the number it records as the view's preset afterwards (MXSRViewPlanState::transparencyPreset,
// whose item the display panel's pop-up then selects; some record none, the matching pairs record
// the model-on-model matching), whether the screen updates are held while its cells run, and
// whether the display panel's pop-up offers it (the pop-up's tags are the numbers 1 to 10).
//
// The view's preset number 0 means no preset (the opacities were changed by hand); in the preset
// table 0 is the saved copy a temporary tool puts back (Opacity::kSavedCopy).
//
// Header only and free of Qt.

namespace mx::view3d {

// The presets by number (an int, as the view records it and the pop-up tags it).
struct OpacityPreset {
    enum Number : int {
        None = 0,
        Default = 1,
        WorkingModel = 2,
        WaxUp = 3,
        ToothSupportedGuideDrawing = 4,
        BoneSupportedGuideDrawing = 5,
        Guide = 6,
        MatchingModelOnSurface = 7,
        MatchingModelOnModel = 8,
        ClippingPlane = 9,
        BarDesign = 10,
        Boolean = 11,
        ExtractionPreviewOn = 12,
        ExtractionPreviewOff = 13,
        MatchingPair1 = 14,
        MatchingPair2 = 15,
        MatchingPair3 = 16,
    };
};

struct OpacityPresetRow {
    OpacityPreset::Number preset;
    // The view's preset number once it has run (None: the number is left as it was).
    OpacityPreset::Number recorded;
    // One redraw for the whole preset: the screen updates are held while its cells run.
    bool holdsUpdates;
    // An item of the display panel's pop-up (tagged with the preset's number).
    bool offered;
};

inline constexpr OpacityPresetRow kOpacityPresets[] = {
    {OpacityPreset::Default, OpacityPreset::Default, true, true},
    {OpacityPreset::WorkingModel, OpacityPreset::WorkingModel, true, true},
    {OpacityPreset::WaxUp, OpacityPreset::WaxUp, true, true},
    {OpacityPreset::ToothSupportedGuideDrawing, OpacityPreset::ToothSupportedGuideDrawing, true, true},
    {OpacityPreset::BoneSupportedGuideDrawing, OpacityPreset::BoneSupportedGuideDrawing, true, true},
    {OpacityPreset::Guide, OpacityPreset::Guide, true, true},
    {OpacityPreset::MatchingModelOnSurface, OpacityPreset::MatchingModelOnSurface, true, true},
    {OpacityPreset::MatchingModelOnModel, OpacityPreset::MatchingModelOnModel, true, true},
    {OpacityPreset::ClippingPlane, OpacityPreset::ClippingPlane, true, true},
    {OpacityPreset::BarDesign, OpacityPreset::BarDesign, true, true},
    {OpacityPreset::Boolean, OpacityPreset::None, true, false},
    {OpacityPreset::ExtractionPreviewOn, OpacityPreset::None, false, false},
    {OpacityPreset::ExtractionPreviewOff, OpacityPreset::None, false, false},
    {OpacityPreset::MatchingPair1, OpacityPreset::MatchingModelOnModel, true, false},
    {OpacityPreset::MatchingPair2, OpacityPreset::MatchingModelOnModel, true, false},
    {OpacityPreset::MatchingPair3, OpacityPreset::MatchingModelOnModel, true, false},
};

// The row of a preset number; null for a number that is no preset (0 included).
constexpr const OpacityPresetRow* opacityPresetRow(int preset) {
    for (const OpacityPresetRow& row : kOpacityPresets)
        if (row.preset == preset) return &row;
    return nullptr;
}

// The preset of matching pair 1, 2 or 3.
constexpr OpacityPreset::Number matchingPairPreset(int pair) {
    return OpacityPreset::Number(OpacityPreset::MatchingPair1 + pair - 1);
}

}  // namespace mx::view3d
