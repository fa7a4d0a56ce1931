#pragma once

// A small HTTP server on this machine for the link checker's tests and
// bench: each path answers as its route says (a status, a redirect, a delay,
// a different answer to HEAD, headers of its own, a body that never ends, or
// no answer at all), and every request is recorded. It listens on all addresses, so 127.0.0.2, 127.0.0.3 and so on
// reach it as other hosts.

#include <QHash>
#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <map>

class LocalHttpServer : public QObject
{
public:
    struct Route
    {
        int status = 200;
        QByteArray location;  // for a redirect
        int headStatus = 0;   // HEAD's answer when it differs
        bool silent = false;  // never answers
        int delayMs = 0;
        QByteArray headers = {}; // more header lines, each ending in "\r\n"
        bool endlessBody = false; // GET's body goes on until the client leaves
        bool endlessHeader = false; // a header line that never ends, a byte at a time
        QByteArray body = {}; // GET's body; a line of text when empty
        QByteArray contentType = "text/plain";
    };

    LocalHttpServer()
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                serve(socket);
        });
    }

    ~LocalHttpServer() override
    {
        // The sockets go with the server, after the members they report to.
        for (QTcpSocket *socket : m_server.findChildren<QTcpSocket *>())
            socket->disconnect(this);
    }

    bool listen() { return m_server.listen(QHostAddress::AnyIPv4, 0); }
    quint16 port() const { return m_server.serverPort(); }
    QString url(const QString &path, const QString &host = QStringLiteral("127.0.0.1")) const
    {
        return QStringLiteral("http://%1:%2%3").arg(host).arg(port()).arg(path);
    }

    void route(const QByteArray &path, const Route &route) { m_routes[path] = route; }

    // "HEAD /path", in the order they came, and each one's whole head.
    QList<QByteArray> requests;
    QList<QByteArray> heads;
    // The bytes of endless bodies written to the sockets, all together.
    qint64 streamed = 0;
    // The most requests one host had open at once, and all of them together.
    int mostOnOneHost() const
    {
        int most = 0;
        for (const auto &[host, count] : m_mostByHost)
            most = std::max(most, count);
        return most;
    }
    int mostAtOnce() const { return m_mostAtOnce; }

private:
    void serve(QTcpSocket *socket)
    {
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            QByteArray &received = m_received[socket];
            received += socket->readAll();
            const qsizetype end = received.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const QList<QByteArray> lines = received.left(end).split('\n');
            received.clear();
            const QList<QByteArray> request = lines.first().trimmed().split(' ');
            if (request.size() < 2)
                return;
            QByteArray host;
            for (const QByteArray &line : lines) {
                if (line.toLower().startsWith("host:"))
                    host = line.mid(5).trimmed();
            }
            const QByteArray method = request.at(0);
            const QByteArray path = request.at(1).split('?').first();
            requests.append(method + ' ' + path);
            heads.append(lines.join('\n'));
            opened(host, +1);
            const Route route = m_routes.value(path, Route{404, {}, 0, false, 0});
            if (route.silent)
                return;
            QPointer<QTcpSocket> guarded(socket);
            QTimer::singleShot(route.delayMs, this, [this, guarded, route, method, host] {
                opened(host, -1);
                if (guarded)
                    answer(guarded, route, method);
            });
        });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { m_received.remove(socket); });
    }

    void opened(const QByteArray &host, int change)
    {
        m_open[host] += change;
        m_mostByHost[host] = std::max(m_mostByHost[host], m_open[host]);
        m_atOnce += change;
        m_mostAtOnce = std::max(m_mostAtOnce, m_atOnce);
    }

    void answer(QTcpSocket *socket, const Route &route, const QByteArray &method)
    {
        if (route.endlessHeader) {
            socket->write("HTTP/1.1 " + QByteArray::number(route.status) + " Status\r\nX-Slow: ");
            auto *trickle = new QTimer(socket);
            connect(trickle, &QTimer::timeout, socket, [socket] { socket->write("a"); });
            trickle->start(100);
            return;
        }
        if (route.endlessBody && method != "HEAD") {
            stream(socket, route);
            return;
        }
        const int status = method == "HEAD" && route.headStatus ? route.headStatus : route.status;
        const QByteArray body = method == "HEAD"         ? QByteArray()
                                : route.body.isEmpty() ? QByteArray("A page of this server.\n")
                                                       : route.body;
        QByteArray reply = "HTTP/1.1 " + QByteArray::number(status) + " Status\r\n";
        if (!route.location.isEmpty())
            reply += "Location: " + route.location + "\r\n";
        reply += route.headers;
        reply += "Content-Type: " + route.contentType + "\r\nContent-Length: " + QByteArray::number(body.size())
                 + "\r\nConnection: close\r\n\r\n";
        if (method != "HEAD")
            reply += body;
        socket->write(reply);
        socket->disconnectFromHost();
    }

    // The headers, then a body in chunks as fast as the client takes them.
    void stream(QTcpSocket *socket, const Route &route)
    {
        socket->write("HTTP/1.1 " + QByteArray::number(route.status) + " Status\r\n" + route.headers
                      + "Content-Type: text/plain\r\nConnection: close\r\n\r\n");
        const QByteArray chunk(256 * 1024, 'x');
        const auto more = [this, socket, chunk] {
            while (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < 2 * chunk.size()) {
                socket->write(chunk);
                streamed += chunk.size();
            }
        };
        connect(socket, &QTcpSocket::bytesWritten, this, more);
        more();
    }

    QTcpServer m_server;
    QHash<QByteArray, Route> m_routes;
    QHash<QTcpSocket *, QByteArray> m_received;
    std::map<QByteArray, int> m_open;
    std::map<QByteArray, int> m_mostByHost;
    int m_atOnce = 0;
    int m_mostAtOnce = 0;
};
