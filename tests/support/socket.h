// The few socket calls the raw test servers make, one implementation per
// platform (POSIX sockets, Winsock), so that a server that misbehaves on
// purpose is written once and runs beside the Windows test programs too.
#pragma once

#include <cstddef>
#include <cstdint>

namespace testsupport::sock {

// A socket; kNone when there is none.
using Socket = intptr_t;
constexpr Socket kNone = -1;

// A socket listening on 127.0.0.1 and a free port (set in `port`); kNone
// when the system refuses.
Socket ListenLoopback(int& port, int backlog);
// A connection accepted from a listening socket, kNone on failure.
Socket Accept(Socket listener);
// A connection to 127.0.0.1 on that port, kNone on failure.
Socket ConnectLoopback(int port);
// A connection to 127.0.0.1 on that port, started and not waited for: it
// completes when the listener's backlog has room. kNone on failure.
Socket StartConnectLoopback(int port);
// Waits up to `ms` for the socket to turn readable (data, a connection to
// accept, or the peer's end): 1 when it did, 0 on time-out, -1 on error.
int WaitReadable(Socket s, int ms);
// Reads what is there, up to `size` bytes: the count, 0 at the peer's end,
// -1 on error.
long Recv(Socket s, char* buf, size_t size);
// Writes up to `size` bytes (never raising a signal): the count, or -1.
long Send(Socket s, const char* data, size_t size);
// Ends the sending side; the peer reads the end after what was sent.
void ShutdownSend(Socket s);
// Ends both sides: a blocked Send or Recv on another thread returns.
void ShutdownBoth(Socket s);
// Makes the next Close reset the connection (linger zero).
void ResetOnClose(Socket s);
void Close(Socket s);

}  // namespace testsupport::sock
