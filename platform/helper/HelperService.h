// What the helper tool does for one client: each request checked against
// the tool's own policy (who asks, what, which path), then carried out.
// The client is the real user of the tool; administrators are members of
// the policy's admin group (AdminPolicy.h).
//
// Statuses are Darwin errno values. Deferred requests are kept under
// unique non-zero tokens and run in reverse order of registration when the
// client goes away.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/disks/DiskTable.h"
#include "platform/helper/HelperWire.h"

struct HelperReply {
  int32_t status = 0;
  int32_t value = 0;
  int fd = -1;  // a descriptor to pass (request 17), owned by the reply
};

class HelperService {
 public:
  HelperService(uid_t caller, gid_t callerGroup);
  ~HelperService();

  HelperReply Handle(const HelperWireRequest& request);
  // Runs the deferred requests left, newest first.
  void RunDeferredAtExit();

 private:
  struct FileState {
    uid_t uid = 0;
    gid_t gid = 0;
    mode_t mode = 0;
    int64_t mtime = 0;
    uint32_t flags = 0;  // Darwin numbering
    bool haveFlags = false;
  };
  struct Deferred {
    uint32_t token = 0;
    HelperWireRequest request;
    uint64_t dev = 0, ino = 0;  // the file a restore was registered for
  };

  bool IsAdmin() const;
  // Root, administrators, and the user who attached the disk (for that disk).
  bool MayUseDisk(const DiskRecord& disk) const;
  // The shared disk table as the tool may trust it; EPERM when a user other
  // than root could have written it.
  int ReadTable(DiskTableData* table) const;
  int CheckAndRun(const HelperWireRequest& r, bool deferredRun, HelperReply* reply);
  int Register(const HelperWireRequest& r, HelperReply* reply);

  int DiskRequest(const HelperWireRequest& r, bool check, bool run);
  int SetOwnerAndMode(const HelperWireRequest& r, bool check, bool run, const Deferred* registered);
  int SetModificationDate(const HelperWireRequest& r, bool check, bool run, const Deferred* registered);
  int SetFileFlags(const HelperWireRequest& r, bool check, bool run, const Deferred* registered);
  int SetFinderFlags(const HelperWireRequest& r);
  int OpenNode(const HelperWireRequest& r, HelperReply* reply);
  int AttachImage(const HelperWireRequest& r, HelperReply* reply);
  // A plug-in's description file (by its extension or its signature).
  static bool IsPlugInDescription(const std::string& path, int fd);
  // Attaches a description as a plug-in disk and mounts its volumes; EPERM
  // for a description the caller may not have root read for him.
  int AttachDescription(const std::string& path, int fd, const struct stat& st, int* number);

  // The state a file had before this client first changed it through us.
  void RecordOriginal(uint64_t dev, uint64_t ino, const FileState& state);
  const FileState* Original(uint64_t dev, uint64_t ino) const;
  uint32_t NewToken();

  uid_t fCaller;
  gid_t fCallerGroup;
  std::vector<Deferred> fDeferred;
  std::map<std::pair<uint64_t, uint64_t>, FileState> fOriginals;
};
