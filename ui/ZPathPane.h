// A pane showing a POSIX path (UTF-8, as the File Manager gives it) on one
// line, shortened in the middle to fit and keeping the file name whole when
// it can. Class ID 'PthP'; stream data after the pane's: text traits ID (2
// bytes), whole path (1 byte). A pane without a path is disabled.
//
// The path is kept as its folder part (up to and including the last "/") and
// its name part; a later path in the same folder changes only the name.
// Paths of 2048 bytes or more, and relative paths that cannot be resolved,
// clear the pane; bytes that are not UTF-8 are shown as replacement
// characters.
#pragma once

#include <string>

#include "platform/files/Files.h"
#include "platform/ui/core/LPane.h"

class ZPathPane : public LPane {
 public:
  static constexpr ClassIDT class_ID = FourCC("PthP");
  static constexpr size_t kMaxPathBytes = 2048;

  ZPathPane();
  ZPathPane(const SPaneInfo& info, ResIDT textTraitsID, Boolean wholePath);
  explicit ZPathPane(LStream* stream);
  ~ZPathPane() override;

  // Null or empty: ClearPath.
  void SetPath(const char* path);
  void SetPathFromRef(const FSRef* ref);
  void SetPathFromSpec(const FSSpec* spec);
  void ClearPath();
  void SetTextTraits(ResIDT textTraitsID);
  void SetWholePath(Boolean wholePath);

  bool HasPath() const { return fHasPath; }
  const std::string& GetFolderPart() const { return fFolder; }
  const std::string& GetNamePart() const { return fName; }
  ResIDT GetTextTraits() const { return fTextTraitsID; }
  Boolean GetWholePath() const { return fWholePath; }
  // The text drawn in a frame `width` pixels wide (in the current port's font).
  std::string DisplayText(SInt16 width) const;

  void DrawSelf() override;

 protected:
  void ActivateSelf() override;
  void DeactivateSelf() override;
  void EnableSelf() override;
  void DisableSelf() override;

 private:
  void SetEnabledAndRefresh(bool enabled);

  std::string fFolder;
  std::string fName;
  bool fHasPath = false;
  ResIDT fTextTraitsID = 0;
  Boolean fWholePath = false;
};

// UTF-8 with every byte that is not part of a valid sequence replaced by
// U+FFFD.
std::string ValidUTF8(const std::string& bytes);

// Registers 'PthP' with the class registrar.
void RegisterPathPaneClasses();
