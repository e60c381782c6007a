// Apple events between the suite's programs, over an AF_UNIX stream socket
// per program (AESocketFolder.h for where, AEWire.h for what travels).
//
// Receiving: each connection's peer is checked (SO_PEERCRED): this user or
// root only; anyone else gets a refusal (errAEPrivilegeError) and the
// connection is closed, and the program goes on. An event that arrives is
// queued and announced as a high-level event; AEProcessAppleEvent takes it
// and its reply goes back on its connection (a suspended event keeps the
// connection until it is resumed; AEResetTimer sends a keep-alive). An
// event sent without waiting is acknowledged by a keep-alive once queued.
// Damaged frames, a second event on one connection, a reply nobody waits
// for: a refusal (errAENotAEDesc) and the connection closed. Reads and
// writes never block: each connection keeps its own buffers.
//
// Sending (AESend to another program): the target is found by its serial
// number ('psn '), process number ('kpid') or signature ('sign', through
// the process registry); procNotFound when it does not run or does not
// listen; errAEPrivilegeError when its folder or its peer check stops the
// sender; errAETimeout when the time-out passes with no reply and no
// keep-alive; errAEWaitCanceled when the idle function asks to stop.
#pragma once

#include <poll.h>
#include <sys/types.h>

#include <string>
#include <vector>

#include "platform/events/AppleEvents.h"

// Sets the transport (AESetTransport) and starts listening on this
// program's socket. Without a usable folder the program runs without
// receiving events and says so once in the log; sending still works.
// noErr when listening.
OSErr AEStartSocketTransport();
// Sets the transport for sending only: a program that receives nothing
// (the command-line sender) makes no socket.
void AEUseSocketTransport();
// Closes the socket and its connections, removes the socket file and the
// transport; events not yet taken are dropped.
void AEStopSocketTransport();
bool AEIsReceivingEvents();
std::string AEListeningSocketPath();

// The socket and its connections are sources of the main event loop
// (EventLoop.h). AEServeSocket serves them without the loop, polling for at
// most timeoutMs (0: what is ready now): an idle function of a sender in
// the same process uses it.
std::vector<pollfd> AESocketDescriptors();
void AEServeDescriptor(int fd, short revents);
void AEServeSocket(int timeoutMs);

// Events that arrived and were not yet taken by AEProcessAppleEvent. Each
// was posted as a high-level event (EventQueue.h) whose body names it; a
// call without a record takes the oldest.
size_t AEQueuedIncomingEvents();

// A program's first high-level event, queued as if it had arrived: the
// event of its launch parameters, else 'odoc' with aliases of the paths it
// was started with, else 'oapp'. Damaged launch parameters are logged and
// give 'oapp'. `paths` are the arguments naming files (argv after the
// program's options).
OSErr AEQueueFirstHighLevelEvent(std::vector<std::string> paths);

// The event launch parameters carry: a high-level event record naming the
// flattened event that follows it. errAENotAEDesc for anything else.
struct LaunchParameters;
OSErr AEReadLaunchParameters(const LaunchParameters& parameters, AppleEvent* event);

// Sends over the socket of a process number, whoever it is (the tests
// serve both ends in one process). As AESend otherwise.
OSErr AESendToProcessID(pid_t pid, const AppleEvent* event, AppleEvent* reply, AESendMode sendMode,
                        SInt32 timeOutInTicks, AEIdleUPP idleProc, AEFilterUPP filterProc);

// What stopped this process's last failed send over a socket, in words
// (the refusal's text, or why the socket could not be reached); empty after
// a send that worked.
std::string AELastSendProblem();

// Where the transport's messages go: syslog unless a test sets a sink
// (null restores syslog).
typedef void (*AETransportLogSink)(const std::string& line);
void AESetTransportLogSink(AETransportLogSink sink);
