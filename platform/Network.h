#pragma once
// Synchronous HTTP GET with a time-out, and the workspace's "open URL" (web pages, mail).
//
// Network::get blocks its caller until the answer has arrived, failed or timed out. The request
// runs on a thread of its own with its own event loop, so the caller's event loop (the main
// thread's, with its queued tasks and timers) does not run meanwhile. Only http and https URLs
// are fetched; redirects are followed unless they lead from https to http. An answer with an HTTP
// status of 400 or more is an error (HttpStatus) whose body is still returned.
//
// Workspace::openURL hands a URL to the desktop (QDesktopServices): a browser for web pages, the
// mail program for "mailto:". Tests install an opener that records the URLs instead.
#include <QByteArray>
#include <QString>
#include <QUrl>
#include <functional>

namespace platform {

struct HttpResponse {
    enum class Error { None, InvalidUrl, Timeout, Network, HttpStatus };
    Error error = Error::None;
    int statusCode = 0;   // the HTTP status, 0 when no answer arrived
    QByteArray body;      // the whole body (empty on time-out and network errors)
    QString errorString;  // what went wrong, for the log
    bool ok() const { return error == Error::None; }
};

class Network {
public:
    static constexpr int kDefaultTimeoutMs = 60000;
    static HttpResponse get(const QUrl& url, int timeoutMs = kDefaultTimeoutMs);
};

class Workspace {
public:
    using URLOpener = std::function<bool(const QUrl&)>;
    // Opens the URL with the desktop's handler (from another thread: handed to the main queue,
    // answering true). False for an invalid URL or when the desktop refuses it.
    static bool openURL(const QUrl& url);
    // Replaces the desktop handler (an empty function restores it).
    static void setURLOpener(URLOpener opener);
};

}  // namespace platform
