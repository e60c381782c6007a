// The preview image: a description file ("image.qelplugin") naming the raw
// device of the scanned partition, the local socket of this process's sector
// server and the sectors the virtual rebuild store replaces, so that the
// disk-image framework can mount the rebuild without anything being written
// to the disk. The server answers each request (one sector, or a run of up
// to kSectorRunMaxSectors: PreviewImageFormat.h) with the run's bytes of the
// store in one reply (zeros for a sector the store does not map).
//
// Folder, file and socket are system paths under the platform root; the
// folder is made private (0700) and atomically, and holds the socket, so no
// other user can put a server of theirs in its place.
//
// The server thread serves every connection until StopServer (every process
// that reads the preview opens its own plug-in instance and keeps its
// connection while the disk is open), one request at a time per connection,
// up to 32 connections at once: one past them is closed at once.
// It reads only the store it was given when the image was made, never the
// application's objects. StopServer wakes and joins it, so the store may be
// deleted once StopServer has returned.
#pragma once

#include <pthread.h>

#include <atomic>
#include <string>

#include "formats/PreviewImageFormat.h"
#include "platform/toolbox/ToolboxTypes.h"

class JMVirtualRebuild;

class JMDiskImage {
 public:
  JMDiskImage();
  // Stops the server. The folder, the image file and the socket stay.
  ~JMDiskImage();
  JMDiskImage(const JMDiskImage&) = delete;
  JMDiskImage& operator=(const JMDiskImage&) = delete;

  // Makes the folder and the 76-byte image file and starts the server over
  // the controller's current store. fnfErr when the folder or file cannot be
  // made, bdNamErr when the device path or the socket path would not fit in
  // their fields (or the socket address), eofErr on a short write, else the
  // server's start result. paramErr while the object already serves.
  OSErr Create(const char* rawDeviceName, UInt32 blockSize);
  // The same over a store of the caller's (which must outlive StopServer).
  OSErr Create(const char* rawDeviceName, UInt32 blockSize, JMVirtualRebuild* store);
  // Appends one extent and rewrites the header. The error of the reopen or
  // of a short write is returned (eofErr); the count in memory then stays.
  OSErr AddExtent(UInt64 firstSector, UInt64 sectorCount);
  // Binds and listens on the socket inside the folder and starts the thread;
  // a failing socket, bind, listen or thread creation is returned.
  OSErr StartServer();
  // Wakes the thread, joins it and closes every socket. 0 when no server runs.
  OSErr StopServer();

  // Bytes of the device, 0 when it cannot be opened (also through the
  // privileged helper).
  static UInt64 GetDeviceSize(const char* devicePath, UInt32 blockSize);
  // Makes a new private folder (0700) under /var/tmp, or /private/tmp when
  // the controller asks for it, and puts its system path into the buffer
  // (at least 256 bytes). fnfErr when it cannot be made.
  static OSErr MakeTempName(char* buffer, bool privateTmp);

  // Shows the overlay, attaches the image read-only through the disk-image
  // tool (PreviewDiskTool.h) and waits up to 3600 ticks, taking event
  // steps, for the controller to report a volume of the disk that attach
  // made (others are let go). The image counts as mounted after the wait
  // even without a volume. 0, or the attach's failure (overlay hidden).
  OSErr Mount();
  // Force-ejects the disk the attach made (only it), waiting 60 ticks after
  // each of the first five failed requests and asking with dialog 2015
  // after each later one (Cancel gives up), then waits up to 900 ticks for
  // its volumes to leave the mount list. 0 when the preview is gone (the
  // overlay hidden) or was not mounted; -60 when it stays, and the image
  // then stays mounted.
  OSErr Unmount();
  // Set while Unmount runs (the program's volume handling reads it).
  static bool IsEjecting();

  bool IsMounted() const { return fMounted; }
  SInt16 GetVRefNum() const { return fVRefNum; }
  // N of the diskN the attach made (0 when not mounted).
  int GetDiskNumber() const { return fDiskNumber; }

  const PreviewImageHeader& GetHeader() const { return fHeader; }
  // System paths ("" before Create).
  const char* GetFolderPath() const { return fFolderPath; }
  std::string GetImagePath() const;
  std::string GetSocketPath() const;
  bool IsServing() const { return fThreadRunning; }
  // Requests the server has answered, each with one reply (the round trips).
  UInt64 RequestsAnswered() const { return fRequestsAnswered.load(std::memory_order_relaxed); }

 private:
  static void* ServerThread(void* self);
  // The poll loop over the wake pipe, the listening socket and the
  // connections; returns when the wake pipe is written.
  void ServeRequests();
  OSErr WriteHeader(int fd);

  PreviewImageHeader fHeader;
  char fFolderPath[256];
  JMVirtualRebuild* fStore;
  int fListenFD;
  int fWakeRead;
  int fWakeWrite;
  pthread_t fThread;
  bool fThreadRunning;
  std::atomic<UInt64> fRequestsAnswered{0};
  bool fMounted = false;
  SInt16 fVRefNum = 0;
  int fDiskNumber = 0;
};
