// The implant catalogue's data file: a well-formed file read with every key it names and none it
// leaves out; every kind of damage refused with its reason and the table left as it was.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "tests/support/plugin/CatalogueFile.h"
#include "plugin/plan/MXCatalogue.h"

using mx::MXCatalogue;

namespace {

// Catalogue JSON goes through the parser directly and through the loader from disk, once well
// formed and then damaged in many ways. The parser hands back its contents or a reason, while the
// loader works on the table shared by the whole process, so a refusal there must leave the counts
// alone. This small catalogue serves both paths: whole as the good input, and cut after 40 bytes
// as the damaged file. Its first implant belongs to company 1 and its second to company 0, so
// mixing up an id and a company would show.
constexpr const char* kMinimal = R"({"format": 1, "companies": ["A", "B"], "implants": [
  {"id": 0, "CatCompanyNameKey": 1, "name": "One", "CatDimensionsKey": [{"widths": [0.3, 0.35], "lengths": [0.8, 1.1]}],
   "CatP0LengthsKey": [0, 0.3], "CatP1WidthsKey/variants": [[1, 0.5], [2]], "CatShankLengthKey": 0.1, "CatBoneScrewKey": true},
  {"id": 1, "CatCompanyNameKey": 0, "name": "Two", "CatMultiUnitAllowed": false}]})";

TEST(CatalogueFile, WellFormedFileGivesEveryKeyItNamesAndNoOther) {
    QString error;
    const std::optional<MXCatalogue::Contents> read = MXCatalogue::parse(kMinimal, &error);
    ASSERT_TRUE(read) << error.toStdString();
    EXPECT_EQ(read->companies, (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    // An assertion rather than an expectation, because the lines below index both entries.
    ASSERT_EQ(read->implants.size(), 2u);
    const mx::MXCatalogueEntry& one = read->implants[0];
    EXPECT_EQ(one.company, 1);
    EXPECT_EQ(one.name, QStringLiteral("One"));
    ASSERT_EQ(one.sizes.size(), 1u);
    EXPECT_EQ(one.sizes[0].widths, (std::vector<double>{0.3, 0.35}));
    EXPECT_EQ(one.sizes[0].lengths, (std::vector<double>{0.8, 1.1}));
    EXPECT_EQ(one.p0Lengths, (std::vector<double>{0, 0.3}));
    // The "/variants" form of a key fills a list of lists, and the inner lists may differ in
    // length, here two values and one.
    EXPECT_EQ(one.p1WidthVariants, (std::vector<std::vector<double>>{{1, 0.5}, {2}}));
    EXPECT_EQ(one.shankLength, 0.1);
    EXPECT_EQ(one.boneScrew, true);
    // The multi-unit key is named by the second implant alone, so finding it here would mean that
    // values leak between entries.
    for (const char* key : {mx::CatP0WidthsKey, mx::CatP1LengthsKey, mx::CatP0Fixed2WidthsKey, mx::CatShorterLengthKey, mx::CatBonePinKey,
                            mx::CatMultiUnitAllowed})
        EXPECT_FALSE(one.hasKey(key)) << key;
    // hasKey() also answers for a key given only in its "/variants" form.
    EXPECT_TRUE(one.hasKey(mx::CatP1WidthsKey));
    const mx::MXCatalogueEntry& two = read->implants[1];
    // The flag is optional, and an empty optional does not equal false, so this passes only if the
    // key was read. Absent and false are different states.
    EXPECT_EQ(two.multiUnitAllowed, false);
    EXPECT_FALSE(two.hasKey(mx::CatDimensionsKey));
    EXPECT_FALSE(two.shankLength.has_value());
}

TEST(CatalogueFile, DamageIsRefusedWithItsReason) {
    // The rows from "unknown format" on are complete JSON objects, each spoilt at one point, so
    // the reason can be tied to that point. Types are strict: the text "1" is no format number and
    // the number 1 is no flag. With one company the sole valid id is 0, so 1 and -1 probe both
    // edges.
    const struct {
        const char* name;
        const char* json;
        const char* reason;
    } cases[] = {
        {"cut short", R"({"format": 1, "companies": ["A"], "implants": [)", "not JSON"},
        {"a list", R"([1, 2])", "not a JSON object"},
        {"unknown format", R"({"format": 2, "companies": ["A"], "implants": [{"id": 0, "CatCompanyNameKey": 0, "name": "x"}]})", "unknown format"},
        {"format as text", R"({"format": "1", "companies": ["A"], "implants": [{"id": 0, "CatCompanyNameKey": 0, "name": "x"}]})", "unknown format"},
        {"no companies", R"({"format": 1, "implants": [{"id": 0, "CatCompanyNameKey": 0, "name": "x"}]})", "\"companies\" is not a list"},
        {"no implants", R"({"format": 1, "companies": ["A"], "implants": []})", "\"implants\" is empty"},
        {"id not its index", R"({"format": 1, "companies": ["A"], "implants": [{"id": 1, "CatCompanyNameKey": 0, "name": "x"}]})",
         "implant 0: \"id\" is not its index"},
        {"company past the list", R"({"format": 1, "companies": ["A"], "implants": [{"id": 0, "CatCompanyNameKey": 1, "name": "x"}]})",
         "implant 0: CatCompanyNameKey is not a company id"},
        {"company negative", R"({"format": 1, "companies": ["A"], "implants": [{"id": 0, "CatCompanyNameKey": -1, "name": "x"}]})",
         "implant 0: CatCompanyNameKey is not a company id"},
        {"no name", R"({"format": 1, "companies": ["A"], "implants": [{"id": 0, "CatCompanyNameKey": 0}]})", "implant 0: \"name\" is not a text"},
        {"text in a list", R"({"format": 1, "companies": ["A"], "implants": [{"id": 0, "CatCompanyNameKey": 0, "name": "x", "CatP0LengthsKey": [0, "1"]}]})",
         "implant 0: CatP0LengthsKey is not a list of numbers"},
        {"variants not lists", R"({"format": 1, "companies": ["A"], "implants": [{"id": 0, "CatCompanyNameKey": 0, "name": "x", "CatP1LengthsKey/variants": [1]}]})",
         "implant 0: CatP1LengthsKey/variants is not a list of numbers"},
        {"flag as number", R"({"format": 1, "companies": ["A"], "implants": [{"id": 0, "CatCompanyNameKey": 0, "name": "x", "CatBonePinKey": 1}]})",
         "implant 0: CatBonePinKey is not true or false"},
        {"shank as text", R"({"format": 1, "companies": ["A"], "implants": [{"id": 0, "CatCompanyNameKey": 0, "name": "x", "CatShankLengthKey": "0"}]})",
         "implant 0: CatShankLengthKey is not a number"},
        {"sizes without lengths", R"({"format": 1, "companies": ["A"], "implants": [{"id": 0, "CatCompanyNameKey": 0, "name": "x", "CatDimensionsKey": [{"widths": [0.3]}]}]})",
         "implant 0: CatDimensionsKey lengths is not a list of numbers"},
    };
    for (const auto& c : cases) {
        QString error;
        EXPECT_FALSE(MXCatalogue::parse(c.json, &error)) << c.name;
        // The reason has to appear somewhere in the message, which may carry more text around it.
        EXPECT_TRUE(error.contains(QLatin1String(c.reason))) << c.name << ": " << error.toStdString();
    }
}

TEST(CatalogueFile, LoadRefusalLeavesTheTableAsItWas) {
    // The refusals below prove something only if a full table was there beforehand.
    ASSERT_TRUE(catalogfx::kCatalogueLoaded);
    ASSERT_EQ(MXCatalogue::numberOfImplants(), 42);
    QTemporaryDir dir;
    const QString damaged = dir.path() + QStringLiteral("/ImplantCatalogue.json");
    {
        // The inner block ends the life of the QFile, which flushes and closes it before load()
        // opens the same path.
        QFile file(damaged);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Forty bytes end just after the opening quote of "implants", so the file exists and can
        // be read but is not valid JSON.
        file.write(kMinimal, 40);
    }
    QString error;
    EXPECT_FALSE(MXCatalogue::load(damaged, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("is damaged"))) << error.toStdString();
    EXPECT_FALSE(MXCatalogue::load(dir.path() + QStringLiteral("/none.json"), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("cannot be read"))) << error.toStdString();
    EXPECT_FALSE(MXCatalogue::load(QString(), &error));
    EXPECT_EQ(MXCatalogue::numberOfImplants(), 42);
    // The damaged text names two companies, so a load that applied part of it could not leave 14
    // here.
    EXPECT_EQ(MXCatalogue::numberOfCompanies(), 14);
    EXPECT_TRUE(MXCatalogue::isLoaded());
}

}  // namespace
