// The pass rule over a recording store: what each pass writes, with and
// without the program's preferences; patterns that restart at every write;
// one flush a pass, after its last write; 'Ptrn' items from a real
// preferences file and from the program's resources behind it. Also the
// program's error texts and their alert.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "formats/HFSFormat.h"
#include "formats/HFSSignatures.h"
#include "volumes/hfs/ZIOWiper.h"
#include "wipe/engine/WipeDevice.h"
#include "wipe/engine/WipeFile.h"
#include "wipe/engine/WipeFreeSpace.h"
#include "wipe/engine/WipePatterns.h"
#include "wipe/engine/WipeVolume.h"
#include "wipe/engine/YBSecureWiper.h"
#include "wipe/model/tests/WipeTestSupport.h"
#include "wipe/model/WipeAlerts.h"

namespace {

using wipetest::RecordingStore;

// What pass `pass` (0-2 secure; -1 one zero pass) must write at byte `i`
// of a write, given the patterns.
UInt8 Expected(int pass, size_t i, const std::vector<UInt8>& first, const std::vector<UInt8>& user) {
  switch (pass) {
    case -1: return 0;
    case 0: return first[i % first.size()];
    case 1: return UInt8(~first[i % first.size()]);
    default: return user[i % user.size()];
  }
}

struct PassCase {
  const char* what;
  bool secure;
  std::vector<UInt8> first;  // 'Ptrn' 1 in the preferences file (empty: none)
  std::vector<UInt8> user;   // 'Ptrn' 0 (empty: none)
  bool withPrefs;
  UInt32 buffer;             // largest request of the store
  size_t length;
};

class WipePassPatterns : public ::testing::Test {
 protected:
  testsupport::ScopedPlatformRoot root;
};

TEST_F(WipePassPatterns, EachPassWritesItsPatternRestartingAtEveryWriteAndFlushesBetween) {
  const PassCase cases[] = {
      {"one pass of zeros", false, {}, {}, false, 4096, 10000},
      {"secure without preferences", true, {}, {}, false, 4096, 10000},
      {"secure, preferences without patterns", true, {}, {}, true, 4096, 9000},
      {"3-byte first pass over 4096", true, {0x11, 0x22, 0x33}, {0xA5}, true, 4096, 3 * 4096 + 700},
      {"7-byte user pattern, 5-byte first", true, {1, 2, 3, 4, 5}, {9, 8, 7, 6, 5, 4, 3}, true, 2048, 5000},
      {"pattern longer than a write", true, std::vector<UInt8>(600, 0x5C), {0x10, 0x20}, true, 512, 2000},
      {"zeros even with patterns", false, {0x11}, {0x22}, true, 1024, 3000},
  };
  for (const PassCase& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::ScopedPlatformRoot fresh;
    wipetest::CompiledResources program(wipetest::WipeResourceSource(), true);
    std::unique_ptr<YBAppState> state;
    if (c.withPrefs) {
      state.reset(new YBAppState(new YBPrefs));
      ASSERT_EQ(state->GetPrefs()->Open(), resNotFound);  // a new file has no 'PREF' yet
      if (!c.first.empty()) {
        ASSERT_EQ(state->GetPrefs()->WriteData(kWipePatternType, kFirstPassPatternID, c.first.data(),
                                               Size(c.first.size())),
                  noErr);
      }
      if (!c.user.empty()) {
        ASSERT_EQ(state->GetPrefs()->SetUserPattern(c.user.data(), UInt32(c.user.size())), noErr);
      }
    }
    const std::vector<UInt8> first = c.first.empty() ? std::vector<UInt8>{0xB3} : c.first;
    const std::vector<UInt8> user = c.user.empty() ? std::vector<UInt8>{0xA5} : c.user;

    ZIORef held(RecordingStore::Filled(c.length, 7), false);
    RecordingStore* store = static_cast<RecordingStore*>(held.Get());  // made as one just above
    store->blockSize = 512;
    store->maxTransfer = c.buffer;
    teststores::TestProgress progress;
    std::unique_ptr<ZIOWiper> wiper(c.secure ? static_cast<ZIOWiper*>(new YBSecureWiper) : new ZIOWiper);
    ASSERT_EQ(wiper->Init(store, &progress, 512, 0xFFFFFFFFu), noErr);
    ASSERT_EQ(wiper->WipeAll(), noErr);

    const int passes = c.secure ? 3 : 1;
    const size_t perPass = (c.length + c.buffer - 1) / c.buffer;
    ASSERT_EQ(store->writes.size(), perPass * passes);
    for (size_t w = 0; w < store->writes.size(); w++) {
      const RecordingStore::Write& write = store->writes[w];
      const int pass = c.secure ? int(w / perPass) : -1;
      EXPECT_EQ(write.at, (w % perPass) * c.buffer) << "write " << w;
      // One flush a pass, after its last write.
      EXPECT_EQ(write.flushedBefore, w % perPass == 0) << "write " << w;
      for (size_t i = 0; i < write.bytes.size(); i++) {
        if (write.bytes[i] != Expected(pass, i, first, user)) {
          ADD_FAILURE() << "write " << w << " (pass " << pass << ") byte " << i << " is " << int(write.bytes[i]);
          break;
        }
      }
    }
    EXPECT_TRUE(store->flushed) << "the last write was not flushed";
    std::vector<UInt8> last = store->Bytes();
    for (size_t i = 0; i < last.size(); i++)
      ASSERT_EQ(last[i], Expected(c.secure ? 2 : -1, i % c.buffer, first, user)) << "byte " << i;
    EXPECT_EQ(progress.value, UInt32(c.length * passes / 512)) << "progress in 512-byte units";
  }
}

// 'Ptrn' 1 is looked for in the preferences file, then in the program's
// own resources behind it; the user pattern falls back to 0xA5 and lives in
// memory while the file cannot be written.
TEST_F(WipePassPatterns, PatternsComeFromThePreferencesFileThenTheProgramsResources) {
  wipetest::CompiledResources program(wipetest::WipeResourceSource("data 'Ptrn' 1 { hex \"C0FFEE\" }\n"), true);
  YBAppState state(new YBPrefs);
  YBPrefs* prefs = state.GetPrefs();
  ASSERT_EQ(prefs->Open(), resNotFound);
  std::vector<UInt8> buffer(8);
  FillFirstPassPattern(buffer.data(), 8, 8, kDefaultFirstPassByte);
  EXPECT_EQ(buffer, (std::vector<UInt8>{0xC0, 0xFF, 0xEE, 0xC0, 0xFF, 0xEE, 0xC0, 0xFF})) << "from the program";

  const UInt8 own[] = {0x0F, 0x1E};
  ASSERT_EQ(prefs->WriteData(kWipePatternType, kFirstPassPatternID, own, 2), noErr);
  FillFirstPassPattern(buffer.data(), 8, 8, kDefaultFirstPassByte);
  EXPECT_EQ(buffer, (std::vector<UInt8>{0x0F, 0x1E, 0x0F, 0x1E, 0x0F, 0x1E, 0x0F, 0x1E})) << "from the file";
  // Read with a limit: only as much of it as the limit allows.
  FillFirstPassPattern(buffer.data(), 8, 1, kDefaultFirstPassByte);
  EXPECT_EQ(buffer, std::vector<UInt8>(8, 0x0F));

  FillUserPattern(buffer.data(), 8);
  EXPECT_EQ(buffer, std::vector<UInt8>(8, 0xA5)) << "no user pattern yet";
  const UInt8 user[] = {1, 2, 3};
  ASSERT_EQ(prefs->SetUserPattern(user, 3), noErr);
  FillUserPattern(buffer.data(), 8);
  EXPECT_EQ(buffer, (std::vector<UInt8>{1, 2, 3, 1, 2, 3, 1, 2}));
  EXPECT_EQ(prefs->SetUserPattern(user, 0), paramErr);
  std::vector<UInt8> tooLong(kMaxUserPatternLength + 1, 1);
  EXPECT_EQ(prefs->SetUserPattern(tooLong.data(), UInt32(tooLong.size())), paramErr);

  // The secure default is byte 2 of 'PREF'; bytes 0-1 are saved as 0 and
  // byte 3 keeps what was read.
  const UInt8 stored[] = {7, 7, 0, 9};
  ASSERT_EQ(prefs->WriteData(kWipePrefsType, kWipePrefsID, stored, 4), noErr);
  ASSERT_EQ(prefs->Load(), noErr);
  EXPECT_FALSE(state.SecureDefault());
  state.SetSecureDefault(true);
  EXPECT_TRUE(state.SecureDefault());
  UInt8 saved[4] = {};
  ASSERT_TRUE(prefs->ReadData(kWipePrefsType, kWipePrefsID, saved, 4));
  EXPECT_EQ(std::vector<UInt8>(saved, saved + 4), (std::vector<UInt8>{0, 0, 1, 9}));
}

// A preferences file that cannot be written (here: its folder cannot be
// made) keeps a new user pattern in memory for the rest of the run.
TEST_F(WipePassPatterns, WithoutAWritablePreferencesFileTheUserPatternLivesInMemory) {
  wipetest::CompiledResources program(wipetest::WipeResourceSource(), true);
  std::string folder;
  {
    YBPrefs first;
    ASSERT_EQ(first.Open(), resNotFound);
    FSSpec spec{};
    first.GetFileSpec(&spec);
    FSRef ref;
    ASSERT_EQ(FSpMakeFSRef(&spec, &ref), noErr);
    UInt8 path[1024];
    ASSERT_EQ(FSRefMakePath(&ref, path, sizeof path), noErr);
    const std::string file(reinterpret_cast<char*>(path));
    folder = file.substr(0, file.rfind('/'));
  }
  ASSERT_EQ(testsupport::Run({"rm", "-rf", folder}).exitCode, 0);
  testsupport::WriteFile(folder, std::string("in the folder's place"));
  YBPrefs prefs;
  prefs.Open();
  ASSERT_NE(prefs.GetState(), ZPreferences::kReadWrite);
  UInt8 buffer[kMaxUserPatternLength];
  UInt32 length = 0;
  prefs.GetUserPattern(buffer, &length);
  EXPECT_EQ(std::vector<UInt8>(buffer, buffer + length), std::vector<UInt8>{0xA5});
  const UInt8 changed[] = {0x99, 0x98};
  EXPECT_EQ(prefs.SetUserPattern(changed, 2), noErr);
  prefs.GetUserPattern(buffer, &length);
  EXPECT_EQ(std::vector<UInt8>(buffer, buffer + length), (std::vector<UInt8>{0x99, 0x98}));
}

TEST_F(WipePassPatterns, ErrorTextsComeFromTheProgramsListsAndTheAlertShowsThem) {
  wipetest::CompiledResources program(wipetest::WipeResourceSource(), true);
  struct Case {
    OSErr code;
    const char* text;
  } cases[] = {
      {kWipeErrInUse, "the volume or device is in use; quit the programs that use it and try again"},
      {kWipeErrItemsLocked, "some items are locked and were left in place"},
      {23035, "a reserved field holds a value"},
      {21012, ""},
      {-43, ""},
  };
  for (const Case& c : cases) {
    Str255 text;
    GetWipeErrorText(c.code, text);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), c.text) << c.code;
  }
  wipetest::AlertCounter alerts;
  ShowWipeError(kWipeErrInUse);
  ShowWipeError(userCanceledErr);
  ShowWipeError(noErr);
  ASSERT_EQ(alerts.texts.size(), 1u);
  EXPECT_NE(alerts.texts[0].find("The wipe could not be completed: the volume or device is in use"), std::string::npos)
      << alerts.texts[0];
}

}  // namespace
