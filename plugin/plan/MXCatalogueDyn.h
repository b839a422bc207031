#pragma once
// The catalogue service of one planning run: sizes, labels, flags and implant outlines of the
// built-in implant table. It keeps the table and, per implant id, the list of row widths and the
// list of distinct lengths, so that frequent queries do not walk the table. It never changes after
// creation, so its queries need no lock.
//
// Ids come from planned implants and from the default-implant preference, so a damaged plan or
// preference may hand in an id that the table lacks. Such an id never reaches past the table: the
// entry queries give their defaults (company 0, flags NO, multi-unit allowed, shank 0, profile of
// 0 points, label "Generic Implant - Straight"), and the size queries log the id and answer for
// the first system (id 0).
#include <QList>
#include <QString>

#include <span>
#include <vector>

#include "plugin/plan/MXCatalogue.h"

namespace mx {

class MXCatalogueDyn {
public:
    MXCatalogueDyn();

    // Number of entries of the table (42).
    int numberOfImplants() const { return numberOfImplants_; }
    // Whether the table has an entry for the id.
    bool implantIdExist(qint64 implantId) const;

    // The row widths of the id, in row order (cm).
    const std::vector<double>& availableWidthsForImplantId(qint64 implantId) const;
    // The distinct lengths of all rows of the id, ascending (cm).
    const std::vector<double>& availableLengthsForImplantId(qint64 implantId) const;
    // The lengths of the first row whose width equals `width` (compared as floats), in row order;
    // empty when no row has that width.
    std::vector<double> availableLengthsForImplantId(qint64 implantId, float width) const;

    // The width, then the length of the chosen width's row, picked by the nearest-size rule for a
    // bone width and bone length (cm).
    float implantWidthForImplantId(qint64 implantId, float boneWidth, float boneLength) const;
    float implantLengthForImplantId(qint64 implantId, float boneWidth, float boneLength) const;

    // "<company short name> - <system short name>", e.g. "Straumann - BLT" for id 16.
    QString stringForImplantId(qint64 implantId) const;
    QString companyNameForImplantId(qint64 implantId) const;
    qint64 companyIdForImplantId(qint64 implantId) const;
    // Every id of the company, ascending.
    QList<qint64> implantIdsForImplantCompanyId(qint64 companyId) const;

    // Shank length in mm (0 when the entry has none).
    float shankLengthForImplantId(qint64 implantId) const;
    bool isShorterLengthForImplantId(qint64 implantId) const;
    bool isMultiUnitAllowedForImplantId(qint64 implantId) const;
    bool isBoneScrewForImplantId(qint64 implantId) const;
    bool isAnchorPinForImplantId(qint64 implantId) const;

    // Number of points of the outline profile that the planning views and the 3D view draw.
    int numberOfScalarsForImplantId(qint64 implantId) const;
    // Fills that profile for an implant of `width` and `length` (cm): depths (mm from the platform
    // toward the apex) and half-widths (mm). Unlike the class-level profile, the apical half-widths
    // use the entry's fixed or relative apical list where it has one. Callers size both spans with
    // numberOfScalarsForImplantId; nothing is ever written past a span's end.
    void lengthScalars(std::span<float> lengthScalars, std::span<float> widthScalars, qint64 implantId,
                       float width, float length) const;

private:
    // The entry of an id; null when the table lacks it.
    const MXCatalogueEntry* implantDictionaryForImplantId(qint64 implantId) const;
    // Index into the cached lists: the id itself, or 0 (logged) for an id that the table lacks.
    size_t listIndex(qint64 implantId) const;
    // The nearest-size rule; dimension 1 gives the width, 0 the length.
    float implantDimension(int dimension, qint64 implantId, float boneWidth, float boneLength) const;

    const std::vector<MXCatalogueEntry>& catalogue_;
    std::vector<std::vector<double>> availableWidthsForImplantId_;
    std::vector<std::vector<double>> availableLengthsForImplantId_;
    int numberOfImplants_ = 0;
};

}  // namespace mx
