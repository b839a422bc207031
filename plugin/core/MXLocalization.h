#pragma once
// Localisation of the plug-in's user texts.
//
// Every user-visible text is looked up in the default string table ("Localizable") of one
// language folder "<code>.lproj" of the plug-in bundle. The folder is chosen at each start of a
// planning run (initializeLanguage) from the first entry of the preference "AppleLanguages" and
// released at its stop (releaseLanguage), so the language can change between runs but not during
// one.
//
// Two lookup styles:
// - localizedString(englishText): the English text is its own key and its own fallback;
// - localizedStringForKey(KEY, englishDefault): an upper-case key with the English default given
//   at the call.
// Only the chosen folder's table is consulted; a text or key without an entry there gives the
// English text. While no folder is chosen (at load, before the first start and after a stop) every
// lookup gives the English text.
//
// Context: the principal class owns this state. The plug-in bundle it reads is
// platform::Bundle::plugin() (looked up at each use, so it follows
// Bundle::setPluginResourcesDir) unless setPluginBundle names another one.
//
// Thread-safe: lookups may run on any thread.
#include <QString>

namespace platform {
class Bundle;
}

namespace mx {

class MXLocalization {
public:
    MXLocalization() = delete;

    // The plug-in bundle that holds the language folders. `bundle` is not owned and must outlive
    // its use; nullptr returns to platform::Bundle::plugin().
    static void setPluginBundle(platform::Bundle* bundle);
    static platform::Bundle& bundle();

    // The first two characters of the first entry of "AppleLanguages" ("en-GB" gives "en",
    // "zh-Hans" gives "zh"); "en" when that entry is shorter than two characters, and also when
    // the preference holds no entry at all.
    static QString currentLanguage();

    // setLanguage(currentLanguage()); the first step of each start.
    static void initializeLanguage();
    // Chooses the folder "<code>.lproj" of the plug-in bundle, or "en.lproj" when there is none.
    static void setLanguage(const QString& code);
    // Forgets the chosen folder (the stop); lookups give English texts again.
    static void releaseLanguage();

    // The code of the chosen folder; empty while none is chosen.
    static QString language();

    // The chosen table's string for `englishText`, else `englishText` itself.
    static QString localizedString(const QString& englishText);
    // The chosen table's string for `key`, else `englishDefault`.
    static QString localizedStringForKey(const QString& key, const QString& englishDefault);
};

}  // namespace mx
