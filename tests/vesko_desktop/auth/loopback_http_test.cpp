/*
 * Tests the request-head parser, the loopback HTTP server and the lookup of a connection's owner
 * in the kernel's socket tables. The parser and table tests pass literal text to plain functions.
 * The server tests send raw bytes over real sockets to an EchoServer, whose handler counts
 * requests and records how a body read ended, and then compare the reply with those records. Waits
 * process events instead of blocking, so that the server can make progress meanwhile.
 */
#include "tests/support/sign_in_peers.h"
#include "vesko_desktop/auth/loopback_http.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vesko {
namespace {

using testing::processEventsUntil;
using testing::sendRaw;

TEST(RequestHeadTest, ReadsRequestLineHeadersAndLength) {
    // The path stays percent-encoded and the query loses its question mark. Headers are found by
    // lowercase name whatever case was sent, values come back trimmed, and an absent header gives
    // a null pointer.
    const auto head = parseRequestHead("POST /apple/x%3D/complete?a=1 HTTP/1.1\r\n"
                                       "Host: localhost:5000\r\n"
                                       "Content-Type:application/json \r\n"
                                       "CONTENT-LENGTH: 12\r\n"
                                       "\r\n");
    ASSERT_TRUE(head);
    EXPECT_EQ(head->method, "POST");
    EXPECT_EQ(head->path, "/apple/x%3D/complete");
    EXPECT_EQ(head->query, "a=1");
    ASSERT_NE(head->header("host"), nullptr);
    EXPECT_EQ(*head->header("host"), "localhost:5000");
    EXPECT_EQ(*head->header("content-type"), "application/json");
    EXPECT_EQ(head->contentLength, 12);
    EXPECT_EQ(head->header("origin"), nullptr);
}

TEST(RequestHeadTest, RefusesMalformedHeads) {
    // Two lengths, or a length next to chunked encoding, leave the end of the body ambiguous, so
    // the head is refused. The 20-digit length exceeds 64 bits, and the last case shows that
    // nothing may follow the blank line.
    const char* cases[] = {
        "",
        "\r\n\r\n",
        "GET / HTTP/1.1",                           // no line end
        "GET /\r\n\r\n",                            // no version
        "GET / HTTP/2.0\r\n\r\n",                   // unsupported version
        "GET http://example.com/ HTTP/1.1\r\n\r\n", // not a path
        "GET /a b HTTP/1.1\r\n\r\n",                // space in the target
        "G(T / HTTP/1.1\r\n\r\n",                   // method is not a token
        "GET / HTTP/1.1\r\nNoColon\r\n\r\n",
        "GET / HTTP/1.1\r\n: empty name\r\n\r\n",
        "GET / HTTP/1.1\r\nBad Name: x\r\n\r\n",
        "GET / HTTP/1.1\r\nA: b\r\n folded\r\n\r\n",
        "GET / HTTP/1.1\r\nA: b\x01\r\n\r\n", // control character
        "POST / HTTP/1.1\r\nContent-Length: -1\r\n\r\n",
        "POST / HTTP/1.1\r\nContent-Length: 1e3\r\n\r\n",
        "POST / HTTP/1.1\r\nContent-Length: 99999999999999999999\r\n\r\n",
        "POST / HTTP/1.1\r\nContent-Length: 5\r\nContent-Length: 6\r\n\r\n",
        "POST / HTTP/1.1\r\nContent-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n",
        "GET / HTTP/1.1\r\n\r\nextra",
    };
    for (const char* text : cases) {
        EXPECT_FALSE(parseRequestHead(QByteArrayView(text))) << text;
    }
}

TEST(RequestHeadTest, HeaderCountAndSizeAreBounded) {
    // The text is left without its final blank line so that each check can finish it: 64 headers
    // pass and a 65th is refused.
    QByteArray many = "GET / HTTP/1.1\r\n";
    for (int i = 0; i < 64; ++i) {
        many += "X-" + QByteArray::number(i) + ": v\r\n";
    }
    EXPECT_TRUE(parseRequestHead(many + "\r\n"));
    EXPECT_FALSE(parseRequestHead(many + "X-last: v\r\n\r\n"));
    // The whole head is 8,223 bytes with a single header, so here size alone causes the refusal.
    const QByteArray big = "GET / HTTP/1.1\r\nX: " + QByteArray(8200, 'a') + "\r\n\r\n";
    EXPECT_FALSE(parseRequestHead(big));
}

// A server whose handler echoes the body it read, or says how the read ended.
struct EchoServer {
    explicit EchoServer(LoopbackLimits limits = {},
                        std::chrono::milliseconds bodyLimit = std::chrono::seconds(2))
        : server(
              [this, bodyLimit](LoopbackExchange& exchange) -> QCoro::Task<> {
                  ++requests;
                  if (!exchange.head().contentLength) {
                      exchange.respond(HttpResponse{200, {}, exchange.head().path});
                      co_return;
                  }
                  // The coroutine is suspended here until the body is complete, the limit passes
                  // or the connection ends. In the last case no response is given, as no one is
                  // left to read it.
                  const auto read = co_await exchange.readBody(bodyLimit);
                  lastRead = read;
                  if (read == LoopbackExchange::BodyRead::complete) {
                      exchange.respond(HttpResponse{200, {}, exchange.body()});
                  } else if (read == LoopbackExchange::BodyRead::timedOut) {
                      exchange.respond(HttpResponse{408, {}, {}});
                  }
              },
              limits) {
        EXPECT_TRUE(server.listen());
    }
    LoopbackHttpServer server;
    int requests = 0;
    std::optional<LoopbackExchange::BodyRead> lastRead;
};

TEST(LoopbackHttpServerTest, AnswersOneRequestAndClosesTheConnection) {
    EchoServer echo;
    const auto reply = sendRaw(echo.server.port(), "POST /x HTTP/1.1\r\nContent-Length: 5\r\n\r\nhello");
    EXPECT_EQ(reply.status, 200);
    EXPECT_TRUE(reply.closed);
    EXPECT_TRUE(reply.bytes.endsWith("\r\n\r\nhello"));
    EXPECT_TRUE(reply.bytes.contains("Content-Length: 5\r\n"));
    EXPECT_TRUE(reply.bytes.contains("Connection: close\r\n"));
}

TEST(LoopbackHttpServerTest, RefusesBadOrOversizedHeadsWithoutCallingTheHandler) {
    EchoServer echo;
    EXPECT_EQ(sendRaw(echo.server.port(), "NONSENSE\r\n\r\n").status, 400);
    // This head has no blank line, so the server must refuse it on size while it is still
    // incomplete.
    EXPECT_EQ(sendRaw(echo.server.port(), "GET / HTTP/1.1\r\nX: " + QByteArray(9000, 'a')).status, 431);
    EXPECT_EQ(echo.requests, 0);
}

TEST(LoopbackHttpServerTest, SlowHeadAndSlowBodyRunOutOfTime) {
    LoopbackLimits limits;
    // One limit covers the head before the handler runs, the other the body read inside it. The
    // second request sends 3 of its 10 promised bytes, so the handler does run and gives the 408
    // itself.
    limits.headTimeout = std::chrono::milliseconds(150);
    EchoServer echo(limits, std::chrono::milliseconds(150));
    EXPECT_EQ(sendRaw(echo.server.port(), "GET / HTTP/1.1\r\nHost: x").status, 408);
    EXPECT_EQ(echo.requests, 0);
    EXPECT_EQ(sendRaw(echo.server.port(), "POST / HTTP/1.1\r\nContent-Length: 10\r\n\r\nabc").status, 408);
    EXPECT_EQ(echo.lastRead, LoopbackExchange::BodyRead::timedOut);
}

TEST(LoopbackHttpServerTest, HeadArrivingInPiecesIsStillRead) {
    EchoServer echo;
    QTcpSocket socket;
    QByteArray answer;
    QObject::connect(&socket, &QIODevice::readyRead, [&] { answer += socket.readAll(); });
    socket.connectToHost(QHostAddress(QHostAddress::LocalHost), echo.server.port());
    ASSERT_TRUE(processEventsUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; }));
    // The cuts fall inside the path, between CR and LF, and inside the closing blank line.
    for (const char* piece : {"GET /pie", "ces HTTP/1.1\r", "\n\r", "\n"}) {
        socket.write(piece);
        socket.flush();
        // The condition is never true, so this runs the event loop for 20 ms to let the server
        // read one piece before the next is sent.
        processEventsUntil([] { return false; }, 20);
    }
    ASSERT_TRUE(processEventsUntil([&] { return answer.endsWith("/pieces"); }));
}

TEST(LoopbackHttpServerTest, ExcessConnectionsAreDroppedAndCloseDropsTheRest) {
    LoopbackLimits limits;
    limits.maxConnections = 2;
    EchoServer echo(limits);
    std::vector<std::unique_ptr<QTcpSocket>> idle;
    for (int i = 0; i < 3; ++i) {
        idle.push_back(std::make_unique<QTcpSocket>());
        idle.back()->connectToHost(QHostAddress(QHostAddress::LocalHost), echo.server.port());
    }
    ASSERT_TRUE(processEventsUntil([&] { return echo.server.openConnections() == 2; }));
    ASSERT_TRUE(processEventsUntil([&] { return idle[2]->state() == QAbstractSocket::UnconnectedState; }));

    // A reader waiting for a body is released by the close, without an answer.
    idle[0]->abort();
    // Dropping one idle client frees a place; without it the reader would be the excess
    // connection.
    ASSERT_TRUE(processEventsUntil([&] { return echo.server.openConnections() == 1; }));
    QTcpSocket reader;
    reader.connectToHost(QHostAddress(QHostAddress::LocalHost), echo.server.port());
    reader.write("POST / HTTP/1.1\r\nContent-Length: 10\r\n\r\nabc");
    ASSERT_TRUE(processEventsUntil([&] { return echo.requests == 1; }));
    echo.server.close();
    // No events are processed after close(), so it must itself resume the waiting read before it
    // returns.
    EXPECT_EQ(echo.lastRead, LoopbackExchange::BodyRead::broken);
    EXPECT_EQ(echo.server.openConnections(), 0);
    ASSERT_TRUE(processEventsUntil([&] { return reader.state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_EQ(reader.readAll(), QByteArray());

    // The port is free again.
    QTcpServer again;
    EXPECT_TRUE(again.listen(QHostAddress(QHostAddress::LocalHost), echo.server.port()));
}

// Rows as the kernel writes them on a little-endian machine: a listener, the server's side and the
// client's side of one connection 127.0.0.1:40000 → 127.0.0.1:8080, and an IPv4-mapped IPv6 client.
constexpr char socketTable[] =
    "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
    "   0: 0100007F:1F90 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 11 1\n"
    "   1: 0100007F:1F90 0100007F:9C40 01 00000000:00000000 00:00000000 00000000  1000        0 12 1\n"
    "   2: 0100007F:9C40 0100007F:1F90 01 00000000:00000000 00:00000000 00000000 65534        0 13 1\n"
    "   3: broken row\n"
    "   4: 0100007G:9C41 0100007F:1F90 01 00000000:00000000 00:00000000 00000000     7        0 14 1\n";
constexpr char socketTable6[] =
    "  sl  local_address                         remote_address                        st tx_queue rx_queue "
    "tr tm->when retrnsmt   uid  timeout inode\n"
    "   0: 0000000000000000FFFF00000100007F:9C42 0000000000000000FFFF00000100007F:1F90 01 "
    "00000000:00000000 00:00000000 00000000   123        0 15 1\n";

TEST(SocketTableTest, FindsTheOwnerOfTheRowWithBothEnds) {
    const QHostAddress loopback(QStringLiteral("127.0.0.1"));
    // The first end is the row's local address, the second its remote one. Swapping them moves
    // from the client's row, owned by 65534, to the server's row, owned by 1000; the listener's
    // row has no remote end and must not match.
    EXPECT_EQ(socketOwnerInTable(socketTable, {loopback, 40000}, {loopback, 8080}), 65534u);
    EXPECT_EQ(socketOwnerInTable(socketTable, {loopback, 8080}, {loopback, 40000}), 1000u);
    EXPECT_EQ(socketOwnerInTable(socketTable, {loopback, 40001}, {loopback, 8080}), std::nullopt)
        << "a malformed address matches nothing";
    EXPECT_EQ(socketOwnerInTable(socketTable, {loopback, 40000}, {loopback, 8081}), std::nullopt);
    EXPECT_EQ(socketOwnerInTable(socketTable6, {loopback, 40002}, {loopback, 8080}), 123u);
    EXPECT_EQ(socketOwnerInTable("", {loopback, 40000}, {loopback, 8080}), std::nullopt);
}

// Connects to `port` from a child process, as `uid` when given, sends a request and reports whether
// any answer came back.
bool childGetsAnAnswer(quint16 port, std::optional<uid_t> uid) {
    // A separate process is needed because setuid changes the user of the whole process. The child
    // uses plain system calls and leaves through _exit, so the parent's exit handlers do not run
    // in it.
    const pid_t child = ::fork();
    if (child == 0) {
        // The group goes first, since a process that has given up root may no longer change it.
        if (uid && (::setgid(*uid) != 0 || ::setuid(*uid) != 0)) {
            ::_exit(3);
        }
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
            ::_exit(4);
        }
        const char request[] = "GET /auth_callback?error=forged HTTP/1.1\r\nHost: x\r\n\r\n";
        if (::write(fd, request, sizeof(request) - 1) < 0) {
            ::_exit(5);
        }
        char answer[16];
        ::_exit(::read(fd, answer, sizeof(answer)) > 0 ? 0 : 1);
    }
    // If the child has not ended within 5 seconds, -1 remains, which WIFEXITED rejects, so a
    // timeout counts as no answer.
    int status = -1;
    // The server lives in this process, so events must run while waiting; a blocking waitpid would
    // leave both sides waiting on each other.
    processEventsUntil([&] { return ::waitpid(child, &status, WNOHANG) == child; }, 5000);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(LoopbackHttpServerTest, OnlyTheUsersOwnProcessesAreServed) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "a connection from another user needs root to make";
    }
    EchoServer echo;
    // The first child keeps the test's user and shows that the server does answer, so silence
    // towards the second comes from its user id. The count staying at 1 shows that the refusal
    // happens before the handler.
    EXPECT_TRUE(childGetsAnAnswer(echo.server.port(), std::nullopt));
    EXPECT_EQ(echo.requests, 1);
    EXPECT_FALSE(childGetsAnAnswer(echo.server.port(), 65534)) << "nobody's connection is dropped";
    EXPECT_EQ(echo.requests, 1);
}

} // namespace
} // namespace vesko
