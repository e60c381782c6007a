// What the file, folder and volume-root window tests share: a session with
// the suite's info texts and layouts, host files under a private platform
// root, resource forks built in the test, an AppleDouble reader of our own
// (written from the published layout, not the platform's), and alerts
// answered with their texts kept.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "infowindows/InfoClasses.h"
#include "infowindows/ZFileInfo.h"
#include "platform/files/AppleDouble.h"
#include "platform/files/Files.h"
#include "platform/resources/ResourceForkFormat.h"
#include "platform/resources/TextResources.h"
#include "platform/toolbox/BigEndian.h"
#include "platform/ui/core/Dialogs.h"
#include "platform/ui/core/LWindow.h"
#include "platform/ui/core/tests/DialogsTestSupport.h"
#include "platform/ui/core/tests/support/UiTestSession.h"
#include "tests/fixtures/TestSupport.h"
#include "ui/ToolkitClasses.h"

namespace infofile {

inline std::string Text(const unsigned char* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

inline HFSUniStr255 Uni(const std::string& ascii) {
  HFSUniStr255 name{};
  name.length = UInt16(ascii.size());
  for (size_t i = 0; i < ascii.size(); ++i) name.unicode[i] = UniChar(UInt8(ascii[i]));
  return name;
}

// One resource of a fork built in a test.
struct Res {
  ResType type;
  ResID id;
  std::vector<UInt8> bytes;
};

inline std::vector<UInt8> BuildFork(const std::vector<Res>& resources) {
  std::vector<rsrcfork::TypeData> types;
  for (const Res& r : resources) {
    auto it = std::find_if(types.begin(), types.end(), [&](const rsrcfork::TypeData& t) { return t.type == r.type; });
    if (it == types.end()) {
      types.push_back({r.type, {}});
      it = types.end() - 1;
    }
    rsrcfork::ResourceData d;
    d.id = r.id;
    d.data = r.bytes.data();
    d.length = r.bytes.size();
    it->resources.push_back(d);
  }
  uint8_t reserved[rsrcfork::kReservedSize] = {};
  std::vector<UInt8> out;
  EXPECT_EQ(noErr, rsrcfork::Build(reserved, 0, types, &out));
  return out;
}

// A 'SIZE' resource: flags, preferred and minimum size.
inline std::vector<UInt8> SizeResource(UInt32 preferred, UInt32 minimum) {
  std::vector<UInt8> b(10, 0);
  b[0] = 0x58;
  PutBE32(&b[2], preferred);
  PutBE32(&b[6], minimum);
  return b;
}

// A 'vers' resource with its two strings.
inline std::vector<UInt8> VersResource(const std::string& shortText, const std::string& longText) {
  std::vector<UInt8> b = {1, 0x20, 0x80, 0, 0, 0};
  b.push_back(UInt8(shortText.size()));
  b.insert(b.end(), shortText.begin(), shortText.end());
  b.push_back(UInt8(longText.size()));
  b.insert(b.end(), longText.begin(), longText.end());
  return b;
}

// The 32 bytes of Finder information of a companion, read from the
// published AppleDouble layout: magic, version, 16 filler bytes, entry count
// and 12-byte entries (ID, offset, length). Empty when there is none.
inline std::vector<UInt8> CompanionFinderInfo(const std::string& path) {
  const size_t slash = path.rfind('/');
  std::ifstream in(path.substr(0, slash + 1) + "._" + path.substr(slash + 1), std::ios::binary);
  std::vector<UInt8> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (b.size() < 26 || GetBE32(&b[0]) != 0x00051607) return {};
  const size_t count = GetBE16(&b[24]);
  for (size_t i = 0; i < count && 26 + 12 * (i + 1) <= b.size(); ++i) {
    const UInt8* e = &b[26 + 12 * i];
    const UInt64 offset = GetBE32(e + 4), length = GetBE32(e + 8);
    if (GetBE32(e) == 9 && length >= 32 && offset + 32 <= b.size()) return {b.begin() + offset, b.begin() + offset + 32};
  }
  return {};
}

// The session, the classes and the alert answers the window tests need.
class InfoUi {
 public:
  InfoUi() {
    session.UseResources(testsupport::SharedResourceText("GetInfo.r") +
                         testsupport::SharedResourceText("FileInfoLayouts.r") +
                         testsupport::SharedResourceText("Formatting.r"));
    app = session.MakeApplication();
    RegisterToolkitClasses();
    RegisterInfoWindowClasses();
    SetDialogHeadlessAnswers(false);
    SetModalDialogShownHook([this](DialogRef d) {
      alertTexts.push_back(DialogText(d));
      dialogs_test::PostKeys("\r");
    });
  }
  ~InfoUi() {
    SetModalDialogShownHook(nullptr);
    SetDialogHeadlessAnswers(true);
    for (LWindow* w : windows) delete w;
    LCommander::SwitchTarget(nullptr);
  }
  InfoUi(const InfoUi&) = delete;
  InfoUi& operator=(const InfoUi&) = delete;

  template <class W>
  W* Open(ResIDT layout, const FSSpec& spec) {
    auto* w = dynamic_cast<W*>(LWindow::CreateWindow(layout, app));
    EXPECT_NE(nullptr, w);
    if (!w) return nullptr;
    windows.push_back(w);
    w->LoadItem(spec);
    return w;
  }

  uitest::Session session;
  LApplication* app = nullptr;
  std::vector<LWindow*> windows;
  std::vector<std::string> alertTexts;
};

inline std::string PaneText(LWindow* w, PaneIDT id) {
  LPane* p = w->FindPaneByID(id);
  if (!p) return "<missing>";
  Str255 s;
  p->GetDescriptor(s);
  return Text(s);
}

inline std::string InfoString(SInt16 index) {
  Str255 s;
  s[0] = 0;
  GetIndString(s, kInfoStringsID, index);
  return Text(s);
}

inline FSSpec SpecOfRef(const FSRef& ref) {
  FSSpec spec{};
  EXPECT_EQ(noErr, FSGetCatalogInfo(&ref, kFSCatInfoNone, nullptr, nullptr, &spec, nullptr));
  return spec;
}

inline void SetPaneString(LWindow* w, PaneIDT id, const std::string& text) {
  Str255 s;
  s[0] = UInt8(text.size());
  std::memcpy(s + 1, text.data(), text.size());
  w->FindPaneByID(id)->SetDescriptor(s);
}

// Saves through the Save command, as the menu does; true when the window
// is no longer changed.
inline bool SaveByCommand(ZGenericGetInfo* w) {
  w->SetChanged(true);
  w->ObeyCommand(cmd_InfoSave, nullptr);
  return !w->IsChanged();
}

class InfoFileFixture : public ::testing::Test {
 protected:
  template <class W>
  W* Open(ResIDT layout, const FSSpec& spec) {
    return ui.Open<W>(layout, spec);
  }

  FSSpec SpecOf(const std::string& path) {
    FSRef ref;
    Boolean isDir = false;
    EXPECT_EQ(noErr, FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, &isDir)) << path;
    return SpecOfRef(ref);
  }

  // A host file with Finder information and, when given, a resource fork.
  FSSpec MakeFile(const std::string& name, OSType type, OSType creator, UInt16 flags,
                  const std::vector<Res>& resources = {}) {
    const std::string path = dir / name;
    testsupport::WriteFile(path, std::string("data"));
    UInt8 finder[32] = {};
    PutBE32(finder, type);
    PutBE32(finder + 4, creator);
    PutBE16(finder + 8, flags);
    EXPECT_EQ(0, appledouble::WriteFinderInfo(path, finder));
    if (!resources.empty()) {
      EXPECT_EQ(0, appledouble::WriteWholeResourceFork(path, BuildFork(resources)));
    }
    return SpecOf(path);
  }

  testsupport::ScopedPlatformRoot root;
  testsupport::TempDir dir{"info-file"};
  InfoUi ui;
  std::vector<std::string>& alertTexts = ui.alertTexts;
};

}  // namespace infofile
