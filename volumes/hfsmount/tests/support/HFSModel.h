// A model of a folder tree kept beside a volume: random creations, writes
// (with gaps), size changes, renames, moves and deletions go through the File
// Manager and into the model alike, and the volume's tree is compared with
// the model. Names are ASCII and compared without regard to case, as both
// formats do; each call's result must be the one the model expects.
#pragma once

#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/files/Files.h"

namespace hfstest {

class VolumeModel {
 public:
  struct Node {
    bool folder = false;
    UInt32 parent = 0;
    std::u16string name;
    std::string data;
    std::string rsrc;
    bool invisible = false;
    FSRef ref{};
    std::map<std::string, UInt32> children;  // lower-case name -> node ID
  };

  // `capacity`: bytes the model lets its files hold in all.
  VolumeModel(const FSRef& root, bool hfsPlus, unsigned seed, UInt64 capacity, size_t largestWrite);

  // Runs `count` random operations; stops at the first unexpected result.
  void Step(int count);
  // Adds a failure for each difference between the volume's tree and the
  // model; `contents` compares every fork's bytes too.
  void ExpectSame(bool contents);

  // Every item by path (components joined with `separator`; folders end
  // with it), as a reader of the medium names them.
  std::map<std::string, const Node*> Paths(char separator) const;
  const std::map<UInt32, Node>& Nodes() const { return fNodes; }
  size_t Files() const;
  size_t Folders() const;
  int operations() const { return fOperations; }

 private:
  UInt32 RandomItem(bool folders, bool files);
  std::u16string RandomName();
  bool NameTaken(UInt32 folder, const std::u16string& name, UInt32 except = 0) const;
  bool Inside(UInt32 item, UInt32 folder) const;
  // Folders below the root down to an item, and the levels below it.
  int Depth(UInt32 id) const;
  int Height(UInt32 id) const;
  UInt64 Stored() const;

  void Create(bool folder);
  void Write(bool resource);
  // Appends to two files in turn, so that their runs interleave.
  void Interleave();
  void Append(UInt32 id, size_t length);
  void Resize();
  void Rename();
  void Move();
  void Delete();
  void ToggleInvisible();
  void ReadBack();
  void CompareFolder(UInt32 id, const std::string& where, bool contents);

  std::map<UInt32, Node> fNodes;
  std::mt19937 fRandom;
  bool fPlus;
  UInt64 fCapacity;
  size_t fLargestWrite;
  int fOperations = 0;
};

std::string Lower(const std::u16string& name);

}  // namespace hfstest
