#pragma once
// The implant catalogue: a table of implant systems (implant ids 0 to 41) from their makers, with
// each system's available sizes and the profile from which an implant's outline and 3D body are
// drawn. The table is the data file "ImplantCatalogue.json" of the plug-in bundle, read once when
// the plug-in loads (MXCatalogue::load). `MXCatalogue` answers class-level queries straight from the
// table; the catalogue service `MXCatalogueDyn` keeps derived lists and serves the planning views.
//
// The data file: {"format": 1, "companies": [names in company-id order], "implants": [entries in
// id order]}; an entry holds "id" (its index), "name", and the Cat...Key names below as keys:
// "CatCompanyNameKey" a company id, "CatDimensionsKey" a list of {"widths": [...], "lengths":
// [...]}, the profile keys lists of numbers ("CatP1LengthsKey/variants" and
// "CatP1WidthsKey/variants" one list per length), "CatShankLengthKey" a number, the flags booleans.
// A key left out is a field not set.
//
// Units: sizes (widths and lengths) in centimetres, profiles in millimetres. Numbers are stored in
// double precision; sizes are read and compared as single-precision floats.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace mx {

// Names of the keys of a catalogue entry; each key's value is its own name. An entry "has" a key
// when the matching field below is filled (see MXCatalogueEntry::hasKey).
inline constexpr const char* CatCompanyNameKey = "CatCompanyNameKey";
inline constexpr const char* CatDimensionsKey = "CatDimensionsKey";
inline constexpr const char* CatP0LengthsKey = "CatP0LengthsKey";
inline constexpr const char* CatP0WidthsKey = "CatP0WidthsKey";
inline constexpr const char* CatP0Fixed2WidthsKey = "CatP0Fixed2WidthsKey";
inline constexpr const char* CatP0Fixed3WidthsKey = "CatP0Fixed3WidthsKey";
inline constexpr const char* CatP0Fixed4WidthsKey = "CatP0Fixed4WidthsKey";
inline constexpr const char* CatP1LengthsKey = "CatP1LengthsKey";
inline constexpr const char* CatP1WidthsKey = "CatP1WidthsKey";
inline constexpr const char* CatP1Fixed3WidthsKey = "CatP1Fixed3WidthsKey";
inline constexpr const char* CatP1RelativeWidthsKey = "CatP1RelativeWidthsKey";
inline constexpr const char* CatShankLengthKey = "CatShankLengthKey";
inline constexpr const char* CatShorterLengthKey = "CatShorterLengthKey";
inline constexpr const char* CatBoneScrewKey = "CatBoneScrewKey";
inline constexpr const char* CatBonePinKey = "CatBonePinKey";
inline constexpr const char* CatMultiUnitAllowed = "CatMultiUnitAllowed";

// Widths (cm) that share one list of lengths (cm): one size row per width.
struct MXCatalogueSizes {
    std::vector<double> widths;
    std::vector<double> lengths;
};

// One size row: a width and the lengths available at that width (cm).
struct MXCatalogueRow {
    double width = 0;
    std::vector<double> lengths;
};

// One implant system. Profile lists are in mm: the coronal (P0) lists run from the top of the
// implant downward (depth below the platform, inset from the nominal half-width); the apical (P1)
// lists run from the apex upward (distance from the apex, inset). Fixed lists replace the plain
// width list of the same part: their first 2, 3 or 4 values are absolute half-widths. A relative
// apical list gives each half-width as a fraction of the nominal half-width. An empty list or an
// unset optional means the entry does not have that key.
struct MXCatalogueEntry {
    qint64 company = 0;                           // CatCompanyNameKey: index into the company list
    QString name;                                 // the system's short name
    std::vector<MXCatalogueSizes> sizes;          // CatDimensionsKey, grouped by shared lengths
    std::vector<double> p0Lengths;                // CatP0LengthsKey
    std::vector<double> p0Widths;                 // CatP0WidthsKey
    std::vector<double> p0Fixed2Widths;           // CatP0Fixed2WidthsKey
    std::vector<double> p0Fixed3Widths;           // CatP0Fixed3WidthsKey
    std::vector<double> p0Fixed4Widths;           // CatP0Fixed4WidthsKey
    std::vector<double> p1Lengths;                // CatP1LengthsKey (one list)
    std::vector<double> p1Widths;                 // CatP1WidthsKey (one list)
    std::vector<std::vector<double>> p1LengthVariants;  // CatP1LengthsKey, one list per length
    std::vector<std::vector<double>> p1WidthVariants;   // CatP1WidthsKey, one list per length
    std::vector<double> p1Fixed3Widths;           // CatP1Fixed3WidthsKey (service profile only)
    std::vector<double> p1RelativeWidths;         // CatP1RelativeWidthsKey (service profile only)
    std::optional<double> shankLength;            // CatShankLengthKey, mm
    std::optional<bool> shorterLength;            // CatShorterLengthKey
    std::optional<bool> boneScrew;                // CatBoneScrewKey
    std::optional<bool> bonePin;                  // CatBonePinKey
    std::optional<bool> multiUnitAllowed;         // CatMultiUnitAllowed (absent: allowed)

    // CatDimensionsKey as a list of rows, in table order.
    std::vector<MXCatalogueRow> dimensions() const;
    // The distinct lengths of all rows, ascending.
    std::vector<double> distinctLengths() const;
    // Whether the entry carries one apical list per length.
    bool hasLengthVariants() const { return !p1LengthVariants.empty(); }
    // The apical lists, or their first variant when the entry has per-length variants.
    const std::vector<double>& firstP1Lengths() const;
    const std::vector<double>& firstP1Widths() const;
    // Whether the entry has the key (one of the Cat...Key constants above).
    bool hasKey(std::string_view key) const;
};

// Class-level queries on the constant table. Ids and company ids are signed 64-bit integers,
// sizes single-precision floats in cm.
class MXCatalogue {
public:
    MXCatalogue() = delete;

    // The name of the catalogue's data file in the plug-in bundle ("ImplantCatalogue" "json").
    static constexpr const char* kResourceName = "ImplantCatalogue";
    static constexpr const char* kResourceType = "json";
    // The contents of a data file.
    struct Contents {
        QStringList companies;
        std::vector<MXCatalogueEntry> implants;
    };
    // Reads the text of a data file: nullopt, with the reason in `error`, when it is not a JSON
    // object of format 1, a key holds a value of the wrong kind, a company id lies outside the
    // company list, or an entry's "id" is not its index.
    static std::optional<Contents> parse(const QByteArray& json, QString* error);
    // Reads the data file at `path` and makes it the table (main thread, before any query; the
    // plug-in does it once when it loads). False, the table unchanged, with the reason in `error`
    // when the file cannot be read or is damaged.
    static bool load(const QString& path, QString* error);
    // A data file was loaded.
    static bool isLoaded();

    // Number of entries (42) and of makers (14).
    static int numberOfImplants();
    static int numberOfCompanies();
    // The makers' short names, in company-id order.
    static QStringList companies();
    // The table, indexed by implant id: the loaded data file. Queried before any load, the bundle's
    // data file is loaded then (an error line when that fails, and the table stays empty).
    static const std::vector<MXCatalogueEntry>& catalogue();
    // The entry of an id; null for an id that the table lacks.
    static const MXCatalogueEntry* implantDictionaryForImplantId(qint64 implantId);
    // The width of every row, in row order; empty for an id that the table lacks.
    static std::vector<double> availableWidthsForImplantId(qint64 implantId);
    // The lengths of every row whose width equals `width` (compared as floats), in row order.
    static std::vector<double> availableLengthsForImplantId(qint64 implantId, float width);
    // The width (dimension non-zero) or the length (dimension 0) chosen by the nearest-size rule
    // for a bone width and length (cm). An id that the table lacks is logged and served as id 0.
    static float implantDimension(int dimension, qint64 implantId, float boneWidth, float boneLength);
    // Number of points of the class-level outline profile (0 for an unknown id or a broken entry).
    static int numberOfScalarsForImplantId(qint64 implantId);
    // Fills the class-level outline profile of an implant of `width` and `length` (cm): depths
    // (mm from the platform toward the apex) and half-widths (mm). Callers size both spans with
    // numberOfScalarsForImplantId; nothing is ever written past a span's end.
    static void lengthScalars(std::span<float> lengthScalars, std::span<float> widthScalars,
                              qint64 implantId, float width, float length);
    // Short names; an index out of range is logged and gives the first name.
    static QString implantCompanyShortNameForImplantCompanyEnum(qint64 companyId);
    static QString implantShortNameForImplantIdEnum(qint64 implantId);

private:
    friend class MXCatalogueDyn;

    // How the apical half-widths are read.
    enum class ApicalWidths { Insets, ServiceLists };
    // One outline profile of an entry; `lengthsByVariant` gives the lengths whose position picks
    // the per-length apical variant.
    static void profile(const MXCatalogueEntry& entry, const std::vector<double>& lengthsByVariant,
                        ApicalWidths apical, float width, float length, std::vector<float>& depths,
                        std::vector<float>& halfWidths);
    static void copyProfile(const std::vector<float>& depths, const std::vector<float>& halfWidths,
                            std::span<float> lengthScalars, std::span<float> widthScalars);
    // The nearest-size rule: the width of `widths` nearest to the bone width (ties keep the
    // larger), and the longest of `lengths` not above the bone length (else the shortest).
    static float nearestWidth(const std::vector<double>& widths, float boneWidth);
    static float nearestLength(const std::vector<double>& lengths, float boneLength);
};

}  // namespace mx
