#include "plugin/core/MXLocalization.h"

#include <QVariant>
#include <QVariantList>
#include <mutex>

#include "platform/Bundle.h"
#include "platform/UserDefaults.h"

namespace mx {

namespace {

const QString kEnglish = QStringLiteral("en");
const QString kFolderType = QStringLiteral("lproj");

std::mutex gMutex;
platform::Bundle* gBundle = nullptr;  // nullptr: platform::Bundle::plugin()
QString gLanguage;                    // the chosen folder's code; empty while none is chosen

// The chosen language, or an empty string while none is chosen.
QString chosenLanguage() {
    std::lock_guard<std::mutex> lock(gMutex);
    return gLanguage;
}

// The chosen table's value for `key`, else `fallback`.
QString lookup(const QString& key, const QString& fallback) {
    const QString language = chosenLanguage();
    if (language.isEmpty()) return fallback;
    const QHash<QString, QString> table = MXLocalization::bundle().stringTable(language);
    const auto it = table.constFind(key);
    return it == table.constEnd() ? fallback : it.value();
}

}  // namespace

void MXLocalization::setPluginBundle(platform::Bundle* bundle) {
    std::lock_guard<std::mutex> lock(gMutex);
    gBundle = bundle;
}

platform::Bundle& MXLocalization::bundle() {
    {
        std::lock_guard<std::mutex> lock(gMutex);
        if (gBundle) return *gBundle;
    }
    return platform::Bundle::plugin();
}

QString MXLocalization::currentLanguage() {
    const QVariantList languages = platform::UserDefaults::standard().arrayForKey(QStringLiteral("AppleLanguages"));
    const QString first = languages.isEmpty() ? QString() : languages.first().toString();
    if (first.size() < 2) return kEnglish;
    return first.left(2);
}

void MXLocalization::initializeLanguage() { setLanguage(currentLanguage()); }

void MXLocalization::setLanguage(const QString& code) {
    platform::Bundle& plugin = bundle();
    // pathForResource refuses names that would leave the bundle, so an odd code falls back too.
    const QString chosen = plugin.pathForResource(code, kFolderType).isEmpty() ? kEnglish : code;
    std::lock_guard<std::mutex> lock(gMutex);
    gLanguage = chosen;
}

void MXLocalization::releaseLanguage() {
    std::lock_guard<std::mutex> lock(gMutex);
    gLanguage.clear();
}

QString MXLocalization::language() { return chosenLanguage(); }

QString MXLocalization::localizedString(const QString& englishText) { return lookup(englishText, englishText); }

QString MXLocalization::localizedStringForKey(const QString& key, const QString& englishDefault) {
    return lookup(key, englishDefault);
}

}  // namespace mx
