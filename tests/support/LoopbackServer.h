/*
 * Lets a test talk to a real HTTP endpoint on its own machine. The constructor returns once run()
 * listens on its own thread, so url() is usable at once. run() then takes connections one after
 * another, and reads, records, answers and closes each before it looks for the next. The
 * destructor raises stopping_, which the loop and the handler both see, and joins the thread.
 */
#pragma once
// A one-thread HTTP server on 127.0.0.1 for tests: it records each request line and hands the
// request to a handler that writes the answer.
#include <QHostAddress>
#include <QMutex>
#include <QMutexLocker>
#include <QSemaphore>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QUrl>

#include <atomic>
#include <functional>
#include <memory>

#include "tests/support/Waits.h"

namespace mxtest {

class LoopbackServer : public QThread {
public:
    using Handler = std::function<void(QTcpSocket& socket, const std::atomic<bool>& stopping)>;

    explicit LoopbackServer(Handler handler) : handler_(std::move(handler)) {
        start();
        // run() sets port_ before it releases this, so url() can read the port without a lock.
        ready_.acquire();
    }
    ~LoopbackServer() override {
        stopping_ = true;
        // Blocks until a running handler returns, so a handler that waits must watch `stopping`.
        wait();
    }

    QUrl url(const QString& path) const { return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(path)); }
    QStringList requestLines() const {
        QMutexLocker lock(&mutex_);
        return requestLines_;
    }

    static Handler answer(int status, const QByteArray& body) {
        return [status, body](QTcpSocket& s, const std::atomic<bool>&) {
            // answer(200, "hello") starts with "HTTP/1.1 200 OK" and gives a Content-Length of 5.
            s.write("HTTP/1.1 " + QByteArray::number(status) + (status == 200 ? " OK" : " Error") +
                    "\r\nContent-Type: text/plain\r\nContent-Length: " + QByteArray::number(body.size()) +
                    "\r\nConnection: close\r\n\r\n" + body);
        };
    }

protected:
    void run() override {
        QTcpServer server;
        server.listen(QHostAddress::LocalHost, 0);
        port_ = server.serverPort();
        ready_.release();
        while (!stopping_) {
            // The 10 ms limit lets the loop see stopping_ while no client comes.
            if (!server.waitForNewConnection(10)) continue;
            std::unique_ptr<QTcpSocket> socket(server.nextPendingConnection());
            QByteArray request;
            // The whole request, however slowly the client sends it (a client that closes ends the wait).
            while (!request.contains("\r\n\r\n") && socket->waitForReadyRead(kGuardMs)) request += socket->readAll();
            {
                // Released before the handler runs, so a slow answer does not hold up
                // requestLines().
                QMutexLocker lock(&mutex_);
                requestLines_ << QString::fromLatin1(request.left(request.indexOf("\r\n")));
            }
            handler_(*socket, stopping_);
            if (socket->state() == QAbstractSocket::ConnectedState) {
                socket->waitForBytesWritten(kGuardMs);
                socket->disconnectFromHost();
                if (socket->state() != QAbstractSocket::UnconnectedState) socket->waitForDisconnected(kGuardMs);
            }
        }
    }

private:
    Handler handler_;
    QSemaphore ready_;
    std::atomic<bool> stopping_{false};
    quint16 port_ = 0;
    mutable QMutex mutex_;
    QStringList requestLines_;
};


}  // namespace mxtest
