/*
 * Tests an array of Pascal strings kept in fixed-size elements, where longer input is cut to a
 * maximum chosen at creation. Small helpers convert between std::string and the length-prefixed
 * form so that whole arrays can be compared at once. One test covers storing, reading, cloning and
 * iterating, the other sorts the same words by three comparisons.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ZStringArray.h"
#include "platform/text/TextUtilities.h"

namespace {
std::string StringText(ConstStr255Param s) { return std::string(reinterpret_cast<const char*>(s) + 1, s[0]); }

// Builds a temporary Pascal string: the length byte first, then the text without a terminator. The
// input may hold at most 255 bytes, the most that one length byte can express.
struct PStr {
  explicit PStr(const std::string& s) {
    buf[0] = UInt8(s.size());
    std::memcpy(buf + 1, s.data(), s.size());
  }
  // The pointer refers into this object, so a temporary PStr is good only until the end of the
  // full expression that passes it.
  operator ConstStr255Param() const { return buf; }
  Str255 buf;
};

std::vector<std::string> All(const ZStringArray& a) {
  std::vector<std::string> v;
  Str255 s;
  for (UInt32 i = 0; i < a.GetCount(); ++i) {
    a.GetString(s, i);
    v.push_back(StringText(s));
  }
  return v;
}
}  // namespace

TEST(ZStringArray, StringsAreCutToTheMaximum) {
  ZStringArray* a = nullptr;
  ASSERT_EQ(ZStringArray::Create(8, 4, 0, &a), noErr);
  std::unique_ptr<ZStringArray> holder(a);
  // Eight characters plus the length byte.
  EXPECT_EQ(a->GetElementSize(), 9u);
  UInt32 index = 9;
  ASSERT_EQ(a->AppendString(PStr("abcdefghijkl"), &index), noErr);
  EXPECT_EQ(index, 0u);
  ASSERT_EQ(a->AppendString(PStr("xy")), noErr);
  ASSERT_EQ(a->InsertString(PStr(""), 1), noErr);
  EXPECT_EQ(a->InsertString(PStr("no"), 4), kArrayIndexErr);
  EXPECT_EQ(All(*a), (std::vector<std::string>{"abcdefgh", "", "xy"}));
  a->SetString(PStr("0123456789"), 1);
  Str255 s;
  // The stored string is "01234567" after the cut to eight; the extra argument limits only this
  // read, as the iterator later shows.
  a->GetString(s, 1, 3);
  EXPECT_EQ(StringText(s), "012");
  a->GetString(s, 3);  // the count: empty
  EXPECT_EQ(s[0], 0);

  ZArray* cloned = nullptr;
  ASSERT_EQ(a->Clone(&cloned), noErr);
  std::unique_ptr<ZArray> cloneHolder(cloned);
  auto* clone = dynamic_cast<ZStringArray*>(cloned);
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(clone->GetMaximumLength(), 8);
  EXPECT_EQ(All(*clone), All(*a));

  ZStringArray::Iterator it(a);
  ASSERT_TRUE(it.NextString(s, 2));
  EXPECT_EQ(StringText(s), "ab");
  ASSERT_TRUE(it.NextString(s));
  EXPECT_EQ(StringText(s), "01234567");
  ASSERT_TRUE(it.NextString(s));
  EXPECT_FALSE(it.NextString(s));
  // The failed NextString left the iterator at the end, so stepping back returns the last string,
  // "xy", cut to one character.
  ASSERT_TRUE(it.PreviousString(s, 1));
  EXPECT_EQ(StringText(s), "x");

  ZStringArray unset;
  unset.GetString(s, 0);
  EXPECT_EQ(s[0], 0);
  EXPECT_EQ(unset.AppendString(PStr("a")), kArrayNotInitializedErr);
}

TEST(ZStringArray, ThreeSortOrders) {
  // The escape ends at the t, which is not a hex digit, so the word is the single byte 0x87
  // followed by "tre".
  const std::vector<std::string> words = {"beta", "Alpha", "alp", "\x87tre", "Zulu", "apple", "b", "a"};
  ZStringArray a(32, 4, 0);
  for (const auto& w : words) ASSERT_EQ(a.AppendString(PStr(w)), noErr);

  // Byte order puts capitals before small letters and 0x87 after all of ASCII.
  a.Sort(ZStringArray::CompareExact, nullptr);
  EXPECT_EQ(All(a), (std::vector<std::string>{"Alpha", "Zulu", "a", "alp", "apple", "b", "beta",
                                               "\x87tre"}));
  // Ignoring case moves "Alpha" between "alp" and "apple", but the byte 0x87 still sorts last.
  a.Sort(ZStringArray::CompareNoCase, nullptr);
  EXPECT_EQ(All(a), (std::vector<std::string>{"a", "alp", "Alpha", "apple", "b", "beta", "Zulu",
                                               "\x87tre"}));
  a.Sort(ZStringArray::CompareInternational, nullptr);
  std::vector<std::string> sorted = All(a);
  // Neighbours are checked with CompareString itself rather than against a fixed list.
  for (size_t i = 1; i < sorted.size(); ++i)
    EXPECT_LE(CompareString(PStr(sorted[i - 1]), PStr(sorted[i]), nullptr), 0) << sorted[i - 1] << " " << sorted[i];
  // An accented letter sorts with its base letter, not after every ASCII one.
  EXPECT_LT(std::find(sorted.begin(), sorted.end(), "\x87tre") - sorted.begin(),
            std::find(sorted.begin(), sorted.end(), "b") - sorted.begin());
}
