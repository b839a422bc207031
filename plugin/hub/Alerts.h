#pragma once
// hub::Alerts: the alerts of the hub: the plain information message, the localised alerts with one
// or two buttons, the update check's answers, the refused host, the "No 3D View" question (which
// opens the 3D window on "Yes"), the failed slice-interval rebuild and the implant deletion
// question. Made on the spot on the principal class; the update answers need none.
#include <QString>
#include <QtGlobal>

#include <functional>

namespace mx {
class MaxillonPluginFilter;
}

namespace mx::hub {

class Alerts {
public:
    explicit Alerts(MaxillonPluginFilter& filter) : filter_(filter) {}

    // An "Info" alert: the text as it is, then the number and the integer.
    static void message(const QString& message, float value, int integer);
    static void alertWithLocalizedTitle(const QString& title, const QString& message);
    static qint64 alertWithLocalizedTitle(const QString& title, const QString& message, const QString& firstButtonTitle,
                                          const QString& secondButtonTittle);
    static void alertPluginUpdateAvailable(const QString& version);
    static void alertPluginIsUpToDate();
    static void alertPluginUpdateError();
    static void alertHoros();
    void alertSRControllerShouldOpen();
    // The rebuild's "Error" alert; the reason, when given, follows the text.
    static void alertChangePixDataError(const QString& reason = QString());
    void alertImplantDeletionForTspKey(const QString& tspKey);

private:
    MaxillonPluginFilter& filter_;
};

}  // namespace mx::hub
