// The user pattern from Apple-event data: the conversions of the 'pPat'
// property, checked on descriptors as a script sends them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/events/AppleEvents.h"
#include "wipe/app/YBPatternProperty.h"
#include "wipe/model/YBPrefs.h"

namespace {

// Owns one descriptor for the length of a test. It is initialised at once, so the dispose in the
// destructor has a valid descriptor even when a failed ASSERT leaves the test before anything was
// created.
struct Desc {
  AEDesc d;
  Desc() { AEInitializeDesc(&d); }
  ~Desc() { AEDisposeDesc(&d); }
};

// A failed ASSERT returns from this helper alone, which is why it must be void; the test that
// called it goes on.
void MakeTextDesc(AEDesc* d, const std::string& s) { ASSERT_EQ(AECreateDesc(typeChar, s.data(), Size(s.size()), d), noErr); }

// Index 0 appends, so the order of the Put calls is the order of the pattern's bytes.
void PutText(AEDesc* list, const std::string& s) { ASSERT_EQ(AEPutPtr(list, 0, typeChar, s.data(), Size(s.size())), noErr); }
void PutLong(AEDesc* list, SInt32 v) { ASSERT_EQ(AEPutPtr(list, 0, typeSInt32, &v, 4), noErr); }
void PutEnum(AEDesc* list, DescType e) { ASSERT_EQ(AEPutPtr(list, 0, typeEnumerated, &e, 4), noErr); }

// On an error the length is ignored and the result is empty; callers tell that from a real pattern
// through err.
std::vector<UInt8> Bytes(const AEDesc& d, OSErr* err) {
  UInt8 bytes[kMaxUserPatternLength];
  UInt32 length = 0;
  *err = PatternBytesFromDesc(d, bytes, &length);
  return std::vector<UInt8>(bytes, bytes + (*err == noErr ? length : 0));
}

TEST(PatternProperty, TextsNumbersAndFlagsBecomeBytes) {
  Desc list;
  ASSERT_EQ(AECreateList(nullptr, 0, false, &list.d), noErr);
  PutText(&list.d, "AB");
  PutLong(&list.d, 13);
  PutText(&list.d, "CD");
  const Boolean yes = true;
  ASSERT_EQ(AEPutPtr(&list.d, 0, typeBoolean, &yes, 1), noErr);
  // A number gives one byte, its lowest: 0x1234 becomes 0x34 and 0x01020304 becomes 4.
  const SInt16 shortValue = 0x1234;
  ASSERT_EQ(AEPutPtr(&list.d, 0, typeSInt16, &shortValue, 2), noErr);
  const UInt32 magnitude = 0x01020304;
  ASSERT_EQ(AEPutPtr(&list.d, 0, typeUInt32, &magnitude, 4), noErr);
  OSErr err = noErr;
  EXPECT_EQ(Bytes(list.d, &err), (std::vector<UInt8>{'A', 'B', 13, 'C', 'D', 1, 0x34, 4}));
  EXPECT_EQ(err, noErr);
}

TEST(PatternProperty, EmptyBecomesA5AndLongDataKeeps512) {
  OSErr err = noErr;
  Desc empty, emptyList, longText;
  MakeTextDesc(&empty.d, "");
  EXPECT_EQ(Bytes(empty.d, &err), std::vector<UInt8>{0xA5});
  ASSERT_EQ(AECreateList(nullptr, 0, false, &emptyList.d), noErr);
  EXPECT_EQ(Bytes(emptyList.d, &err), std::vector<UInt8>{0xA5});
  MakeTextDesc(&longText.d, std::string(600, 'x'));
  EXPECT_EQ(Bytes(longText.d, &err).size(), 512u);
  Desc longList;
  ASSERT_EQ(AECreateList(nullptr, 0, false, &longList.d), noErr);
  // 510 bytes leave room for two more, so the next text is cut inside itself: "ab" is kept and
  // "cd" dropped.
  PutText(&longList.d, std::string(510, 'y'));
  PutText(&longList.d, "abcd");
  const std::vector<UInt8> kept = Bytes(longList.d, &err);
  ASSERT_EQ(kept.size(), 512u);
  EXPECT_EQ(kept[510], 'a');
  EXPECT_EQ(kept[511], 'b');
}

TEST(PatternProperty, GeneratedBytesFollowTheGeneratorFromZero) {
  // The generator's state outlasts a conversion; without the reset the expected bytes would depend
  // on what was drawn before.
  ResetPatternGenerator();
  Desc list;
  ASSERT_EQ(AECreateList(nullptr, 0, false, &list.d), noErr);
  PutEnum(&list.d, 0x526E6434);  // 'Rnd4'
  // This draws a whole new value but keeps only its low byte, 0x14; the four bytes before it are
  // the first value, high byte first.
  PutEnum(&list.d, 0x526E6431);  // 'Rnd1'
  OSErr err = noErr;
  // 0 x 16139 + 15959 = 0x3E57; then 15959 x 16139 + 15959 = 0x0F5A5514.
  EXPECT_EQ(Bytes(list.d, &err), (std::vector<UInt8>{0x00, 0x00, 0x3E, 0x57, 0x14}));
  EXPECT_EQ(err, noErr);
}

TEST(PatternProperty, UnknownItemsFailTheWholeSet) {
  Desc badEnum, badType, badDesc;
  ASSERT_EQ(AECreateList(nullptr, 0, false, &badEnum.d), noErr);
  // A good item ahead of the bad one: the error must come even though "AB" could be converted.
  PutText(&badEnum.d, "AB");
  PutEnum(&badEnum.d, 0x526E6439);  // 'Rnd9'
  ASSERT_EQ(AECreateList(nullptr, 0, false, &badType.d), noErr);
  PutText(&badType.d, "AB");
  const DescType type = 0x61626364;
  ASSERT_EQ(AEPutPtr(&badType.d, 0, typeType, &type, 4), noErr);
  // The same type as a bare descriptor, outside a list, is refused too.
  ASSERT_EQ(AECreateDesc(typeType, &type, 4, &badDesc.d), noErr);
  for (const AEDesc* d : {&badEnum.d, &badType.d, &badDesc.d}) {
    OSErr err = noErr;
    Bytes(*d, &err);
    EXPECT_EQ(err, errAEWrongDataType);
  }
}

}  // namespace
