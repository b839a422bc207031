#pragma once
// hub::Updates (the version checks of MaxillonPluginFilter before): version comparisons, the
// automatic update check and the usage ping of one run of the plug-in, for its running version.
#include <QString>
#include <optional>

namespace mx::hub {

class Updates {
public:
    explicit Updates(QString pluginVersion);

    // Whether version `a` is lower than `lowerThenVersion` (major, minor, and the patch when both
    // have one; a component counts by its leading digits).
    static bool isVersionLower(const QString& a, const QString& lowerThenVersion);
    // The host application's version against `version`, and against the highest one supported.
    static bool isHostVersionLowerThan(const QString& version);
    static bool isHostVersionAboveMaximum();
    // Requests to the update server give up after this time.
    static constexpr int kRequestTimeoutMs = 5000;

    // The latest version when it is newer than the running one; nullopt otherwise, with `error`
    // set to 1 (no address to ask) or 2 (no answer) on failure and 0 otherwise. Waits for the
    // answer: for workers and tests; the checks below ask without blocking.
    std::optional<QString> latestVersion(int* error) const;
    // The automatic check and the usage ping of a start: their requests run on a worker, and the
    // check's result is shown on the main thread when the answer (or the time-out) has come.
    void checkAtStart() const;
    void ping() const;
    // The menu's check: asks without blocking and answers with an alert once the answer (or the
    // time-out) has come.
    void checkNow() const;

private:
    QString pluginVersion_;
};

}  // namespace mx::hub
