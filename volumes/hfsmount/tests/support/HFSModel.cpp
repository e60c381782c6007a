/*
 * Drives random File Manager calls against a mounted volume and mirrors them in fNodes, a table
 * keyed by node ID. Step draws an operation, which picks its items with RandomItem, makes the
 * call, works out the expected result code from the table and changes the table only after a call
 * that succeeded. Parent links and the children maps describe the same tree from both ends and
 * must change together. ExpectSame walks the volume from the root and looks up what it finds by
 * node ID, while Paths turns the table into names for outside readers.
 */
#include "volumes/hfsmount/tests/support/HFSModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "platform/toolbox/BigEndian.h"
#include "volumes/hfsmount/tests/support/HFSTestSupport.h"

namespace hfstest {

namespace {

constexpr UInt32 kRoot = fsRtDirID;
// Trees no deeper than the readers follow (paths well within their limits).
constexpr int kMaxDepth = 10;

// A failing call is recorded as a failure but does not stop the caller, which then works with
// whatever the zeroed structure holds.
FSCatalogInfo InfoOf(const FSRef& ref, FSCatalogInfoBitmap which) {
  FSCatalogInfo info{};
  EXPECT_EQ(noErr, FSGetCatalogInfo(&ref, which, &info, nullptr, nullptr, nullptr));
  return info;
}

}  // namespace

// Makes the key of the children maps. Any character beyond ASCII becomes a question mark, so such
// names could collide; the names generated here are ASCII.
std::string Lower(const std::u16string& name) {
  std::string s;
  for (char16_t c : name) s.push_back(char(std::tolower(c < 0x80 ? int(c) : '?')));
  return s;
}

// The root is entered by hand with an empty name and no entry in any children map. Its parent,
// fsRtParID, has no node and is where Inside stops climbing.
VolumeModel::VolumeModel(const FSRef& root, bool hfsPlus, unsigned seed, UInt64 capacity, size_t largestWrite)
    : fRandom(seed), fPlus(hfsPlus), fCapacity(capacity), fLargestWrite(largestWrite) {
  Node& r = fNodes[kRoot];
  r.folder = true;
  r.parent = fsRtParID;
  r.ref = root;
}

size_t VolumeModel::Files() const {
  return size_t(std::count_if(fNodes.begin(), fNodes.end(), [](const auto& n) { return !n.second.folder; }));
}

// The root is a folder node too, but is not counted.
size_t VolumeModel::Folders() const { return fNodes.size() - Files() - 1; }

// Counts logical bytes, gaps included, not the allocation blocks behind them.
UInt64 VolumeModel::Stored() const {
  UInt64 n = 0;
  for (const auto& [id, node] : fNodes) n += node.data.size() + node.rsrc.size();
  return n;
}

// Returns 0 when nothing qualifies. Asking for folders can return the root, so operations that
// must leave it alone test for kRoot themselves.
UInt32 VolumeModel::RandomItem(bool folders, bool files) {
  std::vector<UInt32> ids;
  for (const auto& [id, node] : fNodes)
    if ((node.folder && folders) || (!node.folder && files)) ids.push_back(id);
  if (ids.empty()) return 0;
  return ids[std::uniform_int_distribution<size_t>(0, ids.size() - 1)(fRandom)];
}

std::u16string VolumeModel::RandomName() {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGH 0123456789._-";
  // Now and then a name no path can reach.
  if (fRandom() % 200 == 0) return fRandom() % 2 ? u"." : u"..";
  // 24 characters stay under the 31 that an HFS name may have.
  size_t length = std::uniform_int_distribution<size_t>(1, fPlus ? 40 : 24)(fRandom);
  std::u16string name;
  for (size_t i = 0; i < length; ++i)
    name.push_back(char16_t(kLetters[std::uniform_int_distribution<size_t>(0, sizeof kLetters - 2)(fRandom)]));
  return name;
}

// A rename passes the item's own ID as the exception, so that changing only the case of its name
// is no clash.
bool VolumeModel::NameTaken(UInt32 folder, const std::u16string& name, UInt32 except) const {
  const Node& f = fNodes.at(folder);
  auto it = f.children.find(Lower(name));
  return it != f.children.end() && it->second != except;
}

// Climbs from the folder through its parents, so an item counts as inside itself, as the refusal
// of a move into itself needs.
bool VolumeModel::Inside(UInt32 item, UInt32 folder) const {
  for (UInt32 id = folder; id != fsRtParID; id = fNodes.at(id).parent)
    if (id == item) return true;
  return false;
}

// The root has depth 0 and an item directly in it depth 1.
int VolumeModel::Depth(UInt32 id) const {
  int depth = 0;
  for (UInt32 up = id; up != kRoot; up = fNodes.at(up).parent) ++depth;
  return depth;
}

// A file or an empty folder has height 0; a folder holding a folder that holds one file has height
// 2.
int VolumeModel::Height(UInt32 id) const {
  int height = 0;
  for (const auto& [lower, child] : fNodes.at(id).children) height = std::max(height, 1 + Height(child));
  return height;
}

void VolumeModel::Step(int count) {
  std::uniform_int_distribution<int> pick(0, 99);
  // Stops once anything has failed, since volume and model may then differ and later mismatches
  // would only be consequences.
  for (int i = 0; i < count && !::testing::Test::HasFatalFailure() && !::testing::Test::HasNonfatalFailure(); ++i) {
    ++fOperations;
    // Percentages by range: below 22 is a new file, 22 to 29 a new folder, 78 to 92 a deletion.
    // Creations outnumber deletions 30 to 15, so the tree tends to grow.
    int p = pick(fRandom);
    if (p < 22)
      Create(false);
    else if (p < 30)
      Create(true);
    else if (p < 46)
      Write(false);
    else if (p < 48)
      Interleave();
    else if (p < 54)
      Write(true);
    else if (p < 62)
      Resize();
    else if (p < 70)
      Rename();
    else if (p < 78)
      Move();
    else if (p < 93)
      Delete();
    else if (p < 96)
      ToggleInvisible();
    else
      ReadBack();
  }
}

void VolumeModel::Create(bool folder) {
  UInt32 parent = RandomItem(true, false);
  // A parent at depth 9 may still take an item, which then lies at depth 10.
  if (Depth(parent) >= kMaxDepth) return;
  std::u16string name = RandomName();
  Node& p = fNodes[parent];
  FSRef ref{};
  UInt32 newID = 0;
  OSErr err = folder ? FSCreateDirectoryUnicode(&p.ref, name.size(), reinterpret_cast<const UniChar*>(name.data()),
                                                kFSCatInfoNone, nullptr, &ref, nullptr, &newID)
                     : FSCreateFileUnicode(&p.ref, name.size(), reinterpret_cast<const UniChar*>(name.data()),
                                           kFSCatInfoNone, nullptr, &ref, nullptr);
  // These names are not in any children map, so the model would otherwise expect success.
  if (name == u"." || name == u"..") {
    EXPECT_EQ(err, bdNamErr) << "create " << Narrow(name);
    return;
  }
  if (NameTaken(parent, name)) {
    EXPECT_EQ(err, dupFNErr) << "create " << Narrow(name);
    return;
  }
  ASSERT_EQ(err, noErr) << "create " << Narrow(name);
  // Files report no ID on creation, so it is read back through the new ref; for folders it must
  // also match the ID the call returned.
  UInt32 id = InfoOf(ref, kFSCatInfoNodeID).nodeID;
  ASSERT_EQ(fNodes.count(id), 0u) << "a node ID given twice";
  if (folder) {
    EXPECT_EQ(id, newID);
  }
  Node& n = fNodes[id];
  n.folder = folder;
  n.parent = parent;
  n.name = name;
  n.ref = ref;
  // Without this entry the item would be reachable by ID but missing from its folder in NameTaken
  // and CompareFolder.
  fNodes[parent].children[Lower(name)] = id;
}

void VolumeModel::Write(bool resource) {
  UInt32 id = RandomItem(false, true);
  if (id == 0) return;
  Node& n = fNodes[id];
  std::string& fork = resource ? n.rsrc : n.data;
  size_t length = std::uniform_int_distribution<size_t>(1, fLargestWrite)(fRandom);
  // Mostly appends and overwrites; now and then a gap past the end.
  size_t at = std::uniform_int_distribution<size_t>(0, fork.size() + (fRandom() % 4 == 0 ? fLargestWrite : 0))(fRandom);
  // The fork's old length is replaced, not added to, so it is allowed for on the right, which
  // avoids an unsigned subtraction. With 900 bytes stored, a fork of 100, an append of 50 and a
  // capacity of 1000, 1050 is within 1100 and the write goes ahead, leaving 950.
  if (Stored() + at + length > fCapacity + fork.size()) return;
  std::string bytes(length, '\0');
  UInt32 seed = UInt32(fRandom());
  // Each byte depends on the seed and its position, so data put in the wrong place or left from an
  // earlier write is likely to show.
  for (size_t i = 0; i < length; ++i) bytes[i] = char((seed + i * 2654435761u) >> 13);
  HFSUniStr255 forkName{};
  // A name of length zero opens the data fork.
  if (resource) FSGetResourceForkName(&forkName);
  FSIORefNum refNum = 0;
  ASSERT_EQ(noErr, FSOpenFork(&n.ref, forkName.length, forkName.unicode, fsRdWrPerm, &refNum));
  ByteCount done = 0;
  OSErr err = FSWriteFork(refNum, fsFromStart, SInt64(at), length, bytes.data(), &done);
  // Closed before the result is asserted, because a failing ASSERT returns at once and would leave
  // the fork open.
  FSCloseFork(refNum);
  ASSERT_EQ(err, noErr) << "write " << Narrow(n.name) << " at " << at << " length " << length;
  // A gap past the old end reads as zeros.
  if (fork.size() < at + length) fork.resize(at + length, '\0');
  std::memcpy(fork.data() + at, bytes.data(), length);
}

// Writes at the logical end of the data fork, opening and closing it for each piece. The caller
// has already checked the capacity.
void VolumeModel::Append(UInt32 id, size_t length) {
  Node& n = fNodes[id];
  std::string bytes(length, '\0');
  for (size_t i = 0; i < length; ++i) bytes[i] = char(fRandom());
  FSIORefNum refNum = 0;
  ASSERT_EQ(noErr, FSOpenFork(&n.ref, 0, nullptr, fsRdWrPerm, &refNum));
  ByteCount done = 0;
  OSErr err = FSWriteFork(refNum, fsFromLEOF, 0, length, bytes.data(), &done);
  FSCloseFork(refNum);
  ASSERT_EQ(err, noErr) << "append to " << Narrow(n.name);
  n.data += bytes;
}

void VolumeModel::Interleave() {
  UInt32 a = RandomItem(false, true), b = RandomItem(false, true);
  // If a is not 0 there is at least one file, so b is not 0 either.
  if (a == 0 || a == b) return;
  const size_t piece = 1 + fRandom() % 2000;
  // Twelve rounds of two appends make 24 pieces, at most 48000 bytes.
  if (Stored() + 24 * piece > fCapacity) return;
  // An ASSERT in Append leaves only Append, so the loop has to look for the failure itself.
  for (int i = 0; i < 12 && !::testing::Test::HasFailure(); ++i) {
    Append(a, piece);
    Append(b, piece);
  }
}

void VolumeModel::Resize() {
  UInt32 id = RandomItem(false, true);
  if (id == 0) return;
  Node& n = fNodes[id];
  bool resource = fRandom() % 4 == 0;
  std::string& fork = resource ? n.rsrc : n.data;
  // Half the draws shrink the fork or keep its size, down to empty; the others grow it by up to
  // the largest write.
  size_t size = fRandom() % 2 ? std::uniform_int_distribution<size_t>(0, fork.size())(fRandom)
                              : fork.size() + std::uniform_int_distribution<size_t>(0, fLargestWrite)(fRandom);
  if (size > fork.size() && Stored() + size - fork.size() > fCapacity) return;
  HFSUniStr255 forkName{};
  if (resource) FSGetResourceForkName(&forkName);
  FSIORefNum refNum = 0;
  ASSERT_EQ(noErr, FSOpenFork(&n.ref, forkName.length, forkName.unicode, fsRdWrPerm, &refNum));
  OSErr err = FSSetForkSize(refNum, fsFromStart, SInt64(size));
  // No size is -1, so a size call that stores nothing fails the comparison below.
  SInt64 now = -1;
  FSGetForkSize(refNum, &now);
  FSCloseFork(refNum);
  ASSERT_EQ(err, noErr) << "resize " << Narrow(n.name) << " to " << size;
  // Growth is filled with zeros, which later reads of the volume must then return.
  fork.resize(size, '\0');
  EXPECT_EQ(now, SInt64(size));
}

void VolumeModel::Rename() {
  UInt32 id = RandomItem(true, true);
  if (id == 0 || id == kRoot) return;
  Node& n = fNodes[id];
  // One rename in five starts from the item's present name. Unless its case is flipped below, that
  // renames the item to exactly what it is called, which must succeed.
  std::u16string name = fRandom() % 5 == 0 ? std::u16string(n.name) : RandomName();
  if (fRandom() % 5 == 0) {
    // The same name in another case.
    for (char16_t& c : name) {
      if (c < 0x80 && std::isalpha(int(c)))
        c = char16_t(std::isupper(int(c)) ? std::tolower(int(c)) : std::toupper(int(c)));
    }
  }
  OSErr err = FSRenameUnicode(&n.ref, name.size(), reinterpret_cast<const UniChar*>(name.data()), 0,
                              nullptr);
  if (name == u"." || name == u"..") {
    EXPECT_EQ(err, bdNamErr) << "rename " << Narrow(n.name) << " to " << Narrow(name);
    return;
  }
  if (NameTaken(n.parent, name, id)) {
    EXPECT_EQ(err, dupFNErr) << "rename " << Narrow(n.name) << " to " << Narrow(name);
    return;
  }
  ASSERT_EQ(err, noErr) << "rename " << Narrow(n.name) << " to " << Narrow(name);
  Node& p = fNodes[n.parent];
  // The old key goes first: for a change from Ab to aB both keys are ab, and erasing after the
  // insertion would remove the new entry.
  p.children.erase(Lower(n.name));
  n.name = name;
  p.children[Lower(name)] = id;
}

void VolumeModel::Move() {
  UInt32 id = RandomItem(true, true);
  UInt32 to = RandomItem(true, false);
  if (id == 0 || id == kRoot || to == 0) return;
  // A move of a folder into itself skips the depth test, so its refusal is still tried. Otherwise
  // a folder of height 2 may go into one at depth 7, giving 7 + 1 + 2 = 10, but not at depth 8.
  if (!Inside(id, to) && Depth(to) + 1 + Height(id) > kMaxDepth) return;
  Node& n = fNodes[id];
  OSErr err = FSMoveObject(&n.ref, &fNodes[to].ref, nullptr);
  // Tested before NameTaken, which would find the item itself in its own folder and expect a
  // duplicate.
  if (n.parent == to) {
    EXPECT_EQ(err, noErr);
    return;
  }
  if (n.folder && Inside(id, to)) {
    EXPECT_EQ(err, badMovErr) << "move " << Narrow(n.name) << " into itself";
    return;
  }
  if (NameTaken(to, n.name)) {
    EXPECT_EQ(err, dupFNErr) << "move " << Narrow(n.name);
    return;
  }
  ASSERT_EQ(err, noErr) << "move " << Narrow(n.name);
  fNodes[n.parent].children.erase(Lower(n.name));
  n.parent = to;
  fNodes[to].children[Lower(n.name)] = id;
}

void VolumeModel::Delete() {
  // Folders are candidates in one draw out of three; with no files and no folders asked for, the
  // result is 0.
  UInt32 id = RandomItem(fRandom() % 3 == 0, true);
  if (id == 0 || id == kRoot) return;
  Node& n = fNodes[id];
  OSErr err = FSDeleteObject(&n.ref);
  // The volume must refuse a folder with items in it, and the model keeps it unchanged.
  if (n.folder && !n.children.empty()) {
    EXPECT_EQ(err, fBsyErr) << "delete the full folder " << Narrow(n.name);
    return;
  }
  ASSERT_EQ(err, noErr) << "delete " << Narrow(n.name);
  // The parent's entry is removed while n still exists, since erasing the node leaves the
  // reference dangling.
  fNodes[n.parent].children.erase(Lower(n.name));
  fNodes.erase(id);
}

void VolumeModel::ToggleInvisible() {
  UInt32 id = RandomItem(true, true);
  if (id == 0 || id == kRoot) return;
  Node& n = fNodes[id];
  FSCatalogInfo info = InfoOf(n.ref, kFSCatInfoFinderInfo);
  // The Finder flags lie at offset 8 for both kinds of item: after a file's type and creator, or
  // after a folder's window rectangle. The rest of the Finder info is written back as it was read.
  UInt16 flags = GetBE16(info.finderInfo + 8);
  flags ^= kIsInvisible;
  PutBE16(info.finderInfo + 8, flags);
  ASSERT_EQ(noErr, FSSetCatalogInfo(&n.ref, kFSCatInfoFinderInfo, &info));
  n.invisible = !n.invisible;
}

void VolumeModel::ReadBack() {
  UInt32 id = RandomItem(false, true);
  if (id == 0) return;
  const Node& n = fNodes[id];
  EXPECT_EQ(ReadFork(n.ref, false), n.data) << Narrow(n.name);
  EXPECT_EQ(ReadFork(n.ref, true), n.rsrc) << Narrow(n.name);
}

void VolumeModel::CompareFolder(UInt32 id, const std::string& where, bool contents) {
  const Node& folder = fNodes.at(id);
  FSIterator it = nullptr;
  // The ref dates from the item's creation and is not renewed by Rename or Move, so this also
  // checks that it still finds a folder that was renamed or moved since.
  ASSERT_EQ(noErr, FSOpenIterator(&folder.ref, kFSIterateFlat, &it));
  std::map<std::string, UInt32> seen;
  while (true) {
    ItemCount n = 0;
    FSCatalogInfo info{};
    HFSUniStr255 name{};
    FSRef ref{};
    OSErr err = FSGetCatalogInfoBulk(it, 1, &n, nullptr,
                                     kFSCatInfoNodeFlags | kFSCatInfoNodeID | kFSCatInfoParentDirID |
                                         kFSCatInfoDataSizes | kFSCatInfoRsrcSizes | kFSCatInfoFinderInfo |
                                         kFSCatInfoValence,
                                     &info, &ref, nullptr, &name);
    // The item is taken before the error is looked at, so one delivered together with the end of
    // the listing still counts.
    if (n == 1) {
      std::u16string u(reinterpret_cast<char16_t*>(name.unicode), name.length);
      std::string path = where + "/" + Narrow(u);
      auto model = fNodes.find(info.nodeID);
      if (model == fNodes.end()) {
        ADD_FAILURE() << "not in the model: " << path;
      } else {
        const Node& m = model->second;
        EXPECT_EQ(Narrow(u), Narrow(m.name)) << path;
        EXPECT_EQ(m.parent, info.parentDirID) << path;
        EXPECT_EQ(m.folder, (info.nodeFlags & kFSNodeIsDirectoryMask) != 0) << path;
        EXPECT_EQ(m.invisible, (GetBE16(info.finderInfo + 8) & kIsInvisible) != 0) << path;
        if (m.folder) {
          EXPECT_EQ(info.valence, m.children.size()) << path;
        } else {
          EXPECT_EQ(info.dataLogicalSize, m.data.size()) << path;
          EXPECT_EQ(info.rsrcLogicalSize, m.rsrc.size()) << path;
          // Physical size counts whole allocation blocks, so it can exceed the logical size but
          // not fall below it.
          EXPECT_GE(info.dataPhysicalSize, info.dataLogicalSize) << path;
          if (contents) {
            EXPECT_EQ(ReadFork(ref, false), m.data) << path;
            EXPECT_EQ(ReadFork(ref, true), m.rsrc) << path;
          }
        }
      }
      seen[Lower(u)] = info.nodeID;
    }
    if (err) {
      EXPECT_EQ(err, errFSNoMoreItems);
      break;
    }
  }
  FSCloseIterator(it);
  // The lookups above catch items the model lacks; this comparison also catches items that the
  // iterator left out.
  EXPECT_EQ(seen, folder.children) << "items of " << where << "/";
  // Descends by the model's children, not the listing, so a folder missing from the volume is
  // still visited.
  for (const auto& [lower, child] : folder.children)
    if (fNodes.at(child).folder) CompareFolder(child, where + "/" + Narrow(fNodes.at(child).name), contents);
}

void VolumeModel::ExpectSame(bool contents) { CompareFolder(kRoot, "", contents); }

// A file b in a folder A becomes A/b and the folder A/, with no separator in front. The pointers
// lead into fNodes and hold only while their nodes are not deleted.
std::map<std::string, const VolumeModel::Node*> VolumeModel::Paths(char separator) const {
  std::map<std::string, const Node*> paths;
  for (const auto& [id, node] : fNodes) {
    if (id == kRoot) continue;
    std::string path = Narrow(node.name);
    for (UInt32 up = node.parent; up != kRoot; up = fNodes.at(up).parent)
      path = Narrow(fNodes.at(up).name) + separator + path;
    if (node.folder) path += separator;
    paths[path] = &node;
  }
  return paths;
}

}  // namespace hfstest
