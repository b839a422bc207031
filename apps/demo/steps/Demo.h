#pragma once
// mxdemo::Demo: what the demo's steps share. The options of the run, the dialog answers, the
// sample's known geometry (read from its phantom.json), the windows the run opens and the implants
// placed so far; with the run's own stop, the zoom of the transverse views and the small helpers
// every step uses (say, settle, waitFor). Each step is a function on it (apps/demo/steps/Steps.h).
#include <QApplication>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "host/imaging/N3Geometry.h"
#include "platform/Alerts.h"
#include "platform/Dispatch.h"

class CPRTransverseView;
class QJsonValue;
class ViewerController;

namespace mx {
class MaxillonPluginFilter;
}

namespace mxdemo {

struct Options {
    QString sample;      // the sample series with its phantom.json
    QString out;         // pictures
    QString database;    // the host's database folder (plans are kept beside it)
    QString implantScreenshot;
    QString panelScreenshot;
    QString preferencesScreenshot;
    QString plan3dScreenshot;
    QString outlineScreenshot;
    QString clippedScreenshot;
    QString guideScreenshot;
    QString guideWindowScreenshot;
    QString teethScreenshot;
    QString toothWindowScreenshot;
    QString rulersScreenshot;
};

struct Canal {
    QString side;  // "left" or "right"
    bool left = true;
    double radius = 1.25;
    std::vector<N3Vector> centreLine;
};

struct Gap {
    int number = 0;
    N3Vector crest, rootTip;
};

// A present tooth's crown tip and mesio-distal width.
struct CrownTooth {
    N3Vector tip;
    double width = 0.0;
};

void say(const QString& text);

// Answers every dialog with its first button, and tells which one it was; the 3D window's close
// question, asked when the demo closes that window itself, is answered "YES" (its second button),
// and so is the question set in `yesTo` (its informative text) while a step sets it; an open or save
// panel gets the folder set for it (cancelled without one).
class FirstButton : public platform::DialogResponder {
public:
    platform::DialogAnswer respond(const platform::DialogRequest& request) override;
    QString folder;
    QString yesTo;
    // What an alert's text field is given.
    QString fieldText;
};

N3Vector point(const QJsonValue& value);

// Lets the windows lay themselves out and paint. Widgets given up meanwhile (a table's replaced
// cells) go too, as the application's event loop would delete them; processEvents alone keeps them.
void settle(int rounds = 20);

// Runs the main queue until `done` or `milliseconds`; false on the time-out.
template <class Done>
bool waitFor(Done done, int milliseconds) {
    return platform::Dispatch::runMainQueueUntil([&] {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        return done();
    }, milliseconds);
}

struct Demo {
    explicit Demo(Options options);
    ~Demo();

    // Says why the demo stops, stops the run; 1 (the program's exit code).
    int fail(const QString& why);
    // Closes the planning window (which ends the run) and waits for the run to end.
    void stop();
    // The user zooms the transverse views in to look at the implants (their default zoom shows this
    // host's sections at half their pixel size).
    void zoomTransverseViews();

    Options options;
    FirstButton answers;
    std::vector<N3Vector> arch;
    std::vector<Gap> gaps;
    std::map<int, N3Vector> crownTips;
    // Where the axes of the present teeth cross the ridge.
    std::map<int, N3Vector> crests;
    // The present teeth of the jaw and of the antagonist.
    std::map<int, CrownTooth> jawTeeth, antagonistTeeth;
    // The crown tips of the present teeth, by their position along the arch.
    std::vector<std::pair<double, N3Vector>> presentTips;
    std::vector<Canal> canals;
    // The section keys of the implants placed, in the order of the gaps.
    QStringList keys;
    std::unique_ptr<ViewerController> viewer;
    mx::MaxillonPluginFilter* filter = nullptr;
    CPRTransverseView* transverseView = nullptr;
};

}  // namespace mxdemo
