/*
 * Answers queries by implant id about sizes, names, flags and outline points from the process-wide
 * implant table. The constructor binds a reference to that table and derives two size lists per
 * entry, with the entry's position as its id. Flag and company queries go through an entry pointer
 * that is null for an unknown id, while the width and length lists are reached through an index
 * that falls back to 0. The table has to be loaded before an object is created, because a later
 * load would not refresh the derived lists.
 */
#include "plugin/plan/MXCatalogueDyn.h"

#include <algorithm>

#include "platform/QtLog.h"

namespace mx {

MXCatalogueDyn::MXCatalogueDyn() : catalogue_(MXCatalogue::catalogue()) {
    numberOfImplants_ = static_cast<int>(catalogue_.size());
    availableWidthsForImplantId_.reserve(catalogue_.size());
    availableLengthsForImplantId_.reserve(catalogue_.size());
    // Both outer lists grow in table order, so position i belongs to id i. Widths are taken row by
    // row without merging: two rows of equal width put that width in the list twice.
    for (const MXCatalogueEntry& entry : catalogue_) {
        std::vector<double> widths;
        for (const MXCatalogueRow& row : entry.dimensions()) widths.push_back(row.width);
        availableWidthsForImplantId_.push_back(std::move(widths));
        availableLengthsForImplantId_.push_back(entry.distinctLengths());
    }
}

bool MXCatalogueDyn::implantIdExist(qint64 implantId) const {
    // The range is checked on the signed id, before any cast to size_t; -1 would otherwise become
    // a huge index.
    return implantId >= 0 && implantId < numberOfImplants_;
}

const MXCatalogueEntry* MXCatalogueDyn::implantDictionaryForImplantId(qint64 implantId) const {
    // The pointer aims into the shared table, so it must not be kept across a new load.
    return implantIdExist(implantId) ? &catalogue_[static_cast<size_t>(implantId)] : nullptr;
}

size_t MXCatalogueDyn::listIndex(qint64 implantId) const {
    if (implantIdExist(implantId)) return static_cast<size_t>(implantId);
    platform::logError(QStringLiteral("Catalogue : Implant id %1 out of index").arg(implantId));
    return 0;
}

const std::vector<double>& MXCatalogueDyn::availableWidthsForImplantId(qint64 implantId) const {
    return availableWidthsForImplantId_[listIndex(implantId)];
}

const std::vector<double>& MXCatalogueDyn::availableLengthsForImplantId(qint64 implantId) const {
    return availableLengthsForImplantId_[listIndex(implantId)];
}

std::vector<double> MXCatalogueDyn::availableLengthsForImplantId(qint64 implantId, float width) const {
    if (const MXCatalogueEntry* entry = implantDictionaryForImplantId(implantId))
        for (const MXCatalogueRow& row : entry->dimensions())
            if (static_cast<float>(row.width) == width) return row.lengths;
    return {};
}

float MXCatalogueDyn::implantDimension(int dimension, qint64 implantId, float boneWidth, float boneLength) const {
    const size_t index = listIndex(implantId);
    // The width comes first because the lengths on offer depend on it.
    const float width = MXCatalogue::nearestWidth(availableWidthsForImplantId_[index], boneWidth);
    if (dimension != 0) return width;
    // The lookup takes the corrected index, not the caller's id: for an unknown id both width and
    // length then come from entry 0, where the raw id would give an empty length list.
    return MXCatalogue::nearestLength(availableLengthsForImplantId(static_cast<qint64>(index), width), boneLength);
}

float MXCatalogueDyn::implantWidthForImplantId(qint64 implantId, float boneWidth, float boneLength) const {
    return implantDimension(1, implantId, boneWidth, boneLength);
}

float MXCatalogueDyn::implantLengthForImplantId(qint64 implantId, float boneWidth, float boneLength) const {
    return implantDimension(0, implantId, boneWidth, boneLength);
}

QString MXCatalogueDyn::stringForImplantId(qint64 implantId) const {
    // Both names go into one arg call, so a percent sign followed by a digit in the first name is
    // not taken as a placeholder for the second.
    return QStringLiteral("%1 - %2").arg(
        MXCatalogue::implantCompanyShortNameForImplantCompanyEnum(companyIdForImplantId(implantId)),
        MXCatalogue::implantShortNameForImplantIdEnum(implantId));
}

QString MXCatalogueDyn::companyNameForImplantId(qint64 implantId) const {
    return MXCatalogue::implantCompanyShortNameForImplantCompanyEnum(companyIdForImplantId(implantId));
}

qint64 MXCatalogueDyn::companyIdForImplantId(qint64 implantId) const {
    const MXCatalogueEntry* entry = implantDictionaryForImplantId(implantId);
    // Company 0 is also a valid id in the data file, so a result of 0 does not tell an unknown
    // implant from one of that company.
    return entry ? entry->company : 0;
}

QList<qint64> MXCatalogueDyn::implantIdsForImplantCompanyId(qint64 companyId) const {
    QList<qint64> ids;
    for (qint64 id = 0; id < numberOfImplants_; ++id)
        if (catalogue_[static_cast<size_t>(id)].company == companyId) ids.append(id);
    return ids;
}

float MXCatalogueDyn::shankLengthForImplantId(qint64 implantId) const {
    const MXCatalogueEntry* entry = implantDictionaryForImplantId(implantId);
    return entry ? static_cast<float>(entry->shankLength.value_or(0.0)) : 0.0f;
}

bool MXCatalogueDyn::isShorterLengthForImplantId(qint64 implantId) const {
    const MXCatalogueEntry* entry = implantDictionaryForImplantId(implantId);
    return entry && entry->shorterLength.value_or(false);
}

bool MXCatalogueDyn::isMultiUnitAllowedForImplantId(qint64 implantId) const {
    const MXCatalogueEntry* entry = implantDictionaryForImplantId(implantId);
    // Unlike the other flags this one defaults to true, both for an unknown id and for an entry
    // that leaves the flag out.
    return !entry || entry->multiUnitAllowed.value_or(true);
}

bool MXCatalogueDyn::isBoneScrewForImplantId(qint64 implantId) const {
    const MXCatalogueEntry* entry = implantDictionaryForImplantId(implantId);
    return entry && entry->boneScrew.value_or(false);
}

bool MXCatalogueDyn::isAnchorPinForImplantId(qint64 implantId) const {
    const MXCatalogueEntry* entry = implantDictionaryForImplantId(implantId);
    return entry && entry->bonePin.value_or(false);
}

int MXCatalogueDyn::numberOfScalarsForImplantId(qint64 implantId) const {
    return implantIdExist(implantId) ? MXCatalogue::numberOfScalarsForImplantId(implantId) : 0;
}

void MXCatalogueDyn::lengthScalars(std::span<float> lengthScalars, std::span<float> widthScalars, qint64 implantId,
                                   float width, float length) const {
    const MXCatalogueEntry* entry = implantDictionaryForImplantId(implantId);
    // Both spans keep their previous contents on this path.
    if (!entry) {
        platform::logError(QStringLiteral("Catalogue : Implant id %1 out of index").arg(implantId));
        return;
    }
    std::vector<float> depths, halfWidths;
    // The outline is built in local vectors first, since its point count need not match the size
    // of the caller's spans.
    MXCatalogue::profile(*entry, availableLengthsForImplantId_[static_cast<size_t>(implantId)],
                         MXCatalogue::ApicalWidths::ServiceLists, width, length, depths, halfWidths);
    MXCatalogue::copyProfile(depths, halfWidths, lengthScalars, widthScalars);
}

}  // namespace mx
