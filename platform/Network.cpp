/*
 * Fetches a URL with a blocking GET and opens URLs through a replaceable opener or the desktop.
 * Network::get checks the URL, runs fetch on a new thread and waits for it, so the response on its
 * stack is read only after that thread has finished writing it. Workspace::openURL moves itself to
 * the main thread before it looks up the opener, which gOpenerMutex guards.
 */
#include "platform/Network.h"

#include <QDesktopServices>
#include <QEventLoop>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>
#include <QTimer>
#include <memory>
#include <mutex>

#include "platform/Dispatch.h"

namespace platform {

namespace {

std::mutex gOpenerMutex;
Workspace::URLOpener gOpener;

bool isLoopback(const QUrl& url) {
    const QString host = url.host();
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// Runs on the request's own thread.
void fetch(const QUrl& url, int timeoutMs, HttpResponse& response) {
    QNetworkAccessManager manager;
    if (isLoopback(url)) manager.setProxy(QNetworkProxy::NoProxy);
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    bool timedOut = false;
    // Declared after manager so that it is destroyed first; the manager is the reply's parent and
    // would otherwise delete it as well.
    std::unique_ptr<QNetworkReply> reply(manager.get(request));
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        // Set before abort(), which makes the reply finish with an error of its own; the flag lets
        // the code below report Timeout instead.
        timedOut = true;
        reply->abort();
        loop.quit();
    });
    timer.start(std::max(0, timeoutMs));
    if (!reply->isFinished()) loop.exec();
    timer.stop();

    response.statusCode = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (timedOut) {
        response.error = HttpResponse::Error::Timeout;
        response.errorString = QStringLiteral("no answer within %1 ms").arg(timeoutMs);
        response.statusCode = 0;
        return;
    }
    response.body = reply->readAll();
    // Tested before reply->error(), because Qt also reports a status such as 404 as an error, and
    // that branch would drop the body.
    if (response.statusCode >= 400) {
        response.error = HttpResponse::Error::HttpStatus;
        response.errorString = QStringLiteral("HTTP status %1").arg(response.statusCode);
    } else if (reply->error() != QNetworkReply::NoError) {
        response.error = HttpResponse::Error::Network;
        response.errorString = reply->errorString();
        response.body.clear();
    }
}

}  // namespace

HttpResponse Network::get(const QUrl& url, int timeoutMs) {
    HttpResponse response;
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        response.error = HttpResponse::Error::InvalidUrl;
        response.errorString = QStringLiteral("not an http(s) URL: %1").arg(url.toString());
        return response;
    }
    std::unique_ptr<QThread> thread(QThread::create([&] { fetch(url, timeoutMs, response); }));
    thread->start();
    thread->wait();
    return response;
}

bool Workspace::openURL(const QUrl& url) {
    if (!url.isValid() || url.isEmpty()) return false;
    if (!Dispatch::isMainThread()) {
        Dispatch::mainAsync([url] { openURL(url); });
        return true;
    }
    URLOpener opener;
    {
        // Copies the opener so that the call runs unlocked; an opener that calls setURLOpener
        // would otherwise deadlock.
        std::lock_guard<std::mutex> lock(gOpenerMutex);
        opener = gOpener;
    }
    return opener ? opener(url) : QDesktopServices::openUrl(url);
}

void Workspace::setURLOpener(URLOpener opener) {
    std::lock_guard<std::mutex> lock(gOpenerMutex);
    gOpener = std::move(opener);
}

}  // namespace platform
