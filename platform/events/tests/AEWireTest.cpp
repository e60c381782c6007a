/*
 * Checks the byte form of Apple-event descriptors and the frames that carry them. Test data is
 * built as AENode trees, flattened to bytes, read back and compared node by node, and small items
 * are also compared with bytes written out by hand. Damaged input is assembled from raw bytes,
 * since the flattener would not produce it, and must fail with a definite error. The frame reader
 * is fed in pieces and keeps its state between calls, so the order of Feed and Next matters in its
 * test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/events/AEStore.h"
#include "platform/events/AEWire.h"
#include "platform/events/AppleEvents.h"
#include "platform/toolbox/MemoryManager.h"

namespace {

using Bytes = std::vector<UInt8>;

// Starts as a null descriptor, so disposal is valid even when a failed ASSERT leaves the test
// before anything is stored. The overloaded & yields the inner AEDesc, which lets an instance be
// passed straight to calls that take an AEDesc pointer.
struct OwnedDesc {
  AEDesc d;
  OwnedDesc() { AEInitializeDesc(&d); }
  ~OwnedDesc() { AEDisposeDesc(&d); }
  AEDesc* operator&() { return &d; }
};

// Appends the high byte first whatever the host's order: 0x01020304 becomes 1, 2, 3, 4.
void Put32(Bytes* b, UInt32 v) {
  for (int i = 3; i >= 0; --i) b->push_back(UInt8(v >> (8 * i)));
}

// Copies the bytes as they lie in memory, so numbers in a node are in host order; turning them
// big-endian is left to the flattener.
AENode Data(DescType type, const void* p, size_t n) {
  AENode node;
  node.type = type;
  node.bytes.assign(static_cast<const UInt8*>(p), static_cast<const UInt8*>(p) + n);
  return node;
}

// Kind is given apart from type because they are not one to one: an object specifier has its own
// type but is built as a record.
AENode Composite(DescType type, AENode::Kind kind, std::vector<AEItem> items) {
  AENode node;
  node.type = type;
  node.kind = kind;
  node.items = std::move(items);
  return node;
}

// An event with every kind of descriptor the suite sends.
AENode SampleEvent() {
  SInt16 s = -2;
  SInt32 l = 0x01020304;
  // Values with the top bit set, here and in the negative numbers, would show up a wrong width or
  // sign on the way back.
  UInt32 m = 0xFFFFFFFE;
  OSType e = 'Rnd4', t = 'Disk';
  SInt64 c = -5;
  UInt32 psn[2] = {1, 4242};
  UInt8 fss[70] = {0};
  fss[0] = 0xFF, fss[1] = 0xFE, fss[2] = 1, fss[6] = 3, fss[7] = 'a';
  UInt8 yes = 1;
  AENode event;
  event.type = typeAppleEvent;
  event.kind = AENode::kEvent;
  event.attributes.push_back({keyEventClassAttr, Data(typeType, &t, 4)});
  event.attributes.push_back({keyTimeoutAttr, Data(typeSInt32, &l, 4)});
  AENode spec = Composite(typeObjectSpecifier, AENode::kRecord,
                          {{keyAEDesiredClass, Data(typeType, &t, 4)},
                           {keyAEContainer, AENode{}},
                           {keyAEKeyForm, Data(typeEnumerated, &e, 4)},
                           {keyAEKeyData, Data(typeText, "Vol", 3)}});
  // An empty list sits between two filled items, so a zero count must not disturb the reading of
  // what follows. List items use key 0, and the comparison expects 0 back.
  AENode list = Composite(typeAEList, AENode::kList,
                          {{0, Data(typeSInt16, &s, 2)}, {0, Composite(typeAEList, AENode::kList, {})},
                           {0, spec}});
  event.items = {{keyDirectObject, list},
                 {'magn', Data(typeUInt32, &m, 4)},
                 {'comp', Data(typeSInt64, &c, 8)},
                 {'psn ', Data(typeProcessSerialNumber, psn, 8)},
                 {'fss ', Data(typeFSS, fss, 70)},
                 {'bool', Data(typeBoolean, &yes, 1)},
                 {'odd ', Data(typeSInt32, "abc", 3)},  // not its layout's length: bytes as they are
                 {'reco', Composite(typeAERecord, AENode::kRecord, {{'errn', Data(typeSInt16, &s, 2)}})}};
  return event;
}

// Declared ahead because the two comparisons call each other, one level of the tree at a time.
bool SameNode(const AENode& a, const AENode& b);
// Order counts: the same items in another sequence are unequal. The size check comes first so that
// b[i] stays in range.
bool SameItems(const std::vector<AEItem>& a, const std::vector<AEItem>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].key != b[i].key || !SameNode(a[i].node, b[i].node)) return false;
  return true;
}
bool SameNode(const AENode& a, const AENode& b) {
  return a.type == b.type && a.kind == b.kind && a.bytes == b.bytes && SameItems(a.items, b.items) &&
         SameItems(a.attributes, b.attributes);
}

// Takes the sample through nodes alone, then through real descriptors, and last pins down exact
// bytes, since a round trip alone would also pass if both directions shared the same wrong byte
// order.
TEST(AEWire, DescriptorsRoundTripWithNumbersBigEndian) {
  AENode event = SampleEvent();
  Bytes flat;
  ASSERT_EQ(aewire::FlattenNode(event, &flat), noErr);
  AENode back;
  ASSERT_EQ(aewire::UnflattenNode(flat.data(), flat.size(), &back), noErr);
  EXPECT_TRUE(SameNode(event, back));

  // Through descriptors too, as the transport does.
  OwnedDesc desc;
  ASSERT_EQ(AEDescFromNode(event, &desc), noErr);
  Bytes again;
  ASSERT_EQ(aewire::FlattenDesc(&desc, &again), noErr);
  // Equal bytes mean that the descriptor kept the items, attributes and their order just as the
  // node had them.
  EXPECT_EQ(again, flat);
  OwnedDesc read;
  ASSERT_EQ(aewire::ReadFlattenedEvent(again.data(), again.size(), &read), noErr);
  SInt32 timo = 0;
  // Reading through the public call shows that the value is back in host order.
  ASSERT_EQ(AEGetAttributePtr(&read, keyTimeoutAttr, typeSInt32, nullptr, &timo, 4, nullptr), noErr);
  EXPECT_EQ(timo, 0x01020304);

  // The exact bytes of small items: numbers and codes big-endian, the odd
  // length and text as they are.
  SInt32 l = 0x01020304;
  ASSERT_EQ(aewire::FlattenNode(Data(typeSInt32, &l, 4), &flat), noErr);
  // Four bytes of type, a form byte (0 for plain data), a four-byte length, then the value. The
  // earlier content of flat is gone, so the flattener replaces its output rather than appending.
  EXPECT_EQ(flat, (Bytes{'l', 'o', 'n', 'g', 0, 0, 0, 0, 4, 1, 2, 3, 4}));
  OSType code = 'Rnd4';
  ASSERT_EQ(aewire::FlattenNode(Data(typeEnumerated, &code, 4), &flat), noErr);
  EXPECT_EQ(Bytes(flat.end() - 4, flat.end()), (Bytes{'R', 'n', 'd', '4'}));
  // Laid out as on a little-endian host: a two-byte number, a four-byte number, then a
  // length-prefixed name.
  UInt8 fss[70] = {0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 2, 'h', 'i'};
  ASSERT_EQ(aewire::FlattenNode(Data(typeFSS, fss, 70), &flat), noErr);
  // Skips the 9 header bytes (4 type, 1 form, 4 length). The two numbers are reversed separately,
  // 34 12 to 12 34 and 78 56 34 12 to 12 34 56 78, while the name keeps its order.
  EXPECT_EQ(Bytes(flat.begin() + 9, flat.begin() + 18), (Bytes{0x12, 0x34, 0x12, 0x34, 0x56, 0x78, 2, 'h', 'i'}));
  AENode rec = Composite(typeAERecord, AENode::kRecord, {{'errs', Data(typeText, "x", 1)}});
  ASSERT_EQ(aewire::FlattenNode(rec, &flat), noErr);
  // Form 2 is a record: after the count of 1, the item's key comes before its own type, form and
  // length.
  EXPECT_EQ(flat, (Bytes{'r', 'e', 'c', 'o', 2, 0, 0, 0, 1, 'e', 'r', 'r', 's', 'T', 'E', 'X', 'T', 0, 0, 0, 0, 1, 'x'}));
}

TEST(AEWire, DamagedDescriptorsAreRefusedWithoutTrust) {
  Bytes good;
  ASSERT_EQ(aewire::FlattenNode(SampleEvent(), &good), noErr);
  // Cut short anywhere, or with a byte more: never a descriptor.
  for (size_t n = 0; n < good.size(); ++n) {
    // Starts at n = 0, so empty input is covered as well.
    AENode out;
    EXPECT_EQ(aewire::UnflattenNode(good.data(), n, &out), errAENotAEDesc) << "cut at " << n;
  }
  Bytes longer = good;
  longer.push_back(0);
  AENode out;
  EXPECT_EQ(aewire::UnflattenNode(longer.data(), longer.size(), &out), errAENotAEDesc);

  // Writes the five bytes that open a descriptor; the caller adds the length or count. Forms used
  // here are 0 for data, 1 for a list and 2 for a record or event.
  auto head = [](DescType type, UInt8 form) {
    Bytes b;
    Put32(&b, type);
    b.push_back(form);
    return b;
  };
  struct Case {
    const char* what;
    Bytes bytes;
  };
  std::vector<Case> cases;
  Bytes b = head('TEXT', 0);
  Put32(&b, 0xFFFFFFF0);  // a length far beyond the bytes
  b.push_back('x');
  cases.push_back({"data length beyond the bytes", b});
  b = head('list', 1);
  Put32(&b, 0x40000000);  // a count no bytes could hold
  cases.push_back({"huge list count", b});
  b = head('reco', 2);
  Put32(&b, 2);  // two items, one present
  Put32(&b, 'errn');
  // The first item is complete, so the reader gets through it and runs out only when it looks for
  // the second.
  Bytes item = head('shor', 0);
  Put32(&item, 2);
  item.push_back(0), item.push_back(1);
  b.insert(b.end(), item.begin(), item.end());
  cases.push_back({"count larger than its items", b});
  cases.push_back({"unknown form", head('TEXT', 9)});
  // This case and the next two end in a proper zero count or length, so the mismatch of type and
  // form is the only reason to refuse them.
  b = head('reco', 1);
  Put32(&b, 0);
  cases.push_back({"list form of a record type", b});
  b = head('list', 0);
  Put32(&b, 0);
  cases.push_back({"data form of a composite type", b});
  b = head('aevt', 2);
  Put32(&b, 0);
  cases.push_back({"record form of an event", b});
  // Lists nested one deeper than the limit.
  b.clear();
  // Writes kMaxNesting + 2 list headers, each holding the next and the last one empty. With a
  // limit of 3 that would be five lists. The counts are all truthful, so depth alone is at fault.
  for (int i = 0; i <= aewire::kMaxNesting + 1; ++i) {
    Bytes h = head('list', 1);
    b.insert(b.end(), h.begin(), h.end());
    Put32(&b, i == aewire::kMaxNesting + 1 ? 0 : 1);
  }
  cases.push_back({"nesting past the limit", b});
  for (const Case& c : cases) {
    AENode node;
    EXPECT_EQ(aewire::UnflattenNode(c.bytes.data(), c.bytes.size(), &node), errAENotAEDesc) << c.what;
  }
  // At the limit it is read, and the flattener refuses one deeper.
  AENode deep = Composite(typeAEList, AENode::kList, {});
  // One empty list wrapped kMaxNesting times makes kMaxNesting + 1 lists, the deepest allowed. The
  // wrap after the successful read adds the one too many, so writer and reader must agree on the
  // limit.
  for (int i = 0; i < aewire::kMaxNesting; ++i) deep = Composite(typeAEList, AENode::kList, {{0, deep}});
  Bytes flat;
  ASSERT_EQ(aewire::FlattenNode(deep, &flat), noErr);
  ASSERT_EQ(aewire::UnflattenNode(flat.data(), flat.size(), &out), noErr);
  deep = Composite(typeAEList, AENode::kList, {{0, deep}});
  EXPECT_EQ(aewire::FlattenNode(deep, &flat), errAENotAEDesc);

  // An event reader wants an event.
  OwnedDesc d;
  // An empty list is a sound descriptor, so it is refused here only for not being an event, and
  // the output must be left null.
  b = head('list', 1);
  Put32(&b, 0);
  EXPECT_EQ(aewire::ReadFlattenedEvent(b.data(), b.size(), &d), errAENotAEDesc);
  EXPECT_EQ(d.d.descriptorType, typeNull);
}

TEST(AEWire, FrameReaderTakesBytesAsTheyComeAndRefusesBadHeaders) {
  Bytes one, two, all;
  ASSERT_EQ(aewire::EncodeFrame(aewire::kFrameEvent, aewire::kFrameWantsReply, {1, 2, 3}, &one), noErr);
  ASSERT_EQ(aewire::EncodeFrame(aewire::kFrameKeepAlive, 0, {}, &two), noErr);
  // The length counts kind, flags and body but not itself: 2 + 3 = 5, in a frame of 9 bytes.
  EXPECT_EQ(one, (Bytes{0, 0, 0, 5, 1, 1, 1, 2, 3}));
  all = one;
  all.insert(all.end(), two.begin(), two.end());
  aewire::FrameReader reader;
  std::vector<aewire::Frame> got;
  for (UInt8 byte : all) {  // one byte at a time
    // Next is asked after every byte, so it must report an unfinished frame without losing what
    // has been gathered.
    reader.Feed(&byte, 1);
    aewire::Frame f;
    while (reader.Next(&f) == aewire::FrameReader::kFrameReady) got.push_back(f);
  }
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].kind, aewire::kFrameEvent);
  EXPECT_EQ(got[0].flags, aewire::kFrameWantsReply);
  EXPECT_EQ(got[0].body, (Bytes{1, 2, 3}));
  EXPECT_EQ(got[1].kind, aewire::kFrameKeepAlive);
  EXPECT_EQ(reader.Pending(), 0u);

  // A frame announcing the most a frame can be: nothing is set aside for it.
  aewire::FrameReader big;
  // 0x01000000 is the largest length accepted; the first case of the table below is one more.
  Bytes header = {0x01, 0x00, 0x00, 0x00, aewire::kFrameEvent, 0};
  big.Feed(header.data(), header.size());
  aewire::Frame f;
  EXPECT_EQ(big.Next(&f), aewire::FrameReader::kNeedMore);
  // Only the six bytes fed are counted, not the announced length.
  EXPECT_EQ(big.Pending(), header.size());

  struct Case {
    const char* what;
    Bytes bytes;
  };
  // The first entry has no kind or flags yet, so a bad length must be refused as soon as its four
  // bytes are in. The smallest valid length is 2, for kind and flags.
  const Case bad[] = {
      {"length beyond the limit", {0x01, 0x00, 0x00, 0x01}},
      {"length without kind and flags", {0, 0, 0, 1, 1}},
      {"unknown kind", {0, 0, 0, 2, 9, 0}},
      {"unknown flag", {0, 0, 0, 2, aewire::kFrameEvent, 2}},
      {"flags on a reply", {0, 0, 0, 2, aewire::kFrameReply, 1}},
      {"keep-alive with a body", {0, 0, 0, 3, aewire::kFrameKeepAlive, 0}},
  };
  for (const Case& c : bad) {
    aewire::FrameReader r;
    r.Feed(c.bytes.data(), c.bytes.size());
    EXPECT_EQ(r.Next(&f), aewire::FrameReader::kBad) << c.what;
    // A good frame is fed on purpose: once the stream is bad the reader has no sure frame
    // boundary, so the refusal must last.
    Bytes more = one;  // nothing is read after
    r.Feed(more.data(), more.size());
    EXPECT_EQ(r.Next(&f), aewire::FrameReader::kBad) << c.what;
  }

  // Refusals carry a code and a text.
  OSErr code = 0;
  std::string text;
  ASSERT_TRUE(aewire::ReadRefusal(aewire::RefusalBody(errAEPrivilegeError, "no"), &code, &text));
  EXPECT_EQ(code, errAEPrivilegeError);
  EXPECT_EQ(text, "no");
  // One byte is too short to be a refusal, so the read reports failure.
  EXPECT_FALSE(aewire::ReadRefusal({0xD8}, &code, &text));
}

}  // namespace
