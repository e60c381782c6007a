// Tells a program when the shared disk table was replaced since it last
// looked, so it re-reads the table only then.
//
// The table is never changed in place: every change writes a new file and
// renames it over the old one. An inode number and mtime do not tell two
// tables apart, though: two changes within one mtime tick can give the new
// table the inode the old one just freed. The watch keeps the table it last
// saw open, so that inode stays in use and the next table always has
// another one.
#pragma once

class DiskTableWatch {
 public:
  DiskTableWatch() = default;
  ~DiskTableWatch();
  DiskTableWatch(const DiskTableWatch&) = delete;
  DiskTableWatch& operator=(const DiskTableWatch&) = delete;

  // True on the first look, and after each replacement, removal or
  // (re)appearance of the table; false while the table is the one last seen.
  // Call it before reading the table, so a change made during the read is
  // seen at the next look.
  bool Changed();

 private:
  int fHeld = -1;  // the table last seen, open; -1 when there was none
  bool fLooked = false;
};
