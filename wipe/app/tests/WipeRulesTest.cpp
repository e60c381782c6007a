// The wipe windows' rules without windows: the volume chooser's buttons,
// the new-name field, the pattern editor's hexadecimal text, the names the
// item chooser hides and names shown as text only.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text/CFString.h"
#include "wipe/app/YBChooseAndConfirm.h"
#include "wipe/app/YBDeviceWindow.h"
#include "wipe/app/YBPatternDlog.h"
#include "wipe/app/YBSelectVolume.h"

namespace {

// All calls of P share this one buffer, so a result holds only until the next call and one
// expression can use just one. The string may have at most 255 bytes, the most that the length
// byte can count and the buffer can hold.
Str255 gName;
ConstStr255Param P(const std::string& s) {
  gName[0] = UInt8(s.size());
  std::copy(s.begin(), s.end(), gName + 1);
  return gName;
}

}  // namespace

TEST(WipeRules, ChooserButtonsFollowTheSelectedVolume) {
  struct Case {
    const char* what;
    // The facts stand in the order startup, program's, locked, ejectable. Either of the first two
    // turns both buttons off, a lock takes away only OK, and Eject also needs the last one.
    YBVolumeFacts facts;
    bool ok, eject;
  } cases[] = {
      {"a plain ejectable volume", {false, false, false, true}, true, true},
      {"a fixed volume", {false, false, false, false}, true, false},
      {"locked (attached read-only)", {false, false, true, true}, false, true},
      {"the startup volume", {true, false, false, true}, false, false},
      {"the program's volume", {false, true, false, true}, false, false},
      {"locked and the program's", {false, true, true, true}, false, false},
  };
  for (const Case& c : cases) {
    const YBChooserButtons b = ChooserButtonsFor(&c.facts);
    EXPECT_EQ(b.ok, c.ok) << c.what;
    EXPECT_EQ(b.eject, c.eject) << c.what;
  }
  // Null stands for no selected volume.
  const YBChooserButtons none = ChooserButtonsFor(nullptr);
  EXPECT_FALSE(none.ok);
  EXPECT_FALSE(none.eject);
}

TEST(WipeRules, NewNameIsCutAtACharacterBoundaryAndCheckedAgainstTheFormat) {
  // 70 ASCII characters: 62 bytes.
  EXPECT_EQ(NewNameToUTF8(std::string(70, 'n')), std::string(62, 'n'));
  // Mac OS Roman 0x8E (e acute) is two bytes of UTF-8: 61 of them would be
  // 122 bytes; 31 whole ones fit, never half of one.
  const std::string cut = NewNameToUTF8(std::string(61, '\x8E'));
  EXPECT_EQ(cut.size(), 62u);
  EXPECT_EQ(cut.substr(0, 2), "\xC3\xA9");
  // The odd leading byte shifts the pairs: 1 + 30 * 2 = 61, and another character would make 63,
  // so the last byte of the 62 stays unused.
  const std::string odd = NewNameToUTF8("a" + std::string(40, '\x8E'));
  EXPECT_EQ(odd.size(), 61u);  // 'a' and 30 whole characters
  CFStringRef check = CFStringCreateWithUTF8(odd);
  EXPECT_NE(check, nullptr) << "the cut left a broken character";
  // EXPECT goes on after a failure, and CFRelease must not be given null.
  if (check) CFRelease(check);

  // The field leaves ':' out, typed or pasted.
  EXPECT_EQ(FilterNewName("Back:up\x01 2"), "Backup 2");

  // An empty answer means the name is accepted. The flag picks the format: false is HFS with its
  // 27 bytes, true the one that takes 62.
  EXPECT_EQ(NewNameProblem("", false), "");  // the default name
  EXPECT_EQ(NewNameProblem(std::string(27, 'h'), false), "");
  EXPECT_NE(NewNameProblem(std::string(28, 'h'), false), "");  // HFS holds 27 Mac OS Roman bytes
  EXPECT_EQ(NewNameProblem(std::string(62, 'p'), true), "");
  EXPECT_NE(NewNameProblem("a:b", true), "");
  EXPECT_NE(NewNameProblem("a:b", false), "");
  // The euro sign has a Mac OS Roman byte, so it is the emoji that gets this name refused.
  EXPECT_NE(NewNameProblem("\xE2\x82\xAC\xF0\x9F\x98\x80", false), "");  // no Mac OS Roman for the emoji
  EXPECT_EQ(NewNameProblem("\xE2\x82\xAC\xF0\x9F\x98\x80", true), "");
}

TEST(WipeRules, HexadecimalPatternText) {
  // Two bytes make a group of four digits, with a space only between groups and none at the end.
  EXPECT_EQ(PatternToHex({0x01, 0x02, 0x03}), "0102 03");
  EXPECT_EQ(PatternToHex({0x01, 0x02, 0x03, 0x04}), "0102 0304");
  EXPECT_EQ(PatternToHex({0x41, 0x42}), "4142");
  EXPECT_EQ(PatternToHex({}), "");
  struct Case {
    const char* hex;
    // Spaces split the text into runs, and each run is paired from its right end: "ABC" gives 0A
    // BC, and "12   3" gives 12 03, not 12 30.
    std::vector<UInt8> bytes;
  } cases[] = {
      {"0102 03", {0x01, 0x02, 0x03}},
      {"ABC", {0x0A, 0xBC}},            // an odd run's first digit alone
      {"abc de", {0x0A, 0xBC, 0xDE}},
      {"  12   3  ", {0x12, 0x03}},
      {"zz 1g", {0x00, 0x10}},          // no digit counts as 0
      {"", {}},
      {"F", {0x0F}},
  };
  for (const Case& c : cases) EXPECT_EQ(HexToPattern(c.hex), c.bytes) << c.hex;
  // Whatever it holds, never past 512 bytes.
  EXPECT_EQ(HexToPattern(std::string(1280, 'F')).size(), 512u);
  // Each lone digit is a run and makes a whole byte, so these 700 digits would give 700 bytes. The
  // limit has to count bytes, not digits.
  std::string runs;
  for (int i = 0; i < 700; ++i) runs += "1 ";
  EXPECT_EQ(HexToPattern(runs).size(), 512u);
  // Round trip of every byte value.
  std::vector<UInt8> all;
  for (int i = 0; i < 256; ++i) all.push_back(UInt8(i));
  // Groups of two or four digits leave no odd run, so the spaces PatternToHex puts in never change
  // how the digits pair.
  EXPECT_EQ(HexToPattern(PatternToHex(all)), all);
}

TEST(WipeRules, HiddenRootItems) {
  // The number is the parent folder's ID: on HFS 2 is the root folder and 1 the root's own parent.
  for (const char* name : {".vol", ".hidden", ".com_calverin_vekfs_private", ".journal", ".journal_info_block",
                           ".HFS+ Private Directory Data\r"}) {
    EXPECT_TRUE(IsHiddenRootName(2, P(name))) << name;
    EXPECT_TRUE(IsHiddenRootName(1, P(name))) << name;
    EXPECT_FALSE(IsHiddenRootName(17, P(name))) << name << " in a folder is a plain item";
  }
  // The length is given because the name starts with four zero bytes, at which a plain C string
  // would end: 4 + 17 = 21.
  const std::string privateData("\0\0\0\0HFS+ Private Data", 21);
  EXPECT_TRUE(IsHiddenRootName(2, P(privateData)));
  HFSUniStr255 uni{};
  for (char c : privateData) uni.unicode[uni.length++] = UniChar(UInt8(c));
  EXPECT_TRUE(IsHiddenRootName(2, uni));
  // Only the whole name counts, with its case and its leading zero bytes.
  for (const char* name : {".journalx", "journal", ".Hidden", "HFS+ Private Data", ""})
    EXPECT_FALSE(IsHiddenRootName(2, P(name))) << name;
}

TEST(WipeRules, NamesAreShownAsTextOnly) {
  YBVolumeFacts locked{false, false, true, true};
  // Only the escape character is replaced; the rest of the sequence stays as harmless text.
  EXPECT_EQ(VolumeRowText(locked, P("Work\x1B[2J")), "[L] Work?[2J");
  EXPECT_EQ(VolumeRowText(YBVolumeFacts{true, true, false, false}, P("a:b")), "[S] [A] a:b");
  const std::string longName(255, 'x');
  EXPECT_EQ(VolumeRowText(YBVolumeFacts{}, P(longName)).size(), 255u);

  // The literal is split because \x takes every hexadecimal digit that follows, and 'c' and 'd'
  // are such digits. C2 9B is the control character U+009B, which is replaced like the newline and
  // the escape, here by U+FFFD instead of '?'.
  CFStringRef raw = CFStringCreateWithUTF8("a\nb\x1B" "c\xC2\x9B" "d");
  CFStringRef shown = CreateShownName(raw);
  std::string utf8;
  ASSERT_TRUE(CFStringCopyUTF8(shown, &utf8));
  EXPECT_EQ(utf8, "a\xEF\xBF\xBD" "b\xEF\xBF\xBD" "c\xEF\xBF\xBD" "d");
  // Both strings come from Create calls, so the test owns and releases each.
  CFRelease(raw);
  CFRelease(shown);
}

TEST(WipeRules, DeviceButtonsFollowTheSelectedDrive) {
  struct Case {
    const char* what;
    YBDeviceFacts facts;  // write-protected, CD-ROM, audio CD, removable, ready
    // Wiping asks only that none of the first three facts is set, so a drive without a medium
    // still offers it. Ejecting needs both removable and ready.
    bool wipe, eject;
  } cases[] = {
      {"a removable drive that is ready", {false, false, false, true, true}, true, true},
      {"a removable drive without a medium", {false, false, false, true, false}, true, false},
      {"a fixed drive", {false, false, false, false, true}, true, false},
      {"a write-protected drive", {true, false, false, true, true}, false, true},
      {"a CD-ROM drive", {false, true, false, true, true}, false, true},
      {"an audio CD", {false, false, true, true, true}, false, true},
  };
  for (const Case& c : cases) {
    const YBDeviceButtons b = DeviceButtonsFor(&c.facts);
    EXPECT_EQ(b.wipe, c.wipe) << c.what;
    EXPECT_EQ(b.eject, c.eject) << c.what;
    EXPECT_EQ(IsDeviceProtected(c.facts), !c.wipe) << c.what;
  }
  const YBDeviceButtons none = DeviceButtonsFor(nullptr);
  EXPECT_FALSE(none.wipe);
  EXPECT_FALSE(none.eject);
}

TEST(WipeRules, VolumeNamesJoinAsOneLineOfText) {
  Str255 out;
  JoinVolumeNames({"Alpha", "Be\x1B[2Jta", "C:D"}, out);
  // The text is read by its length byte, since a Pascal string has no closing zero.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(out + 1), out[0]), "Alpha,Be?[2Jta,C:D");
  JoinVolumeNames({}, out);
  // The buffer still holds the names from before, so an empty list has to set the length to 0
  // itself.
  EXPECT_EQ(out[0], 0);
  // Names of 255 characters: the line is cut at 255.
  JoinVolumeNames({std::string(255, 'x'), std::string(255, 'y')}, out);
  EXPECT_EQ(out[0], 255);
  // The first name fills the line, so neither the comma nor the second name gets in.
  EXPECT_EQ(out[255], 'x');
}
