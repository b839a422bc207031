/*
 * Checks how a bundle folder is read: its information dictionary, resource paths, strings tables
 * and widget layouts, and how the plugin's own bundle picks its folder. Most tests open the
 * fixture folder, whose tables and layouts exist in several languages, so that the fallback to
 * English can be seen; the others write files to the test's home folder or parse text from memory.
 * Failures are expected to give an empty or null result, with a log line or an error text, and not
 * to throw.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <memory>

#include "TestSupport.h"
#include "platform/Bundle.h"
#include "platform/Log.h"

using platform::Bundle;

namespace {

QString fixtureDir() { return mxtest::sourceDir() + "/tests/platform/data/bundle"; }

// Puts the byte order mark first, then each 16-bit unit in the chosen order: U+00E9 becomes E9 00
// in little endian and 00 E9 in big endian. A character beyond U+FFFF goes out as its two
// surrogates.
QByteArray encodeUtf16(const QString& text, bool littleEndian) {
    QByteArray out = littleEndian ? QByteArray("\xFF\xFE", 2) : QByteArray("\xFE\xFF", 2);
    for (QChar c : text) {
        const char lo = char(c.unicode() & 0xff), hi = char(c.unicode() >> 8);
        out.append(littleEndian ? lo : hi);
        out.append(littleEndian ? hi : lo);
    }
    return out;
}

}  // namespace

TEST(Bundle, InfoDictionaryAndResources) {
    Bundle bundle(fixtureDir());
    EXPECT_EQ(bundle.objectForInfoDictionaryKey("CFBundleVersion").toString(), "7.0.0");
    EXPECT_EQ(bundle.objectForInfoDictionaryKey("MenuTitles").toStringList().value(0), "Maxillon");
    EXPECT_FALSE(bundle.objectForInfoDictionaryKey("Missing").isValid());

    const QString root = QDir(fixtureDir()).absolutePath();
    struct Case {
        QString name, type, expected;
    } cases[] = {
        {"Sample", "txt", root + "/Sample.txt"},
        {"Template", "", root + "/Template"},          // a folder, with an empty type
        {"fr", "lproj", root + "/fr.lproj"},           // a language folder
        {"Banner", "txt", root + "/en.lproj/Banner.txt"},  // found in the English folder
        {"Missing", "txt", ""},
        {"../bundle/Sample", "txt", ""},               // never outside the bundle
        {"/etc/passwd", "", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(bundle.pathForResource(c.name, c.type), c.expected) << c.name.toStdString();

    EXPECT_EQ(bundle.pathForResource("MXTestPanel", "ui", "layouts", "fr"), root + "/layouts/fr/MXTestPanel.ui");
    // With a language given there is no fallback to English here, unlike in loadLayout, which
    // finds this same layout for "fr".
    EXPECT_EQ(bundle.pathForResource("MXTestEnglishOnly", "ui", "layouts", "fr"), "");
    EXPECT_EQ(bundle.pathForResource("Banner", "txt", "", "en"), root + "/en.lproj/Banner.txt");
    EXPECT_EQ(bundle.pathForResource("image-0001", "dcm", "Template", ""), root + "/Template/image-0001.dcm");
}

TEST(Bundle, MissingOrBrokenInfoFileGivesAnEmptyDictionaryAndALogLine) {
    platform::LogCapture log;
    // Needs a home folder without an Info.json: this bundle meets a missing file, the one made
    // further down an array that is cut short. Each adds one of the two errors counted at the end.
    Bundle empty(mxtest::homeDir());
    EXPECT_TRUE(empty.infoDictionary().isEmpty());
    QFile f(mxtest::homeDir() + "/Info.json");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[1, 2");
    f.close();
    Bundle broken(mxtest::homeDir());
    EXPECT_TRUE(broken.infoDictionary().isEmpty());
    EXPECT_EQ(log.errorCount(), 2u);
}

TEST(Bundle, StringsFilesParse) {
    // Doubled backslashes are for the parser and single ones for the C++ compiler: \\U00e9 arrives
    // as an escape to decode, \xC3\xBC as two raw UTF-8 bytes.
    const QByteArray text =
        "/* block comment \"a\" = \"b\"; */\n"
        "// line comment \"c\" = \"d\";\n"
        "\"plain\" = \"Plain text\";\n"
        "\"escapes\" = \"tab\\tquote\\\"back\\\\slash\\nnew\\rcr\";\n"
        "\"unicode\" = \"caf\\U00e9 \\U2026\";\n"
        "\"pair\" = \"\\UD83D\\UDE00\";\n"
        "\"octal\" = \"\\101\\102\";\n"
        "word_key = word.value;\n"
        "\"self\";\n"
        "\"dup\" = \"first\"; \"dup\" = \"second\";\n"
        "\"multi\nline\" = \"x\" /* trailing */ ;\n"
        "\"utf8\" = \"Zahnbogen \xC3\xBC\";\n";
    QString error;
    const auto table = Bundle::parseStrings(text, &error);
    ASSERT_TRUE(table) << error.toStdString();
    EXPECT_EQ(table->value("plain"), "Plain text");
    EXPECT_EQ(table->value("escapes"), "tab\tquote\"back\\slash\nnew\rcr");
    EXPECT_EQ(table->value("unicode"), QString::fromUtf8("caf\xC3\xA9 \xE2\x80\xA6"));
    // The two escapes are surrogates that must be joined into one character: D83D and DE00 make
    // U+1F600.
    EXPECT_EQ(table->value("pair"), QString::fromUtf8("\xF0\x9F\x98\x80"));
    // Octal 101 is 65, the letter A, and octal 102 is 66, the letter B.
    EXPECT_EQ(table->value("octal"), "AB");
    EXPECT_EQ(table->value("word_key"), "word.value");
    // A key without a value stands for itself.
    EXPECT_EQ(table->value("self"), "self");
    EXPECT_EQ(table->value("dup"), "second");
    EXPECT_EQ(table->value("multi\nline"), "x");
    EXPECT_EQ(table->value("utf8"), QString::fromUtf8("Zahnbogen \xC3\xBC"));
    EXPECT_FALSE(table->contains("a"));
    EXPECT_FALSE(table->contains("c"));
    // Eleven entries were parsed, but "dup" comes twice and the later one replaces the earlier, so
    // ten keys remain.
    EXPECT_EQ(table->size(), 10);

    // Both byte orders of UTF-16 with a BOM, and UTF-8 with a BOM.
    const QString entry = QString::fromUtf8("\"OK\" = \"D'accord \xC3\xA9\";");
    for (bool little : {true, false}) {
        const auto t = Bundle::parseStrings(encodeUtf16(entry, little));
        ASSERT_TRUE(t);
        EXPECT_EQ(t->value("OK"), QString::fromUtf8("D'accord \xC3\xA9"));
    }
    EXPECT_TRUE(Bundle::parseStrings("\xEF\xBB\xBF\"a\" = \"b\";"));
    // An empty text is a valid table without entries, not an error; a refusal would leave nothing
    // to dereference here.
    EXPECT_TRUE(Bundle::parseStrings("")->isEmpty());
    EXPECT_TRUE(Bundle::parseStrings("{ \"a\" = \"b\"; }"));
}

TEST(Bundle, BadStringsFilesAreRefusedWithTheirLine) {
    struct Case {
        QByteArray text;
        QString expected;  // a fragment of the error
    } cases[] = {
        {"\"a\" = \"b\";\n\"c\" = \"d\"\n\"e\" = \"f\";", "line 3"},  // missing semicolon
        {"\"a\" = \"b;\n", "line 1: unterminated string"},
        {"\"a\" = \"b\";\n/* open", "line 2: unterminated comment"},
        {"\"a\" = ;", "unexpected character"},
        {"\"a\" = \"\\U\";", "hexadecimal"},
        {"\"a\" = \"\xC3\x28\";", "UTF-8"},
        {QByteArray("\xFF\xFE\x22", 3), "odd number"},
        {"{ \"a\" = \"b\";", "closing brace"},
    };
    for (const Case& c : cases) {
        QString error;
        EXPECT_FALSE(Bundle::parseStrings(c.text, &error)) << c.text.toStdString();
        EXPECT_TRUE(error.contains(c.expected)) << error.toStdString() << " / " << c.expected.toStdString();
    }
}

TEST(Bundle, LocalizedStringsFallBackToEnglishThenTheDefault) {
    Bundle bundle(fixtureDir());
    // The order is the language's table, then the English one, then the default, and with an empty
    // default the key itself.
    struct Case {
        QString key, defaultValue, language, expected;
    } cases[] = {
        {"NO_CURVEDPATH_MESSAGE", "Please build a curvedPath.", "fr", "Veuillez construire une courbe panoramique."},
        {"Saving...", "", "fr", QString::fromUtf8("Enregistrement\xE2\x80\xA6")},  // UTF-16 file, \U escape
        {"ONLY_ENGLISH", "", "fr", "Only in English"},
        {"ESCAPES", "", "en", "Tab\there, \"quoted\", back\\slash, line\nbreak"},
        {"UNKNOWN_KEY", "English default", "fr", "English default"},
        {"An English text without entry.", "", "fr", "An English text without entry."},
        {"OK", "", "", "OK"},
        {"OK", "", "xx", "OK"},  // a language without a folder
    };
    for (const Case& c : cases)
        EXPECT_EQ(bundle.localizedString(c.key, c.defaultValue, c.language), c.expected) << c.key.toStdString();
}

TEST(Bundle, ABrokenTableIsReportedOnceAndCountsAsEmpty) {
    Bundle bundle(fixtureDir());
    platform::LogCapture log;
    // This text is neither the key nor the empty default, so it can only come from the English
    // table, used in place of the broken one.
    EXPECT_EQ(bundle.localizedString("NO_CURVEDPATH_MESSAGE", "", "de"), "Please build a curvedPath.");
    EXPECT_EQ(bundle.localizedString("OK", "", "de"), "OK");
    EXPECT_TRUE(bundle.stringTable("de").isEmpty());
    // Three lookups give one error, so the failed table is remembered as empty and not read again.
    // The capture began after the bundle was made, so the table is read on first use.
    EXPECT_EQ(log.errorCount(), 1u);
    EXPECT_TRUE(log.contains("de.lproj/Localizable.strings"));
}

TEST(Bundle, LayoutsLoadByLanguageWithEnglishFallback) {
    Bundle bundle(fixtureDir());
    // A layout loaded without a parent belongs to the caller, hence the unique_ptr.
    std::unique_ptr<QWidget> fr(bundle.loadLayout("MXTestPanel", "fr"));
    ASSERT_TRUE(fr);
    EXPECT_EQ(fr->windowTitle(), "Panneau de test");
    auto* add = platform::findControl<QPushButton>(fr.get(), "addButton");
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add->text(), "Ajouter");
    EXPECT_NE(platform::findControl<QLineEdit>(fr.get(), "firstNameTextField"), nullptr);
    EXPECT_EQ(platform::findControl<QCheckBox>(fr.get(), "addButton"), nullptr);  // wrong type

    std::unique_ptr<QWidget> fallback(bundle.loadLayout("MXTestEnglishOnly", "fr"));
    ASSERT_TRUE(fallback);
    EXPECT_EQ(fallback->windowTitle(), "English Only");
    EXPECT_NE(platform::findControl<QCheckBox>(fallback.get(), "showTeethCheckBox"), nullptr);

    QWidget parent;
    // With a parent given, Qt's ownership applies and the parent deletes the child, so the plain
    // pointer is enough.
    QWidget* child = bundle.loadLayout("MXTestPanel", "en", &parent);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->parentWidget(), &parent);

    // Starts only now, so that the count covers just the two loads that fail.
    platform::LogCapture log;
    EXPECT_EQ(bundle.loadLayout("MXNoSuchController", "fr"), nullptr);
    EXPECT_EQ(bundle.loadLayout("MXTestBroken", "en"), nullptr);
    EXPECT_EQ(log.errorCount(), 2u);
}

TEST(Bundle, PluginBundleFolderChoice) {
    const QString fixture = QDir(fixtureDir()).absolutePath();
    Bundle::setPluginResourcesDir(fixture);
    EXPECT_EQ(Bundle::plugin().resourcePath(), fixture);
    EXPECT_EQ(Bundle::plugin().objectForInfoDictionaryKey("CFBundleVersion").toString(), "7.0.0");
    // Repeated calls return the same object while the folder stays the same.
    EXPECT_EQ(&Bundle::plugin(), &Bundle::plugin());

    // The environment wins over the set folder.
    qputenv("MX_BUNDLE_DIR", mxtest::homeDir().toLocal8Bit());
    // Nothing but the variable has changed since the last call, so plugin() must look at the
    // environment again each time.
    EXPECT_EQ(Bundle::plugin().resourcePath(), QDir(mxtest::homeDir()).absolutePath());
    // The variable belongs to the whole process and would otherwise decide the checks below and in
    // later tests too.
    qunsetenv("MX_BUNDLE_DIR");

    // Without either: the folder beside the executable when it exists, else the bundle staged in
    // the build tree. For a test program both are the build tree's <build>/resources, where the
    // build also writes its generated resources (never into the source tree).
    Bundle::setPluginResourcesDir(QString());
    const QString chosen = Bundle::pluginResourcesDir();
    EXPECT_TRUE(chosen.endsWith("/resources")) << chosen.toStdString();
    // Resolves symbolic links, so that two spellings of one folder compare equal. It gives an
    // empty string for a path that does not exist, which is why staged is checked first: two
    // missing folders would otherwise match.
    const auto real = [](const QString& path) { return QFileInfo(path).canonicalFilePath(); };
    const QString staged = real(QDir(mxtest::binaryDir()).absoluteFilePath("resources"));
    ASSERT_FALSE(staged.isEmpty());
    EXPECT_EQ(real(chosen), staged);
    EXPECT_EQ(real(Bundle::plugin().pathForResource("Blank_CT", "")), staged + "/Blank_CT");
    // No language is given, yet the file is found in the English folder.
    EXPECT_EQ(real(Bundle::plugin().pathForResource("Localizable", "strings")), staged + "/en.lproj/Localizable.strings");
}
