#pragma once
// TCP client sockets for the one HTTP client of the program.
//
// Honours: IPv4 stream sockets in non-blocking mode, name lookup (first IPv4
// address), connect with its completion checked through SO_ERROR, readiness waits
// with a time-out, send and receive. Sending never raises SIGPIPE (MSG_NOSIGNAL).
// Leaves out: IPv6, blocking sockets, socket options beyond these.
// "No socket" is kNoSocket (-1).

#include <cstddef>
#include <cstdint>
#include <string>

namespace net {

using SocketHandle = int;
constexpr SocketHandle kNoSocket = -1;

// A non-blocking IPv4 TCP socket, or kNoSocket.
SocketHandle OpenTcpSocket();
void CloseSocket(SocketHandle socket);

// A dotted address is taken as it stands, a name is looked up (first IPv4 address).
// The address comes in network byte order. False when nothing usable was found.
bool ResolveIPv4(const std::string& host, uint32_t* address);

enum class ConnectStart { Connected, InProgress, Failed };
ConnectStart StartConnect(SocketHandle socket, uint32_t address, int port);
// After the socket became writable: whether the connection was made.
bool ConnectSucceeded(SocketHandle socket);

enum class WaitResult { Ready, TimedOut, Failed };
// Waits until the socket is readable (and/or writable) or the time runs out; an error
// or hang-up condition on the socket is Failed.
WaitResult WaitForSocket(SocketHandle socket, bool read, bool write, int timeoutMs);

// Bytes sent or received; 0 for a receive means the peer closed. kWouldBlock when
// the socket had no room or no data after all; kError on failure.
constexpr long kWouldBlock = -2;
constexpr long kError = -1;
long SendBytes(SocketHandle socket, const char* data, size_t length);
long ReceiveBytes(SocketHandle socket, char* data, size_t length);

}  // namespace net
