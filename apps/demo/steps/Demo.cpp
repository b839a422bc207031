// mxdemo::Demo: the demo's shared state and helpers (see Demo.h).
#include "apps/demo/steps/Demo.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonValue>
#include <QTextStream>
#include <QThread>

#include "host/cpr/CPRController.h"
#include "host/cpr/CPRMPRDCMView.h"
#include "host/cpr/CPRTransverseView.h"
#include "host/viewer/ViewerController.h"
#include "plugin/hub/MaxillonPluginFilter.h"

namespace mxdemo {

// Holds what the steps lean on: console output, automatic dialog answers, JSON points, event
// pumping and the orderly end of a run. Steps set fields of the responder before they trigger a
// dialog, and respond() reads them when the dialog comes up. Failing goes through stop(), which
// closes the planning window and keeps events running until the plugin is off or five seconds have
// passed. Output is flushed line by line, so it is complete up to the point where a run breaks
// off.
void say(const QString& text) { QTextStream(stdout) << text << "\n" << Qt::flush; }

platform::DialogAnswer FirstButton::respond(const platform::DialogRequest& request) {
    platform::DialogAnswer answer;
    if (request.kind == platform::DialogKind::OpenPanel || request.kind == platform::DialogKind::SavePanel) {
        answer.ok = !folder.isEmpty();
        if (answer.ok) answer.paths = QStringList{folder};
        say(QStringLiteral("  (panel \"%1\" answered: %2)").arg(request.panel.title, answer.ok ? folder : QStringLiteral("cancel")));
        return answer;
    }
    if (request.alert.hasTextField) answer.fieldText = fieldText;
    if (request.alert.informativeText == QLatin1String("Are you sure you want to close the Surface Rendering Window?"))
        answer.response = platform::AlertSecondButton;
    // The text must match exactly. The button is found by its title and its index added to the
    // first response code, so a "Yes" at index 1 answers AlertFirstButton + 1; without such a
    // button the answer stays as it was.
    if (!yesTo.isEmpty() && request.alert.informativeText == yesTo) {
        const int yes = int(request.alert.buttons.indexOf(QStringLiteral("Yes")));
        if (yes >= 0) answer.response = platform::AlertFirstButton + yes;
    }
    // The demo clips the surfaces itself, when it is asked to, not at the opening's offer.
    if (request.alert.informativeText.startsWith(QLatin1String("You can extract the Maxilla or the Mandible")))
        answer.response = platform::AlertSecondButton;
    say(QStringLiteral("  (dialog answered: \"%1\" / \"%2\": %3)")
            .arg(request.alert.messageText, request.alert.informativeText,
                 request.alert.buttons.value(answer.response - platform::AlertFirstButton)));
    return answer;
}

N3Vector point(const QJsonValue& value) {
    const QJsonArray a = value.toArray();
    // Qt reads a missing or non-numeric element as 0, so an absent value gives the origin and not
    // an error.
    return N3VectorMake(a.at(0).toDouble(), a.at(1).toDouble(), a.at(2).toDouble());
}

void settle(int rounds) {
    for (int i = 0; i < rounds; ++i) QApplication::processEvents(QEventLoop::AllEvents, 10);
    // The deferred deletions are sent explicitly, and the last processEvents then handles the
    // events they leave behind, such as layouts and repaints.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents(QEventLoop::AllEvents, 10);
}

Demo::Demo(Options options) : options(std::move(options)) {}

// Defined here because the header only forward-declares ViewerController, and the unique_ptr needs
// the complete type to delete it.
Demo::~Demo() = default;

int Demo::fail(const QString& why) {
    say(QStringLiteral("*** demo stopped: %1").arg(why));
    stop();
    return 1;
}

void Demo::stop() {
    if (filter && mx::MaxillonPluginFilter::isPluginON() && filter->window()) {
        // A transverse view with the focus postpones the close by 0.1 s: wait for it.
        if (filter->cprController() && filter->cprController()->mprView2) filter->cprController()->mprView2->setFocus();
        filter->window()->close();
        QElapsedTimer clock;
        clock.start();
        // The close may finish later, so events are pumped until the plugin reports itself off;
        // the 5 second limit keeps a stuck close from hanging the run.
        while (mx::MaxillonPluginFilter::isPluginON() && clock.elapsed() < 5000) {
            QApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(2);
        }
    }
    settle();
}

void Demo::zoomTransverseViews() {
    CPRController* controller = filter->cprController();
    for (CPRTransverseView* v : {controller->topTransverseView, controller->middleTransverseView, controller->bottomTransverseView})
        if (v) v->scaleToFit();
    settle();
}

}  // namespace mxdemo
