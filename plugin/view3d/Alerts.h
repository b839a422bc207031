#pragma once
// view3d::Alerts: the 3D view's questions and messages and the notices at the end of long builds
// (they were part of SRViewMXAdd, which still answers alertWithLocalizedTitle for the features; the
// features' own are in their folders: guide::Alerts, models::Alerts, teeth::Alerts, and those one
// feature shows for another go through view3d::SharedAlerts).
//
// Main thread only, except alertWithLocalizedTitle and postUserNotification (any thread).
#include <QString>

namespace mx::view3d {

class Alerts {
public:
    // A question with the localised title, message and two buttons: true when the answer is
    // `yesResponse` (platform::AlertFirstButton or AlertSecondButton).
    static bool askQuestion(const QString& title, const QString& message, const QString& first, const QString& second,
                            int yesResponse);
    // "Delete All 3D Points": true for the answer named "Yes".
    static bool alertDeleteAll3DPoints();
    // Messages.
    static void alertErrorTooBigDataVolume();
    static void alertNeedOnePoint();
    static void alertActorModeDisabledICP();
    static void alertNoIso0();
    static void alertNoIso1();
    static void alertNoIso();
    // The background build of a model's outlines on the transverse sections stopped on an error it
    // threw; `reason` says which ("not enough memory").
    static void modelOutlinesNotComputed(const QString& reason);
    // A modal message with the localised title and message and the button "OK"; from another
    // thread it is shown later on the main queue and the caller does not wait.
    static void alertWithLocalizedTitle(const QString& title, const QString& message);
    // The end of a long build: a notice titled "Maxillon" with the localised text (the system tray's
    // message where there is one; always the log line "Maxillon : Notice : <text>").
    static void postUserNotification(const QString& text);
    // Every notice is presented, also while the application is frontmost.
    static bool userNotificationCenterShouldPresentNotification() { return true; }
};

}  // namespace mx::view3d
