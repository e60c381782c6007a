/*
 * Checks how descriptors turn from one type into another: numbers, booleans, type codes, text,
 * lists, files, and an event into launch parameters. A table drives the plain pairs, each with the
 * error or the exact bytes expected; the other tests build their descriptors step by step.
 * Coercion handlers and the transport are settings of the whole program, so a test that installs
 * one takes it out again.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/events/tests/AETestSupport.h"
#include "platform/files/Aliases.h"
#include "platform/files/Files.h"
#include "tests/fixtures/TestSupport.h"

namespace {

using aetest::Owned;
using aetest::Text;

std::vector<UInt8> DescBytes(const AEDesc* d) {
  std::vector<UInt8> b(size_t(AEGetDescDataSize(d)));
  AEGetDescData(d, b.data(), Size(b.size()));
  return b;
}

// The value's bytes in the machine's own order, the form in which the tests hand numbers to the
// manager.
template <typename T>
std::vector<UInt8> Raw(T v) {
  std::vector<UInt8> b(sizeof v);
  std::memcpy(b.data(), &v, sizeof v);
  return b;
}

std::vector<UInt8> Str(const char* s) { return std::vector<UInt8>(s, s + std::strlen(s)); }

TEST(AECoercion, TableOfPlainCoercions) {
  struct Case {
    DescType from;
    std::vector<UInt8> data;
    DescType to;
    OSErr err;
    std::vector<UInt8> want;
  };
  // The limits come in pairs: 32767 fits a signed 16-bit number and 32768 does not, -1 has no
  // unsigned form and 0xFFFFFFFF no signed 32-bit one. Text must be a whole number, though spaces
  // around it are allowed, and to become a type code it needs its four characters: 'pnam' passes,
  // 'pna' fails.
  const Case cases[] = {
      {typeSInt16, Raw<SInt16>(-5), typeSInt32, noErr, Raw<SInt32>(-5)},
      {typeSInt32, Raw<SInt32>(32767), typeSInt16, noErr, Raw<SInt16>(32767)},
      {typeSInt32, Raw<SInt32>(32768), typeSInt16, errAECoercionFail, {}},
      {typeSInt32, Raw<SInt32>(-1), typeUInt32, errAECoercionFail, {}},
      {typeUInt32, Raw<UInt32>(0xFFFFFFFF), typeSInt32, errAECoercionFail, {}},
      {typeUInt32, Raw<UInt32>(7), typeSInt64, noErr, Raw<SInt64>(7)},
      {typeSInt32, Raw<SInt32>(1), typeBoolean, noErr, {1}},
      {typeSInt32, Raw<SInt32>(2), typeBoolean, errAECoercionFail, {}},
      {typeBoolean, {1}, typeSInt16, noErr, Raw<SInt16>(1)},
      {typeBoolean, {0}, typeEnumerated, noErr, Raw<OSType>('fals')},
      {typeEnumerated, Raw<OSType>('true'), typeBoolean, noErr, {1}},
      {typeTrue, {}, typeBoolean, noErr, {1}},
      {typeSInt32, Raw<SInt32>(-42), typeText, noErr, Str("-42")},
      {typeText, Str(" 1234 "), typeSInt32, noErr, Raw<SInt32>(1234)},
      {typeText, Str("12x"), typeSInt32, errAECoercionFail, {}},
      {typeText, Str("-"), typeSInt32, errAECoercionFail, {}},
      {typeText, Str("99999999999999999999999"), typeSInt64, errAECoercionFail, {}},
      {typeText, Str("70000"), typeSInt16, errAECoercionFail, {}},
      {typeEnumerated, Raw<OSType>('Rnd4'), typeType, noErr, Raw<OSType>('Rnd4')},
      {typeType, Raw<OSType>('Rnd4'), typeText, noErr, Str("Rnd4")},
      {typeText, Str("pnam"), typeType, noErr, Raw<OSType>('pnam')},
      {typeText, Str("pna"), typeType, errAECoercionFail, {}},
      {typeType, Raw<OSType>('abcd'), typeSInt32, errAECoercionFail, {}},
      {typeText, Str("x"), typeFSS, errAECoercionFail, {}},
      {typeAlias, Str("short"), typeFSS, errAECoercionFail, {}},
      // An 'fss ' whose name claims more than its 63 bytes.
      {typeFSS, std::vector<UInt8>(70, 0xFF), typeAlias, errAECoercionFail, {}},
      {typeText, Str("x"), typeWildCard, noErr, Str("x")},
  };
  for (const Case& c : cases) {
    Owned out;
    OSErr err = AECoercePtr(c.from, c.data.data(), Size(c.data.size()), c.to, &out);
    EXPECT_EQ(err, c.err) << std::hex << c.from << " -> " << c.to;
    if (err == noErr && c.err == noErr) {
      EXPECT_EQ(out.d.descriptorType, c.to == typeWildCard ? c.from : c.to);
      EXPECT_EQ(DescBytes(&out), c.want) << std::hex << c.from << " -> " << c.to;
    } else {
      // After a failure the result must be a null descriptor, with nothing in it to dispose of.
      EXPECT_EQ(out.d.descriptorType, typeNull);
    }
  }
}

TEST(AECoercion, ListsAndItems) {
  Owned one, many, item;
  SInt32 v = 7;
  ASSERT_EQ(AECoercePtr(typeSInt32, &v, 4, typeAEList, &one), noErr);
  EXPECT_TRUE(AEIsListDesc(&one));
  ASSERT_EQ(AECoerceDesc(&one, typeText, &item), noErr);  // the item, coerced
  EXPECT_EQ(Text(&item), "7");
  ASSERT_EQ(AECreateList(nullptr, 0, false, &many), noErr);
  AEPutPtr(&many, 0, typeSInt32, &v, 4);
  AEPutPtr(&many, 0, typeSInt32, &v, 4);
  Owned fail;
  // With two items there is no single value to take, so the list does not become a number; the
  // one-item list above did become text.
  EXPECT_EQ(AECoerceDesc(&many, typeSInt32, &fail), errAECoercionFail);
  Owned same;
  ASSERT_EQ(AECoerceDesc(&many, typeWildCard, &same), noErr);
  long count = 0;
  AECountItems(&same, &count);
  EXPECT_EQ(count, 2);
}

TEST(AECoercion, AliasToFileSpecAndBack) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "target.txt", std::string("x"));
  FSRef ref;
  ASSERT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>((dir / "target.txt").c_str()), &ref, nullptr), noErr);
  FSSpec spec;
  ASSERT_EQ(FSGetCatalogInfo(&ref, kFSCatInfoNone, nullptr, nullptr, &spec, nullptr), noErr);

  Owned fss, alias, back;
  ASSERT_EQ(AECreateDesc(typeFSS, &spec, sizeof spec, &fss), noErr);
  ASSERT_EQ(AECoerceDesc(&fss, typeAlias, &alias), noErr);
  EXPECT_EQ(alias.d.descriptorType, typeAlias);
  // The handle is an alias record the Alias Manager reads as it is.
  FSSpec resolved;
  Boolean changed = false;
  ASSERT_EQ(ResolveAlias(nullptr, reinterpret_cast<AliasHandle>(alias.d.dataHandle), &resolved, &changed), noErr);
  EXPECT_EQ(resolved.parID, spec.parID);
  ASSERT_EQ(AECoerceDesc(&alias, typeFSS, &back), noErr);
  FSSpec got;
  ASSERT_EQ(AEGetDescData(&back, &got, sizeof got), noErr);
  EXPECT_EQ(got.vRefNum, spec.vRefNum);
  EXPECT_EQ(got.parID, spec.parID);
  EXPECT_EQ(std::memcmp(got.name, spec.name, spec.name[0] + 1), 0);
}

// Makes the text twice as long, ab becoming abab. Without this handler the pair cannot be coerced,
// so the doubled text proves that it ran.
OSErr DoubleText(const AEDesc* from, DescType, SRefCon, AEDesc* to) {
  std::string s = Text(from);
  s += s;
  return AECreateDesc('dbl ', s.data(), Size(s.size()), to);
}

TEST(AECoercion, InstalledHandlersComeFirst) {
  // The true asks for the source as a descriptor, which DoubleText reads, although AECoercePtr
  // below starts from bare bytes; the false puts the handler in the program's own table.
  ASSERT_EQ(AEInstallCoercionHandler(typeText, 'dbl ', DoubleText, nullptr, true, false), noErr);
  Owned out;
  ASSERT_EQ(AECoercePtr(typeText, "ab", 2, 'dbl ', &out), noErr);
  EXPECT_EQ(Text(&out), "abab");
  ASSERT_EQ(AERemoveCoercionHandler(typeText, 'dbl ', DoubleText, false), noErr);
  Owned none;
  EXPECT_EQ(AECoercePtr(typeText, "ab", 2, 'dbl ', &none), errAECoercionFail);
}

}  // namespace

namespace {

OSErr FlattenStub(const AppleEvent*, std::vector<UInt8>* bytes) {
  *bytes = {'F', 'L', 'A', 'T'};
  return noErr;
}

TEST(AECoercion, AnEventBecomesLaunchParametersThroughTheTransportsFlattener) {
  Owned event, params;
  aetest::NewSelfEvent('RWae', 'RWlm', &event);
  EXPECT_EQ(AECoerceDesc(&event, typeAppParameters, &params), errAECoercionFail);  // no transport
  AETransport t{};
  t.flatten = FlattenStub;
  AESetTransport(&t);
  ASSERT_EQ(AECoerceDesc(&event, typeAppParameters, &params), noErr);
  // Taken out before the checks: a failed ASSERT below leaves the test at once and would keep the
  // stub in place for later tests.
  AESetTransport(nullptr);
  // The header has the layout of the launch parameters' record: a
  // high-level event record (class in the message, ID in the point), the
  // refcon and the length, then the flattened event.
  struct Header {
    // Natural alignment puts two bytes of padding after what and two after modifiers, so 24 bytes
    // of fields make a 28-byte header; with the stub's four bytes the block is 32 long.
    UInt16 what;
    UInt32 message;
    UInt32 when;
    Point where;
    UInt16 modifiers;
    UInt32 eventRefCon;
    UInt32 messageLength;
  } h;
  ASSERT_EQ(AEGetDescDataSize(&params), Size(sizeof h + 4));
  std::vector<UInt8> b = DescBytes(&params);
  std::memcpy(&h, b.data(), sizeof h);
  EXPECT_EQ(h.what, 23);
  EXPECT_EQ(h.message, OSType('RWae'));
  // The ID's high half lies in v and its low half in h: 'RW' is 0x5257, 'lm' is 0x6C6D. Going
  // through UInt16 keeps a negative half from spreading its sign bits over the other.
  EXPECT_EQ((UInt32(UInt16(h.where.v)) << 16) | UInt16(h.where.h), OSType('RWlm'));
  EXPECT_EQ(h.messageLength, 4u);
  EXPECT_EQ(std::string(b.begin() + sizeof h, b.end()), "FLAT");
}

}  // namespace
