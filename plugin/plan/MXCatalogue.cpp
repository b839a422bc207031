// Class-level queries on the implant table and the outline profile shared with the service.
#include "plugin/plan/MXCatalogue.h"

#include <algorithm>
#include <cmath>

#include "platform/QtLog.h"

namespace mx {

// ---- Entry ------------------------------------------------------------------------------------

std::vector<MXCatalogueRow> MXCatalogueEntry::dimensions() const {
    // Two groups, one with widths 0.35 and 0.4 and the next with 0.5, give three rows in that
    // order, and the first two each get their own copy of the shared lengths. The size queries
    // read these rows, so the order of the table carries through to their answers.
    std::vector<MXCatalogueRow> rows;
    for (const MXCatalogueSizes& group : sizes)
        for (double width : group.widths) rows.push_back({width, group.lengths});
    return rows;
}

// Equality is exact on the stored doubles. lengthScalars hands this list to profile, where a
// length's position picks its variant, so another order or a looser comparison would shift which
// apical list an implant gets.
std::vector<double> MXCatalogueEntry::distinctLengths() const {
    std::vector<double> lengths;
    for (const MXCatalogueSizes& group : sizes)
        for (double length : group.lengths)
            if (std::find(lengths.begin(), lengths.end(), length) == lengths.end()) lengths.push_back(length);
    std::sort(lengths.begin(), lengths.end());
    return lengths;
}

const std::vector<double>& MXCatalogueEntry::firstP1Lengths() const {
    return hasLengthVariants() ? p1LengthVariants.front() : p1Lengths;
}

// Tested apart from the lengths, since an entry may vary one list per length and keep a single
// list for the other.
const std::vector<double>& MXCatalogueEntry::firstP1Widths() const {
    return p1WidthVariants.empty() ? p1Widths : p1WidthVariants.front();
}

// The company field is not optional, so its key counts as present in every entry. For the optional
// fields the answer is presence, not value: a flag stored as false still answers true. A name that
// matches no key answers false.
bool MXCatalogueEntry::hasKey(std::string_view key) const {
    if (key == CatCompanyNameKey) return true;
    if (key == CatDimensionsKey) return !sizes.empty();
    if (key == CatP0LengthsKey) return !p0Lengths.empty();
    if (key == CatP0WidthsKey) return !p0Widths.empty();
    if (key == CatP0Fixed2WidthsKey) return !p0Fixed2Widths.empty();
    if (key == CatP0Fixed3WidthsKey) return !p0Fixed3Widths.empty();
    if (key == CatP0Fixed4WidthsKey) return !p0Fixed4Widths.empty();
    if (key == CatP1LengthsKey) return !p1Lengths.empty() || !p1LengthVariants.empty();
    if (key == CatP1WidthsKey) return !p1Widths.empty() || !p1WidthVariants.empty();
    if (key == CatP1Fixed3WidthsKey) return !p1Fixed3Widths.empty();
    if (key == CatP1RelativeWidthsKey) return !p1RelativeWidths.empty();
    if (key == CatShankLengthKey) return shankLength.has_value();
    if (key == CatShorterLengthKey) return shorterLength.has_value();
    if (key == CatBoneScrewKey) return boneScrew.has_value();
    if (key == CatBonePinKey) return bonePin.has_value();
    if (key == CatMultiUnitAllowed) return multiUnitAllowed.has_value();
    return false;
}

// ---- Table queries ----------------------------------------------------------------------------

int MXCatalogue::numberOfImplants() { return static_cast<int>(catalogue().size()); }

int MXCatalogue::numberOfCompanies() { return static_cast<int>(companies().size()); }

const MXCatalogueEntry* MXCatalogue::implantDictionaryForImplantId(qint64 implantId) {
    const std::vector<MXCatalogueEntry>& table = catalogue();
    // The negative test must come before the cast to size_t, which would turn -1 into a huge
    // index.
    if (implantId < 0 || implantId >= static_cast<qint64>(table.size())) return nullptr;
    return &table[static_cast<size_t>(implantId)];
}

std::vector<double> MXCatalogue::availableWidthsForImplantId(qint64 implantId) {
    std::vector<double> widths;
    if (const MXCatalogueEntry* entry = implantDictionaryForImplantId(implantId))
        for (const MXCatalogueRow& row : entry->dimensions()) widths.push_back(row.width);
    return widths;
}

std::vector<double> MXCatalogue::availableLengthsForImplantId(qint64 implantId, float width) {
    std::vector<double> lengths;
    if (const MXCatalogueEntry* entry = implantDictionaryForImplantId(implantId))
        for (const MXCatalogueRow& row : entry->dimensions())
            if (static_cast<float>(row.width) == width)
                lengths.insert(lengths.end(), row.lengths.begin(), row.lengths.end());
    return lengths;
}

// ---- Nearest size -----------------------------------------------------------------------------

float MXCatalogue::nearestWidth(const std::vector<double>& widths, float boneWidth) {
    if (widths.empty()) return 0.0f;
    // Start from the largest width and walk down while the next one is strictly nearer.
    size_t chosen = widths.size() - 1;
    // With widths 0.3, 0.4 and 0.5 and a bone width of 0.42, the error starts at 0.08, drops to
    // 0.02 at 0.4 and would rise to 0.12 at 0.3, so 0.4 is chosen.
    float error = std::fabs(static_cast<float>(widths[chosen]) - boneWidth);
    for (size_t i = chosen; i-- > 0;) {
        const float e = std::fabs(static_cast<float>(widths[i]) - boneWidth);
        // Stopping at the first width that is no nearer relies on ascending widths. An equal error
        // stops too, which keeps the larger width; a NaN bone width also stops here and gives the
        // last one.
        if (!(error > e)) break;
        chosen = i;
        error = e;
    }
    return static_cast<float>(widths[chosen]);
}

float MXCatalogue::nearestLength(const std::vector<double>& lengths, float boneLength) {
    if (lengths.empty()) return 0.0f;
    // The first fit from the back is the longest only if the list ascends. Lengths 0.8, 1.0 and
    // 1.2 with a bone length of 1.1 give 1.0.
    for (size_t i = lengths.size(); i-- > 0;)
        if (static_cast<float>(lengths[i]) <= boneLength) return static_cast<float>(lengths[i]);
    // Here the answer exceeds the bone length: a bone length of 0.7 against a shortest length of
    // 0.8 still gives 0.8.
    return static_cast<float>(lengths.front());
}

float MXCatalogue::implantDimension(int dimension, qint64 implantId, float boneWidth, float boneLength) {
    if (!implantDictionaryForImplantId(implantId)) {
        platform::logError(QStringLiteral("Catalogue : Implant id %1 out of index").arg(implantId));
        implantId = 0;
    }
    // The width comes first even when a length is wanted, because the lengths on offer depend on
    // it. With an empty table both lists are empty and the answer is 0.
    const float width = nearestWidth(availableWidthsForImplantId(implantId), boneWidth);
    if (dimension != 0) return width;
    return nearestLength(availableLengthsForImplantId(implantId, width), boneLength);
}

// ---- Outline profile --------------------------------------------------------------------------

int MXCatalogue::numberOfScalarsForImplantId(qint64 implantId) {
    const MXCatalogueEntry* entry = implantDictionaryForImplantId(implantId);
    if (!entry) return 0;
    if (!entry->hasKey(CatP0LengthsKey) || !entry->hasKey(CatP0WidthsKey) || !entry->hasKey(CatP1LengthsKey) ||
        !entry->hasKey(CatP1WidthsKey))
        return 0;
    // No length is given here to pick a variant by, so the first one stands for all of them in the
    // count.
    const std::vector<double>& apicalLengths = entry->firstP1Lengths();
    if (entry->p0Lengths.size() != entry->p0Widths.size()) return 0;
    if (apicalLengths.size() != entry->firstP1Widths().size()) return 0;
    return static_cast<int>(entry->p0Lengths.size() + apicalLengths.size());
}

void MXCatalogue::profile(const MXCatalogueEntry& entry, const std::vector<double>& lengthsByVariant,
                          ApicalWidths apical, float width, float length, std::vector<float>& depths,
                          std::vector<float>& halfWidths) {
    depths.clear();
    halfWidths.clear();
    // Centimetres become millimetres in double before rounding to float: a width of 0.4 gives w =
    // 4 and r = 2.
    const float w = static_cast<float>(static_cast<double>(width) * 10.0);
    const float l = static_cast<float>(static_cast<double>(length) * 10.0);
    const double r = static_cast<double>(w) / 2.0;

    // Coronal points, top down. A fixed list gives its first k values as absolute half-widths.
    const std::vector<double>* coronalWidths = &entry.p0Widths;
    size_t fixedCount = 0;
    if (!entry.p0Fixed2Widths.empty()) {
        coronalWidths = &entry.p0Fixed2Widths;
        fixedCount = 2;
    } else if (!entry.p0Fixed3Widths.empty()) {
        coronalWidths = &entry.p0Fixed3Widths;
        fixedCount = 3;
    } else if (!entry.p0Fixed4Widths.empty()) {
        coronalWidths = &entry.p0Fixed4Widths;
        fixedCount = 4;
    }
    // A mismatch drops only the coronal points; the apical part below is still built.
    if (entry.p0Lengths.size() == coronalWidths->size()) {
        for (size_t i = 0; i < entry.p0Lengths.size(); ++i) {
            const float value = static_cast<float>((*coronalWidths)[i]);
            depths.push_back(static_cast<float>(entry.p0Lengths[i]));
            // With r = 2, two fixed values and the list 2.1, 1.9, 0.25, the half-widths are 2.1,
            // 1.9 and 1.75.
            halfWidths.push_back(i < fixedCount ? value : static_cast<float>(r - static_cast<double>(value)));
        }
    } else {
        platform::logError("Implant Template P0 error");
    }

    // Per-length variant: the position of the implant's length among the given lengths.
    size_t variant = 0;
    // For lengths 0.8, 1.0 and 1.2 and an implant of 1.0, l is 10 and the variant is 1. Without a
    // match it stays 0, the first list.
    for (size_t i = 0; i < lengthsByVariant.size(); ++i) {
        if (lengthsByVariant[i] * 10.0 == static_cast<double>(l)) {
            variant = i;
            break;
        }
    }
    const auto pick = [variant](const std::vector<std::vector<double>>& variants) -> const std::vector<double>& {
        // The callers pass only non-empty lists, which the fallback to index 0 needs. The answer
        // refers into the entry, so nothing is copied.
        return variants[variant < variants.size() ? variant : 0];
    };
    const std::vector<double>& apicalLengths = entry.hasLengthVariants() ? pick(entry.p1LengthVariants) : entry.p1Lengths;

    // Apical widths: insets, or (service profile) a fixed list whose first 3 values are absolute,
    // or fractions of the nominal half-width.
    const std::vector<double>* apicalWidths = nullptr;
    size_t apicalFixed = 0;
    bool relative = false;
    if (apical == ApicalWidths::ServiceLists && !entry.p1Fixed3Widths.empty()) {
        apicalWidths = &entry.p1Fixed3Widths;
        // These are the three values nearest the apex, since apical lists start there; they are
        // the last ones added to the profile.
        apicalFixed = 3;
    } else if (apical == ApicalWidths::ServiceLists && !entry.p1RelativeWidths.empty()) {
        apicalWidths = &entry.p1RelativeWidths;
        relative = true;
    } else {
        apicalWidths = entry.p1WidthVariants.empty() ? &entry.p1Widths : &pick(entry.p1WidthVariants);
    }
    // Checked before any apical point is added, so depths and half-widths stay paired; the coronal
    // points already added remain.
    if (apicalLengths.size() != apicalWidths->size()) {
        platform::logError("Implant Template P1 error");
        return;
    }
    // Apical lists run from the apex upward: take them in reverse to go on downward.
    for (size_t m = apicalLengths.size(); m-- > 0;) {
        const float value = static_cast<float>((*apicalWidths)[m]);
        // With l = 10 and apical lengths 0, 1 and 3, the depths come out as 7, 9 and 10.
        depths.push_back(l - static_cast<float>(apicalLengths[m]));
        // The index m counts from the apex, not in output order. With r = 2, a value of 0.5 gives
        // 0.5 when fixed, 1.0 as a fraction and 1.5 as an inset.
        if (m < apicalFixed)
            halfWidths.push_back(value);
        else if (relative)
            halfWidths.push_back(static_cast<float>(r * static_cast<double>(value)));
        else
            halfWidths.push_back(static_cast<float>(r - static_cast<double>(value)));
    }
}

void MXCatalogue::copyProfile(const std::vector<float>& depths, const std::vector<float>& halfWidths,
                              std::span<float> lengthScalars, std::span<float> widthScalars) {
    // The shorter span sets the limit for both, so each depth written has its half-width. Elements
    // beyond the copied points keep their old contents.
    const size_t room = std::min(lengthScalars.size(), widthScalars.size());
    if (depths.size() > room)
        platform::logError(QStringLiteral("Implant Template buffer holds %1 of %2 points").arg(room).arg(depths.size()));
    const size_t n = std::min(room, depths.size());
    std::copy_n(depths.begin(), n, lengthScalars.begin());
    std::copy_n(halfWidths.begin(), n, widthScalars.begin());
}

void MXCatalogue::lengthScalars(std::span<float> lengthScalars, std::span<float> widthScalars, qint64 implantId,
                                float width, float length) {
    const MXCatalogueEntry* entry = implantDictionaryForImplantId(implantId);
    // An unknown id leaves both spans untouched, without a log line.
    if (!entry) return;
    std::vector<float> depths, halfWidths;
    profile(*entry, entry->distinctLengths(), ApicalWidths::Insets, width, length, depths, halfWidths);
    copyProfile(depths, halfWidths, lengthScalars, widthScalars);
}

// ---- Short names ------------------------------------------------------------------------------

QString MXCatalogue::implantCompanyShortNameForImplantCompanyEnum(qint64 companyId) {
    const QStringList names = companies();
    if (companyId >= 0 && companyId < names.size()) return names.at(static_cast<int>(companyId));
    platform::logError("Error : Company out of index");
    return names.first();
}

QString MXCatalogue::implantShortNameForImplantIdEnum(qint64 implantId) {
    const std::vector<MXCatalogueEntry>& table = catalogue();
    // With 42 entries, id 41 is the last to get its own name; 42 is logged and gets the name of
    // entry 0.
    if (implantId >= 0 && implantId < static_cast<qint64>(table.size()))
        return table[static_cast<size_t>(implantId)].name;
    platform::logError("Catalogue : Name out of index");
    return table.front().name;
}

}  // namespace mx
