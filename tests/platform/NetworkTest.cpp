/*
 * Sends HTTP requests with the blocking Network::get() to servers on the loopback address and
 * checks how status, body and kind of failure come back in the response. A server's handler
 * decides whether a request is answered, held or cut off. Further tests check that the caller's
 * event loop stands still during a request, that workers may fetch too, and that URLs opened
 * through the workspace end up in a list the tests can read.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QMutex>
#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <atomic>
#include <functional>

#include "TestSupport.h"
#include "tests/support/LoopbackServer.h"
#include "platform/Dispatch.h"
#include "platform/Network.h"

using platform::HttpResponse;
using platform::Network;

using mxtest::LoopbackServer;

TEST(Network, GetReturnsTheBody) {
    LoopbackServer server(LoopbackServer::answer(200, "7.1.2"));
    const HttpResponse r = Network::get(server.url("/maxillon/version.txt"), mxtest::kGuardMs);
    EXPECT_TRUE(r.ok()) << r.errorString.toStdString();
    EXPECT_EQ(r.statusCode, 200);
    EXPECT_EQ(r.body, "7.1.2");
    // Comparing the whole list also proves that one call sends exactly one request.
    EXPECT_EQ(server.requestLines(), QStringList{"GET /maxillon/version.txt HTTP/1.1"});
}

TEST(Network, ErrorStatusIsAnErrorWithItsBody) {
    LoopbackServer server(LoopbackServer::answer(404, "not here"));
    const HttpResponse r = Network::get(server.url("/maxillon/version.txt"), mxtest::kGuardMs);
    // The server did answer, so status and body are still filled in; only the error kind sets this
    // apart from a success.
    EXPECT_EQ(r.error, HttpResponse::Error::HttpStatus);
    EXPECT_EQ(r.statusCode, 404);
    EXPECT_EQ(r.body, "not here");
}

TEST(Network, ASilentServerTimesOut) {
    // The server holds the request for a minute before it answers: a call that waited for the
    // answer instead of giving up after its 300 ms would get it. The test ends long before.
    LoopbackServer server([](QTcpSocket& s, const std::atomic<bool>& stopping) {
        // Polling the stop flag every 5 ms lets the handler leave soon after the server is told to
        // stop, instead of holding on for the full 60000 ms.
        QElapsedTimer held;
        held.start();
        while (!stopping && held.elapsed() < 60000) QThread::msleep(5);
        if (!stopping) LoopbackServer::answer(200, "late")(s, stopping);
    });
    QElapsedTimer t;
    t.start();
    const HttpResponse r = Network::get(server.url("/slow"), 300);
    EXPECT_EQ(r.error, HttpResponse::Error::Timeout);
    EXPECT_TRUE(r.body.isEmpty());
    EXPECT_EQ(r.errorString, QStringLiteral("no answer within 300 ms"));
    // The lower bound shows that the call really waited; 250 rather than 300 leaves some slack for
    // coarse timers.
    EXPECT_GE(t.elapsed(), 250);
}

TEST(Network, ClosedConnectionsAndRefusedPortsAreNetworkErrors) {
    {
        // The handler drops the connection without a reply, so there is no status to report and
        // the failure counts as a network error.
        LoopbackServer server([](QTcpSocket& s, const std::atomic<bool>&) { s.abort(); });
        const HttpResponse r = Network::get(server.url("/closed"), mxtest::kGuardMs);
        EXPECT_EQ(r.error, HttpResponse::Error::Network);
        EXPECT_TRUE(r.body.isEmpty());
    }
    QUrl refused;
    {
        // Port 0 lets the system pick a free port. The probe stops listening at the end of the
        // block, which leaves a URL whose port nobody serves.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        refused = QUrl(QStringLiteral("http://127.0.0.1:%1/x").arg(probe.serverPort()));
    }
    const HttpResponse r = Network::get(refused, mxtest::kGuardMs);
    EXPECT_EQ(r.error, HttpResponse::Error::Network);
    EXPECT_FALSE(r.errorString.isEmpty());
}

TEST(Network, OnlyHttpUrlsAreFetched) {
    for (const char* url : {"ftp://127.0.0.1/version.txt", "file:///etc/hostname", "http://", "not a url"})
        EXPECT_EQ(Network::get(QUrl(url), 1000).error, HttpResponse::Error::InvalidUrl) << url;
}

TEST(Network, TheCallersEventLoopDoesNotRunDuringARequest) {
    platform::Dispatch::useVirtualClock(false);
    LoopbackServer server(LoopbackServer::answer(200, "ok"));
    bool queuedRan = false;
    // Queued before the request: if get() ran an event loop while waiting, this block would run
    // too early and set the flag.
    platform::Dispatch::mainAsync([&] { queuedRan = true; });
    EXPECT_TRUE(Network::get(server.url("/maxillon/version/7-0-0.txt"), mxtest::kGuardMs).ok());
    EXPECT_FALSE(queuedRan);
    QCoreApplication::processEvents();
    EXPECT_TRUE(queuedRan);

    // And a worker may fetch too.
    std::atomic<bool> workerOk{false};
    platform::Dispatch::globalAsync([&] { workerOk = Network::get(server.url("/w"), mxtest::kGuardMs).ok(); });
    // The worker uses the server and the flag by reference, so it has to finish before the flag is
    // read and before either goes out of scope.
    EXPECT_TRUE(mxtest::clock().waitForWorkers());
    EXPECT_TRUE(workerOk);
}

TEST(Workspace, OpenedUrlsAreRecordedInOrder) {
    const QUrl help("http://www.example.org/software/maxillon/help");
    const QUrl mail("mailto:support@example.org?SUBJECT=Bug%20report&BODY=x");
    EXPECT_TRUE(platform::Workspace::openURL(help));
    EXPECT_TRUE(platform::Workspace::openURL(mail));
    EXPECT_FALSE(platform::Workspace::openURL(QUrl()));
    EXPECT_EQ(mxtest::openedUrls(), (QList<QUrl>{help, mail}));

    // From a worker the request is handed to the main thread.
    platform::Dispatch::globalAsync([] { platform::Workspace::openURL(QUrl("http://www.example.org/a")); });
    // The third entry is the worker's URL; the empty one refused above was not recorded.
    EXPECT_TRUE(mxtest::clock().waitForWorkers());
    EXPECT_EQ(mxtest::openedUrls().size(), 3);
}
