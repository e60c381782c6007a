// The byte-store interface: selectors, positions, writes that need growth,
// forwarding stores and their clones.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "storage/io/ZChunkedIO.h"
#include "storage/io/ZChunkedWithOffsetIO.h"
#include "storage/io/ZHandleIO.h"
#include "storage/io/ZIO.h"
#include "storage/io/ZIOEndianizer.h"
#include "storage/io/ZMultiRangeIO.h"
#include "storage/io/ZNullIO.h"
#include "storage/io/ZUsesProxyIO.h"

namespace {

IOInfo QueryInfo(ZIO* io, OSType selector) {
  // The odd preset makes a selector that answers noErr without storing anything fail the caller's
  // comparison.
  IOInfo answer = -12345;
  EXPECT_EQ(noErr, io->GetInfo(selector, &answer)) << std::hex << selector;
  return answer;
}

// Writes into an empty store, so the text gets in through WriteAt's growth. The caller receives
// the single reference made by new and has to adopt it, as ZIORef does when its second argument is
// false.
ZHandleIO* NewMemory(const char* text) {
  ZHandleIO* io = new ZHandleIO(0);
  UInt32 n = UInt32(std::strlen(text));
  UInt32 moved = 0;
  EXPECT_EQ(noErr, io->WriteAt(text, 0, n, &moved));
  EXPECT_EQ(n, moved);
  return io;
}

std::string ReadAll(ZIO* io) {
  std::string s(io->GetLength(), '\0');
  UInt32 moved = 0;
  if (!s.empty()) {
    EXPECT_EQ(noErr, io->ReadAt(s.data(), 0, UInt32(s.size()), &moved));
  }
  // Cut to the count really moved, so a short read shows up as a shorter string instead of
  // trailing zeros.
  return s.substr(0, moved);
}

TEST(ZIOInterface, BaseStoreWalksDownTheChain) {
  ZIORef memory(NewMemory("0123456789abcdef"), false);
  ZChunkedIORef chunked(memory, 4);
  // Chunk size 4, two chunks, starting at byte 4: the window covers bytes 4 to 11 of the memory
  // store.
  ZChunkedWithOffsetIORef window(chunked, 4, 2, 4);
  EXPECT_EQ(reinterpret_cast<IOInfo>(memory.Get()), QueryInfo(window, kIOInfoBaseStore));
  EXPECT_EQ(memory.Get(), window->GetBaseStore());

  // Without a proxy a forwarding store is its own innermost store.
  ZIORef lonely(new ZUsesProxyIO(), false);
  EXPECT_EQ(reinterpret_cast<IOInfo>(lonely.Get()), QueryInfo(lonely, kIOInfoBaseStore));
}

TEST(ZIOInterface, SelectorDefaultsAndUnknownSelectors) {
  ZIORef memory(new ZHandleIO(0), false);
  EXPECT_EQ(1, QueryInfo(memory, kIOInfoBlockSize));
  EXPECT_EQ(1, QueryInfo(memory, kIOInfoHasLength));
  EXPECT_EQ(1, QueryInfo(memory, kIOInfoHasPosition));
  EXPECT_EQ(1, QueryInfo(memory, kIOInfoRandomAccess));
  EXPECT_EQ(4194304, QueryInfo(memory, kIOInfoMaxTransfer));
  EXPECT_EQ(0, QueryInfo(memory, kIOInfoRefNum));

  IOInfo answer = 77;
  EXPECT_EQ(kIOErrUnknownSelector, memory->GetInfo('what', &answer));
  EXPECT_EQ(77, answer);  // untouched on error
  // GetInfo answers the transfer limit, but SetInfo does not know that selector at all. The two
  // length selectors below are known and refused, which is a different error.
  EXPECT_EQ(kIOErrUnknownSelector, memory->SetInfo(kIOInfoMaxTransfer, 1));
  EXPECT_EQ(kIOErrNotSettable, memory->SetInfo(kIOInfoHasLength, 1));
  EXPECT_EQ(kIOErrNotSettable, memory->SetInfo(kIOInfoLengthSettable, 1));
}

TEST(ZIOInterface, LengthSettableRules) {
  ZIORef memory(new ZHandleIO(0), false);
  EXPECT_EQ(1, QueryInfo(memory, kIOInfoLengthSettable));
  memory->SetWritable(false);
  EXPECT_EQ(0, QueryInfo(memory, kIOInfoLengthSettable));
  // Must come before the forwarding store is built: a store without a proxy takes its first
  // proxy's writability, so its own flag would otherwise start out clear.
  memory->SetWritable(true);

  // A forwarding store whose own flag is clear cannot change the length,
  // even though its proxy could.
  ZUsesProxyIORef forwarding(memory);
  EXPECT_EQ(1, QueryInfo(forwarding, kIOInfoLengthSettable));
  forwarding->SetWritable(false);
  EXPECT_EQ(0, QueryInfo(forwarding, kIOInfoLengthSettable));

  ZIORef null(new ZNullIO(), false);
  // Set so that the 0 below cannot be put down to a read-only store.
  null->SetWritable(true);
  EXPECT_EQ(0, QueryInfo(null, kIOInfoLengthSettable));
  // This window and the range view below sit on a writable store whose own length is settable, so
  // their 0 comes from the views themselves.
  ZChunkedWithOffsetIORef window(memory, 1, 4, 0);
  EXPECT_EQ(0, QueryInfo(window, kIOInfoLengthSettable));
  IORange range{0, 4};
  ZMultiRangeIORef ranges(memory, 1, &range);
  EXPECT_EQ(0, QueryInfo(ranges, kIOInfoLengthSettable));
}

TEST(ZIOInterface, SetPositionClampsToTheLength) {
  ZIORef memory(NewMemory("abcdef"), false);
  EXPECT_EQ(noErr, memory->SetPosition(6));
  EXPECT_EQ(6u, memory->GetPosition());
  // Position 6 equals the length and is still valid; 7 is end of file and leaves the position at
  // 6.
  EXPECT_EQ(eofErr, memory->SetPosition(7));
  EXPECT_EQ(6u, memory->GetPosition());

  char buf[4] = {'x', 'x', 'x', 'x'};
  UInt32 moved = 99;
  EXPECT_EQ(eofErr, memory->ReadAt(buf, 1000, 4, &moved));
  EXPECT_EQ(0u, moved);
  EXPECT_EQ('x', buf[0]);
  // Moves the memory store off its end, so that the last check can tell the two positions apart: 6
  // in the forwarding store, 2 here.
  EXPECT_EQ(noErr, memory->SetPosition(2));

  // A forwarding store keeps its own position against the proxy's length.
  ZUsesProxyIORef forwarding(memory);
  EXPECT_EQ(eofErr, forwarding->SetPosition(100));
  EXPECT_EQ(6u, forwarding->GetPosition());
  EXPECT_EQ(2u, memory->GetPosition());
}

TEST(ZIOInterface, WriteAtGrowsOrAnswersFixedLength) {
  ZIORef memory(NewMemory("abc"), false);
  UInt32 moved = 0;
  EXPECT_EQ(noErr, memory->WriteAt("Z", 5, 1, &moved));
  EXPECT_EQ(1u, moved);
  // Writing at 5 in a store of 3 bytes fills bytes 3 and 4 with zeros and gives length 6. The
  // expected string needs its explicit length, or it would stop at the first zero.
  EXPECT_EQ(std::string("abc\0\0Z", 6), ReadAll(memory));

  ZChunkedWithOffsetIORef window(memory, 1, 6, 0);
  moved = 99;
  // The window is fixed at six one-byte chunks, so position 7 is refused although the memory store
  // beneath could grow; its length stays 6.
  EXPECT_EQ(kIOErrFixedLength, window->WriteAt("Q", 7, 1, &moved));
  EXPECT_EQ(0u, moved);
  EXPECT_EQ(6u, memory->GetLength());

  memory->SetWritable(false);
  moved = 99;
  // A write refused for permission must leave the position where it was, not move it to the target
  // 0.
  UInt64 before = memory->GetPosition();
  EXPECT_EQ(wPrErr, memory->WriteAt("Q", 0, 1, &moved));
  EXPECT_EQ(0u, moved);
  EXPECT_EQ(before, memory->GetPosition());
}

TEST(ZIOInterface, ForwardingStoreOverReadOnlyProxyStaysReadOnly) {
  ZIORef memory(NewMemory("abcd"), false);
  memory->SetWritable(false);
  ZUsesProxyIORef forwarding(memory);
  EXPECT_FALSE(forwarding->IsWritable());
  // Setting the store's own flag is not enough, because IsWritable also asks the proxy.
  forwarding->SetWritable(true);
  EXPECT_FALSE(forwarding->IsWritable());

  // A read-only view refuses direct writes, not only WriteAt.
  memory->SetWritable(true);
  // Attached while the memory store is writable, so the refusal below can come only from the
  // view's own cleared flag.
  ZUsesProxyIORef view(memory);
  view->SetWritable(false);
  UInt32 moved = 99;
  EXPECT_EQ(wPrErr, view->Write("zz", 2, &moved));
  EXPECT_EQ(0u, moved);
  EXPECT_EQ("abcd", ReadAll(memory));
}

TEST(ZIOInterface, ReplacingTheProxyKeepsTheOwnFlag) {
  ZIORef a(NewMemory("aaaa"), false);
  ZIORef b(NewMemory("bbbb"), false);
  b->SetWritable(false);
  ZUsesProxyIORef forwarding(a);
  EXPECT_TRUE(forwarding->IsWritable());
  // One reference is held by the test and one by the forwarding store; replacing the proxy must
  // give the second back.
  EXPECT_EQ(2, a->GetRefCount());
  // The own flag, set from the first proxy, is not taken again from the second. The store reads as
  // read-only just while b is, and turns writable with b without being touched itself.
  forwarding->SetProxy(b);
  EXPECT_EQ(1, a->GetRefCount());
  EXPECT_EQ(2, b->GetRefCount());
  EXPECT_FALSE(forwarding->IsWritable());
  b->SetWritable(true);
  EXPECT_TRUE(forwarding->IsWritable());
}

TEST(ZIOInterface, ShallowCloneSharesTheProxy) {
  ZIORef memory(NewMemory("0123456789"), false);
  ZChunkedIORef chunked(memory, 2);
  chunked->SetPosition(4);
  // Already includes the hold of the chunked view, so a shallow clone adds exactly one.
  SInt32 before = memory->GetRefCount();

  ZIO* copy = nullptr;
  ASSERT_EQ(noErr, chunked->Clone(&copy, false));
  ZIORef held(copy, false);
  // Relies on Clone making the same class as its source, which does not hold for every store; the
  // endianizer clones to a plain forwarding store.
  auto* clone = static_cast<ZChunkedIO*>(copy);
  EXPECT_EQ(memory.Get(), clone->GetProxy());
  EXPECT_EQ(before + 1, memory->GetRefCount());
  EXPECT_EQ(4u, clone->GetPosition());
  EXPECT_EQ(2u, clone->GetChunkSize());

  UInt32 moved = 0;
  ASSERT_EQ(noErr, clone->WriteAt("XY", 0, 2, &moved));
  EXPECT_EQ("XY23456789", ReadAll(memory));
  // Drops the last reference to the clone, whose destructor then releases the shared proxy.
  held.Clear();
  EXPECT_EQ(before, memory->GetRefCount());
}

TEST(ZIOInterface, DeepCloneOwnsACopyOfTheWholeChain) {
  ZIORef memory(NewMemory("0123456789"), false);
  ZUsesProxyIORef middle(memory);
  // Three chunks of 2 from byte 2: window positions 0 to 5 are bytes 2 to 7 of the memory store.
  ZChunkedWithOffsetIORef window(middle, 2, 3, 2);
  window->SetPosition(3);
  SInt32 memoryCount = memory->GetRefCount();
  SInt32 middleCount = middle->GetRefCount();

  ZIO* copy = nullptr;
  ASSERT_EQ(noErr, window->Clone(&copy, true));
  ZIORef held(copy, false);
  auto* clone = static_cast<ZChunkedWithOffsetIO*>(copy);
  // Unchanged counts show that the deep clone keeps no hold on any store of the source chain.
  EXPECT_EQ(memoryCount, memory->GetRefCount());
  EXPECT_EQ(middleCount, middle->GetRefCount());
  ZIO* cloneMiddle = clone->GetProxy();
  ASSERT_NE(nullptr, cloneMiddle);
  EXPECT_NE(middle.Get(), cloneMiddle);
  // Clone gives up its own reference to the proxy copy after SetProxy has retained it; a count of
  // 2 here would mean a leak.
  EXPECT_EQ(1, cloneMiddle->GetRefCount());  // held by the clone alone
  ZIO* cloneBase = clone->GetBaseStore();
  EXPECT_NE(memory.Get(), cloneBase);
  EXPECT_EQ(6u, clone->GetLength());
  EXPECT_EQ(3u, clone->GetPosition());

  UInt32 moved = 0;
  // Window position 0 is byte 2, so the letters replace "23", and only in the copied base store.
  ASSERT_EQ(noErr, clone->WriteAt("XY", 0, 2, &moved));
  EXPECT_EQ("0123456789", ReadAll(memory));
  EXPECT_EQ("01XY456789", ReadAll(cloneBase));
}

TEST(ZIOInterface, CloneOfAReadOnlyViewStaysReadOnly) {
  ZIORef memory(NewMemory("0123"), false);
  // The memory store stays writable, so a clone that took its flag from the proxy would fail here.
  // Both ways are tried because the deep clone attaches a copied proxy and the shallow one the
  // shared proxy.
  for (bool deep : {false, true}) {
    ZUsesProxyIORef view(memory);
    view->SetWritable(false);
    ZIO* copy = nullptr;
    ASSERT_EQ(noErr, view->Clone(&copy, deep));
    ZIORef held(copy, false);
    EXPECT_FALSE(copy->IsWritable()) << deep;
  }
}

TEST(ZIOInterface, EndianizerCarriesFlagsAndClonesPlain) {
  ZIORef memory(NewMemory("0123"), false);
  ZIOEndianizerRef endianizer(memory, 0);
  EXPECT_EQ(1, endianizer->GetFirstFlag());
  EXPECT_EQ(0, endianizer->GetSecondFlag());
  EXPECT_EQ("0123", ReadAll(endianizer));
  ZIO* copy = nullptr;
  ASSERT_EQ(noErr, endianizer->Clone(&copy, false));
  ZIORef held(copy, false);
  // The clone loses the endianizer class and its flags, so a copy must not be cast back to
  // ZIOEndianizer. The second check shows that it is still a forwarding store, and the last that
  // it reads the same bytes.
  EXPECT_EQ(nullptr, dynamic_cast<ZIOEndianizer*>(copy));
  EXPECT_NE(nullptr, dynamic_cast<ZUsesProxyIO*>(copy));
  EXPECT_EQ("0123", ReadAll(copy));
}

}  // namespace
