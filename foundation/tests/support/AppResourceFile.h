// Test support: an application resource file with 'vers' resources, made
// the application's file (LMSetCurApRefNum) for its life.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/resources/ResourceManager.h"
#include "platform/toolbox/BigEndian.h"
#include "platform/toolbox/MemoryManager.h"

namespace testsupport {

class AppResourceFile {
 public:
  // The checks are EXPECT because a fatal ASSERT cannot be used in a constructor; a failed open
  // therefore does not stop the lines below.
  explicit AppResourceFile(const std::string& path) {
    EXPECT_EQ(CreateResFileAtPath(path.c_str(), kResFileDataFork, 'Hvk?', 'APPL'), noErr);
    fRef = OpenResFileAtPath(path.c_str(), kResFileDataFork, fsRdWrPerm);
    EXPECT_GT(fRef, 0);
    fSavedApp = LMGetCurApRefNum();
    LMSetCurApRefNum(fRef);
  }
  ~AppResourceFile() {
    // The earlier application file goes back before the close, so the global never names a closed
    // file.
    LMSetCurApRefNum(fSavedApp);
    CloseResFile(fRef);
  }
  // A 'vers' resource: numeric version, country 0, short and long strings;
  // `size` cuts it.
  void AddVers(ResID id, UInt32 numeric, const std::string& shortText, long size = -1) {
    // The number fills bytes 0 to 3 in big-endian order, and bytes 4 and 5 stay zero as the
    // country code. A short text of "1.0" gives 6 + 1 + 3 + 1 = 11 bytes, the last being an empty
    // long string.
    std::vector<UInt8> bytes(6);
    PutBE32(bytes.data(), numeric);
    bytes.push_back(UInt8(shortText.size()));
    bytes.insert(bytes.end(), shortText.begin(), shortText.end());
    bytes.push_back(0);
    if (size >= 0) bytes.resize(size_t(size));
    Handle h = NewHandle(Size(bytes.size()));
    if (!bytes.empty()) std::memcpy(*h, bytes.data(), bytes.size());
    // AddResource writes to the current file, so fRef is selected for the call and the caller's
    // choice restored afterwards.
    SInt16 saved = CurResFile();
    UseResFile(fRef);
    AddResource(h, 'vers', id, reinterpret_cast<ConstStr255Param>(""));
    EXPECT_EQ(ResError(), noErr);
    UseResFile(saved);
  }
  void RemoveVers(ResID id) {
    SInt16 saved = CurResFile();
    UseResFile(fRef);
    Handle h = Get1Resource('vers', id);
    if (h) {
      // Removal detaches the handle from the file without freeing it, so it must be disposed of
      // here, and in this order.
      RemoveResource(h);
      DisposeHandle(h);
    }
    UseResFile(saved);
  }
  SInt16 ref() const { return fRef; }

 private:
  SInt16 fRef = -1;
  SInt16 fSavedApp = -1;
};

}  // namespace testsupport
