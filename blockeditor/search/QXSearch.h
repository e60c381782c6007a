// One search of a window's I/O (bytes block by block, or the catalog of its
// volume): run, run again from the last hit, and report. The window that
// asked answers where it stands and shows what was found.
#pragma once

#include "platform/toolbox/ToolboxTypes.h"

class QXSearchable;
class ZIO;

class QXSearch {
 public:
  QXSearch(ZIO* io, QXSearchable* searchable) : fIO(io), fSearchable(searchable) {}
  virtual ~QXSearch() = default;
  QXSearch(const QXSearch&) = delete;
  QXSearch& operator=(const QXSearch&) = delete;

  virtual void Search(const void* pattern, UInt32 length) = 0;
  virtual void SearchAgain(Boolean continueInBlock) = 0;
  virtual void Report() = 0;
  virtual Boolean HasResult() = 0;

  // Set by Stop in the progress window; Report clears it.
  void SetCancelled(Boolean cancelled) { fCancelled = cancelled; }
  Boolean IsCancelled() const { return fCancelled; }

  ZIO* GetIO() const { return fIO; }
  QXSearchable* GetSearchable() const { return fSearchable; }

 protected:
  ZIO* fIO;  // borrowed
  Boolean fCancelled = false;
  QXSearchable* fSearchable;
};
