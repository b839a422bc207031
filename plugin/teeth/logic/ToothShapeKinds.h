#pragma once
// The kinds of 3D tooth shape, in one table: the shape digit that follows the FDI number in a shape
// number, the tooth window's radio buttons that choose the kind (for a single tooth, and for the
// arch's teeth where the arch offers it) and the suffix of the kind's STL resource after the FDI
// number. The extractors and wedges have no resource per tooth: one per group of teeth (anterior,
// positions 1 to 3, or posterior) and, for the extractors, per jaw; an extractor is scaled to the
// tooth it covers with a clearance (extractorWidth).
//
// Header only and free of Qt, so that the tooth shape writer (tools/teeth) names its files from
// the same table as the plug-in that reads them. The writer makes each extractor at its own size;
// only the plug-in scales it (extractorWidth) when it places it.
#include <cstddef>

namespace mx::teeth {

enum class ShapeKind { Shell, Crown, Pontic, Denture, Extractor, Wedge };

struct ShapeKindRow {
    ShapeKind kind;
    // The character after the FDI number; '\0' for none (a two-character shape number).
    char digit;
    // The object names of the tooth window's radio buttons; null where the arch has none.
    const char* radio;
    const char* archRadio;
    // The resource's suffix after the FDI number; null for a kind named by group (extractorName,
    // wedgeName).
    const char* fileSuffix;
};

inline constexpr ShapeKindRow kShapeKinds[] = {
    {ShapeKind::Shell, '\0', "waxUpShellRadioButton", "archWaxUpShellRadioButton", ""},
    {ShapeKind::Crown, '1', "crownRadioButton", "archCrownRadioButton", "p"},
    {ShapeKind::Pontic, '2', "ponticRadioButton", nullptr, "b"},
    {ShapeKind::Denture, '3', "dentureRadioButton", "archDentureRadioButton", "a"},
    {ShapeKind::Extractor, '8', "extractorRadioButton", nullptr, nullptr},
    {ShapeKind::Wedge, '9', "wedgeRadioButton", nullptr, nullptr},
};

// The row of a kind.
constexpr const ShapeKindRow& shapeKindRow(ShapeKind kind) {
    for (const ShapeKindRow& row : kShapeKinds)
        if (row.kind == kind) return row;
    return kShapeKinds[0];
}

// The row of a shape digit; the shell's for '\0' and for any character that is no kind's digit
// (such a shape number has the shell's shape).
constexpr const ShapeKindRow& shapeKindOfDigit(char digit) {
    for (const ShapeKindRow& row : kShapeKinds)
        if (row.digit != '\0' && row.digit == digit) return row;
    return shapeKindRow(ShapeKind::Shell);
}

// The resource names of the extractors (anterior or posterior, upper or lower jaw) and wedges
// (anterior or posterior, both jaws).
constexpr const char* extractorName(bool anterior, bool maxillary) {
    if (anterior) return maxillary ? "ExtractorAntSup" : "ExtractorAntInf";
    return maxillary ? "ExtractorPostSup" : "ExtractorPostInf";
}
constexpr const char* wedgeName(bool anterior) { return anterior ? "wedgeAnt" : "wedge"; }

// An extractor is scaled uniformly to the width of the tooth it covers plus this clearance (mm) on
// each side, so that it holds the whole tooth with a margin: the tooth's contact areas, at its
// standard width, stand nearly the clearance inside the extractor's surface.
inline constexpr double kExtractorClearance = 0.15;

// The x extent an extractor is scaled to over a tooth of `toothWidth` mm; 0 (no scale) for a tooth
// without a width.
constexpr double extractorWidth(double toothWidth) { return toothWidth > 0.0 ? toothWidth + 2.0 * kExtractorClearance : 0.0; }

}  // namespace mx::teeth
