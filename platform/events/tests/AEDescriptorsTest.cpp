/*
 * Checks what descriptors, lists, records and events hold and who owns it. Data put into a
 * descriptor or a list is copied, and what is read out is a copy too, so each piece is disposed of
 * on its own; two tests compare LiveHandleCount before and after to show that nothing stays
 * behind. List items are reached by index from 1, record fields and parameters by keyword, and an
 * event keeps its attributes apart from its parameters.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/events/AppleEvents.h"

namespace {

// Disposes of a descriptor at the end of a scope.
struct ScopedDesc {
  // Starts out null, so it can be disposed of even when the call meant to fill it failed or was
  // not reached. Not to be copied: both copies would dispose of the same handle.
  AEDesc d;
  ScopedDesc() { AEInitializeDesc(&d); }
  ~ScopedDesc() { AEDisposeDesc(&d); }
  // Gives the AEDesc inside, so that &x can stand wherever the API wants a descriptor pointer.
  AEDesc* operator&() { return &d; }
};

std::string DescText(const AEDesc* d) {
  std::string s(size_t(AEGetDescDataSize(d)), '\0');
  AEGetDescData(d, s.data(), Size(s.size()));
  return s;
}

TEST(AEDescriptors, PlainDataKeepsItsBytesAndDisposesToNull) {
  const long before = LiveHandleCount();
  AEDesc d;
  ASSERT_EQ(AECreateDesc(typeText, "hello", 5, &d), noErr);
  EXPECT_EQ(d.descriptorType, typeText);
  EXPECT_EQ(GetHandleSize(d.dataHandle), 5);
  EXPECT_EQ(std::memcmp(*d.dataHandle, "hello", 5), 0);
  AEDesc copy;
  ASSERT_EQ(AEDuplicateDesc(&d, &copy), noErr);
  // The duplicate has a handle of its own, so the two must be disposed of separately, as they are
  // below.
  EXPECT_NE(copy.dataHandle, d.dataHandle);
  EXPECT_EQ(DescText(&copy), "hello");
  AEDisposeDesc(&d);
  AEDisposeDesc(&copy);
  EXPECT_EQ(d.descriptorType, typeNull);
  EXPECT_EQ(d.dataHandle, nullptr);
  EXPECT_EQ(LiveHandleCount(), before);

  // Composite types cannot be made from bytes: they would not be ours.
  AEDesc bogus;
  EXPECT_EQ(AECreateDesc(typeAEList, "xxxx", 4, &bogus), errAEWrongDataType);
  AEDesc forged{typeAEList, nullptr};
  // A handle that did not come from the manager, under the type of a list: the calls must
  // recognise it as foreign and refuse it instead of reading its four bytes as items. It stays
  // ours and is released by DisposeHandle.
  Handle h = NewHandle(4);
  forged.dataHandle = h;
  long count = 0;
  EXPECT_EQ(AECountItems(&forged, &count), errAEWrongDataType);
  AEDesc dup;
  EXPECT_EQ(AEDuplicateDesc(&forged, &dup), errAENotAEDesc);
  DisposeHandle(h);
}

TEST(AEDescriptors, ListsHoldCopiesInOrder) {
  const long before = LiveHandleCount();
  {
    ScopedDesc list;
    ASSERT_EQ(AECreateList(nullptr, 0, false, &list), noErr);
    EXPECT_TRUE(AEIsListDesc(&list));
    SInt32 one = 1, two = 2;
    ASSERT_EQ(AEPutPtr(&list, 0, typeSInt32, &one, 4), noErr);
    ASSERT_EQ(AEPutPtr(&list, 2, typeSInt32, &two, 4), noErr);  // count + 1 appends
    ASSERT_EQ(AEPutPtr(&list, 0, typeText, "three", 5), noErr);
    // With three items the highest index allowed is 4, which appends; 9 would leave a gap.
    EXPECT_EQ(AEPutPtr(&list, 9, typeSInt32, &one, 4), errAEIllegalIndex);
    long count = 0;
    ASSERT_EQ(AECountItems(&list, &count), noErr);
    EXPECT_EQ(count, 3);

    SInt16 v = 0;
    DescType type = 0;
    Size actual = 0;
    AEKeyword key = 0;
    // The second item went in as a 32-bit number and comes out as a 16-bit one. A list has no
    // keywords, so the key comes back as typeWildCard.
    ASSERT_EQ(AEGetNthPtr(&list, 2, typeSInt16, &key, &type, &v, 2, &actual), noErr);
    EXPECT_EQ(v, 2);
    EXPECT_EQ(type, typeSInt16);
    EXPECT_EQ(key, typeWildCard);
    ScopedDesc third;
    ASSERT_EQ(AEGetNthDesc(&list, 3, typeWildCard, nullptr, &third), noErr);
    EXPECT_EQ(DescText(&third), "three");
    ScopedDesc none;
    // 4 is one past the three items there are. Zero, in the next check, means append when putting
    // but names no item when getting.
    EXPECT_EQ(AEGetNthDesc(&list, 4, typeWildCard, nullptr, &none), errAEIllegalIndex);
    EXPECT_EQ(AEGetNthDesc(&list, 0, typeWildCard, nullptr, &none), errAEIllegalIndex);

    // A list inside a list is copied whole; changing the outer one later
    // leaves the copy as it was.
    ScopedDesc outer;
    ASSERT_EQ(AECreateList(nullptr, 0, false, &outer), noErr);
    ASSERT_EQ(AEPutDesc(&outer, 0, &list), noErr);
    ASSERT_EQ(AEDeleteItem(&list, 1), noErr);
    ScopedDesc inner;
    ASSERT_EQ(AEGetNthDesc(&outer, 1, typeAEList, nullptr, &inner), noErr);
    ASSERT_EQ(AECountItems(&inner, &count), noErr);
    EXPECT_EQ(count, 3);
    ASSERT_EQ(AECountItems(&list, &count), noErr);
    EXPECT_EQ(count, 2);
  }
  EXPECT_EQ(LiveHandleCount(), before);
}

TEST(AEDescriptors, RecordsAreKeyedAndCoerceToOtherRecordTypes) {
  ScopedDesc rec;
  ASSERT_EQ(AECreateList(nullptr, 0, true, &rec), noErr);
  EXPECT_TRUE(AEIsRecordDesc(&rec));
  EXPECT_TRUE(AECheckIsRecord(&rec));
  OSType want = 'Disk';
  ASSERT_EQ(AEPutKeyPtr(&rec, keyAEDesiredClass, typeType, &want, 4), noErr);
  ASSERT_EQ(AEPutKeyPtr(&rec, keyAEKeyData, typeText, "Old", 3), noErr);
  ASSERT_EQ(AEPutKeyPtr(&rec, keyAEKeyData, typeText, "Work", 4), noErr);  // replaces
  long count = 0;
  ASSERT_EQ(AECountItems(&rec, &count), noErr);
  EXPECT_EQ(count, 2);
  ScopedDesc seld;
  ASSERT_EQ(AEGetKeyDesc(&rec, keyAEKeyData, typeWildCard, &seld), noErr);
  EXPECT_EQ(DescText(&seld), "Work");
  // A result is output only: the call overwrites it, so the copy we hold goes first.
  AEDisposeDesc(&seld);
  EXPECT_EQ(AEGetKeyDesc(&rec, 'none', typeWildCard, &seld), errAEDescNotFound);
  EXPECT_EQ(seld.d.dataHandle, nullptr);
  // Keywords do not apply to lists, nor indexes beyond plain data.
  ScopedDesc list;
  AECreateList(nullptr, 0, false, &list);
  EXPECT_EQ(AEPutKeyPtr(&list, 'abcd', typeText, "x", 1), errAEWrongDataType);

  ScopedDesc spec;
  // Coercing the record to another record type changes the descriptor type and keeps the fields,
  // as 'Disk' read back below shows; text is no record type, so that coercion fails.
  ASSERT_EQ(AECoerceDesc(&rec, typeObjectSpecifier, &spec), noErr);
  EXPECT_EQ(spec.d.descriptorType, typeObjectSpecifier);
  EXPECT_TRUE(AEIsRecordDesc(&spec));
  OSType got = 0;
  ASSERT_EQ(AEGetKeyPtr(&spec, keyAEDesiredClass, typeType, nullptr, &got, 4, nullptr), noErr);
  EXPECT_EQ(got, OSType('Disk'));
  ScopedDesc back;
  ASSERT_EQ(AECoerceDesc(&spec, typeAERecord, &back), noErr);
  EXPECT_EQ(back.d.descriptorType, typeAERecord);
  ScopedDesc text;
  EXPECT_EQ(AECoerceDesc(&rec, typeText, &text), errAECoercionFail);
}

TEST(AEDescriptors, EventsCarryAttributesAndParameters) {
  ProcessSerialNumber psn{0, kCurrentProcess};
  ScopedDesc target;
  ASSERT_EQ(AECreateDesc(typeProcessSerialNumber, &psn, sizeof psn, &target), noErr);
  ScopedDesc event;
  ASSERT_EQ(AECreateAppleEvent('RWyb', 'WipA', &target, kAutoGenerateReturnID, kAnyTransactionID, &event), noErr);
  EXPECT_TRUE(AEIsAppleEventDesc(&event));
  EXPECT_EQ(event.d.descriptorType, typeAppleEvent);

  OSType cls = 0, id = 0;
  ASSERT_EQ(AEGetAttributePtr(&event, keyEventClassAttr, typeType, nullptr, &cls, 4, nullptr), noErr);
  ASSERT_EQ(AEGetAttributePtr(&event, keyEventIDAttr, typeType, nullptr, &id, 4, nullptr), noErr);
  EXPECT_EQ(cls, OSType('RWyb'));
  EXPECT_EQ(id, OSType('WipA'));
  SInt16 rid1 = 0, rid2 = 0;
  ASSERT_EQ(AEGetAttributePtr(&event, keyReturnIDAttr, typeSInt16, nullptr, &rid1, 2, nullptr), noErr);
  ScopedDesc second;
  AECreateAppleEvent('RWyb', 'WipA', &target, kAutoGenerateReturnID, kAnyTransactionID, &second);
  AEGetAttributePtr(&second, keyReturnIDAttr, typeSInt16, nullptr, &rid2, 2, nullptr);
  // The same call with kAutoGenerateReturnID must give the second event a number of its own, or a
  // reply could not be matched to its question.
  EXPECT_NE(rid1, rid2);
  ScopedDesc addr;
  ASSERT_EQ(AEGetAttributeDesc(&event, keyAddressAttr, typeWildCard, &addr), noErr);
  EXPECT_EQ(addr.d.descriptorType, typeProcessSerialNumber);
  SInt32 timeout = 600;
  ASSERT_EQ(AEPutAttributePtr(&event, keyTimeoutAttr, typeSInt32, &timeout, 4), noErr);
  SInt32 t = 0;
  ASSERT_EQ(AEGetAttributePtr(&event, keyTimeoutAttr, typeSInt32, nullptr, &t, 4, nullptr), noErr);
  EXPECT_EQ(t, 600);
  long attrs = 0;
  // Counted while the event has no parameters; further down AECountItems gives 2 for the two
  // parameters alone, so the two kinds are counted apart.
  ASSERT_EQ(AECountAttributes(&event, &attrs), noErr);
  EXPECT_EQ(attrs, 6);

  ASSERT_EQ(AEPutParamPtr(&event, keyDirectObject, typeText, "Vol", 3), noErr);
  SInt16 small = 13;
  ASSERT_EQ(AEPutParamPtr(&event, 'RWcn', typeSInt16, &small, 2), noErr);
  long count = 0;
  ASSERT_EQ(AECountItems(&event, &count), noErr);  // the parameters
  EXPECT_EQ(count, 2);
  SInt32 wide = 0;
  DescType type = 0;
  Size actual = 0;
  // Put as a 16-bit 13 and asked for as 32 bits: type and size describe the result after coercion,
  // not what is stored.
  ASSERT_EQ(AEGetParamPtr(&event, 'RWcn', typeSInt32, &type, &wide, 4, &actual), noErr);
  EXPECT_EQ(wide, 13);
  EXPECT_EQ(type, typeSInt32);
  EXPECT_EQ(actual, 4);
  // '****' gives the parameter as it is; 'list' makes a one-item list.
  ScopedDesc any;
  ASSERT_EQ(AEGetParamDesc(&event, keyDirectObject, typeWildCard, &any), noErr);
  EXPECT_EQ(any.d.descriptorType, typeText);
  ScopedDesc asList;
  ASSERT_EQ(AEGetParamDesc(&event, keyDirectObject, typeAEList, &asList), noErr);
  ASSERT_EQ(AECountItems(&asList, &count), noErr);
  EXPECT_EQ(count, 1);
  // A small buffer gets what fits, and the whole size.
  char buf[2] = {0, 0};
  // The three bytes of Vol meet a buffer of two: Vo is copied, actual is 3, and the call still
  // succeeds. A caller has to compare the sizes to notice the cut.
  ASSERT_EQ(AEGetParamPtr(&event, keyDirectObject, typeText, &type, buf, 2, &actual), noErr);
  EXPECT_EQ(actual, 3);
  EXPECT_EQ(std::string(buf, 2), "Vo");
  EXPECT_EQ(AEGetParamPtr(&event, 'none', typeText, &type, buf, 2, &actual), errAEDescNotFound);
  ASSERT_EQ(AEDeleteParam(&event, 'RWcn'), noErr);
  EXPECT_EQ(AEDeleteParam(&event, 'RWcn'), errAEDescNotFound);

  // Attributes belong to events only.
  ScopedDesc rec;
  AECreateList(nullptr, 0, true, &rec);
  EXPECT_EQ(AEPutAttributePtr(&rec, keyTimeoutAttr, typeSInt32, &timeout, 4), errAENotAppleEvent);

  // The handle of an event stays the same while it changes.
  Handle h = event.d.dataHandle;
  // Parameters live behind the handle, so code that kept a bare copy of the AEDesc still refers to
  // the same event after a change.
  AEPutParamPtr(&event, 'more', typeText, "x", 1);
  EXPECT_EQ(event.d.dataHandle, h);
}

TEST(AEDescriptors, FileSpecsAreSeventyBytesAndFillTheStruct) {
  FSSpec spec{};
  spec.vRefNum = -3;
  spec.parID = 1234;
  spec.name[0] = 4;
  std::memcpy(spec.name + 1, "file", 4);
  ScopedDesc d;
  ASSERT_EQ(AECreateDesc(typeFSS, &spec, sizeof spec, &d), noErr);
  // Two bytes for the volume, four for the directory and 64 for the name make 70, whatever padding
  // the struct itself has.
  EXPECT_EQ(AEGetDescDataSize(&d), 70);
  FSSpec back{};
  ASSERT_EQ(AEGetDescData(&d, &back, sizeof back), noErr);
  EXPECT_EQ(back.vRefNum, -3);
  EXPECT_EQ(back.parID, 1234);
  EXPECT_EQ(std::memcmp(back.name, spec.name, 5), 0);
}

}  // namespace
