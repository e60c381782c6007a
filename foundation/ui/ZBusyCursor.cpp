/*
 * Runs the busy-cursor animation and manages who owns its frames. The base constructor has pushed
 * the entry before Start looks outward for one with the same 'acur'; only when there is none are
 * the frames loaded. Spin works on the innermost entry and chooses between the live cursor and the
 * next frame. The frame counter lies in the 'acur' data itself, so entries that share frames
 * continue one sequence. On destruction, frames and cursors still in use elsewhere in the stack
 * change owner instead of being disposed of.
 */
#include "foundation/ui/ZBusyCursor.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "foundation/ZBusyCursorHost.h"
#include "platform/resources/ResourceManager.h"
#include "platform/toolbox/BigEndian.h"
#include "platform/toolbox/Clock.h"
#include "platform/events/Mouse.h"

namespace {

constexpr ResType kAnimatedCursorType = 0x61637572;  // 'acur'
constexpr size_t kAcurHeaderSize = 4;                // frame count, frame counter
constexpr size_t kAcurFrameSize = 4;                 // cursor ID, 16 reserved bits

// A detached handle no longer belongs to a resource file, so the Resource Manager cannot release
// it and it goes as plain memory.
void DisposeFrameHandle(Handle h, bool detached) {
  HUnlock(h);
  if (detached)
    DisposeHandle(h);
  else
    ReleaseResource(h);
}

// The busy cursor behind the lower libraries' host interface.
class BusyCursorHost final : public ZBusyCursorHost {
 public:
  void Begin(SInt16 acurID, bool followMouse, UInt32 frameInterval) override {
    fEntries.push_back(std::make_unique<ZBusyCursor>(acurID, followMouse, frameInterval));
  }
  void End() override {
    // An End without a Begin is ignored.
    if (!fEntries.empty()) fEntries.pop_back();
  }
  void Spin() override { ZBusyCursor::Spin(); }
  void Pause() override { ZBusyCursor::PauseSpinning(); }
  void Resume() override { ZBusyCursor::ResumeSpinning(); }
  bool IsSpinning() override { return ZBusyCursor::IsSpinning(); }

 private:
  std::vector<std::unique_ptr<ZBusyCursor>> fEntries;
};

}  // namespace

void ZBusyCursor::InstallHost() {
  // A static object, because the host interface keeps using the pointer after this returns.
  static BusyCursorHost host;
  ZBusyCursorHost::Install(&host);
}

ZBusyCursor::ZBusyCursor(SInt16 acurID, bool followMouse, UInt32 frameInterval) {
  Start(acurID, followMouse, frameInterval, true, false);
}

ZBusyCursor::ZBusyCursor(SInt16 acurID, bool followMouse, UInt32 frameInterval, bool spinningAllowed, bool detach) {
  Start(acurID, followMouse, frameInterval, spinningAllowed, detach);
}

// Runs inside the constructors, when the entry is already innermost and fNext is the entry outside
// it. The spinning flag is process-wide, so the value given here holds for the outer entries too.
void ZBusyCursor::Start(SInt16 acurID, bool followMouse, UInt32 frameInterval, bool spinningAllowed, bool detach) {
  fFrames = GetResource(kAnimatedCursorType, acurID);
  fShared = false;
  fFrameInterval = frameInterval;
  fFollowMouse = followMouse;
  fDetached = detach;
  sSpinningAllowed = spinningAllowed;
  if (!followMouse) {
    sLiveCursorShown = false;
    sStationaryCheck = false;
  }
  if (fFrames) {
    ZBusyCursorBase* owner = nullptr;
    // Compares handles: GetResource returns the same handle for a resource that is already loaded.
    // The owner is the outermost entry of those that share, and later entries only borrow.
    for (ZBusyCursorBase* e = fNext; e && !owner; e = e->fNext) {
      if (e->fFrames == fFrames) owner = e;
    }
    if (owner) {
      // Loaded already by an outer entry.
      fShared = true;
      // How the frames are disposed of is the owner's affair; a borrower learns it when it
      // inherits them.
      fDetached = false;
      fFrameCursors = owner->fFrameCursors;
    } else {
      HLockHi(fFrames);
      if (detach) DetachResource(fFrames);
      LoadFrames(detach);
    }
  }
  ZBusyCursorBase* outer = fNext;
  // A tick of 0 makes the first frame due at once. An entry with the same frames as its neighbour
  // keeps the old tick, so nesting does not speed up the animation.
  if (!outer || outer->fFrames != fFrames) sLastFrameTick = 0;
  // Only an animation with none directly outside it starts the 60-tick delay afresh.
  if (!outer || !outer->fFrames) {
    sSpinStartTick = TickCount();
  } else if (sSpinningAllowed) {
    Spin();  // the animation runs already: no new delay
  }
}

// Trusts the header no further than the data goes: a count of 5 in a 14-byte handle gives (14 - 4)
// / 4 = 2 frames.
UInt16 ZBusyCursor::FrameCount(Handle frames) {
  if (!frames || !*frames) return 0;
  size_t size = size_t(GetHandleSize(frames));
  if (size < kAcurHeaderSize) return 0;
  size_t room = (size - kAcurHeaderSize) / kAcurFrameSize;
  return UInt16(std::min<size_t>(GetBE16(*frames), room));
}

// Entries that share this frame set are skipped, since they hold the very same array; repeats
// within the set are found by LoadFrames.
bool ZBusyCursor::UsedElsewhere(CursHandle cursor) const {
  if (cursor == sLiveCursor) return true;
  for (ZBusyCursorBase* e = sInnermost; e; e = e->fNext) {
    if (e == this || !e->fFrameCursors || e->fFrameCursors == fFrameCursors) continue;
    for (const FrameCursor& f : *e->fFrameCursors) {
      if (f.handle == cursor) return true;
    }
  }
  return false;
}

void ZBusyCursor::LoadFrames(bool detach) {
  UInt16 count = FrameCount(fFrames);
  if (fFrames && GetHandleSize(fFrames) >= Size(kAcurHeaderSize)) PutBE16(*fFrames + 2, 0);
  fFrameCursors = std::make_shared<FrameCursors>(count);
  FrameCursors& cursors = *fFrameCursors;
  for (UInt16 i = 0; i < count; ++i) {
    // Entries follow the 4-byte header, so the ID of frame 2 is at offset 4 + 2 * 4 = 12. An ID
    // without a cursor leaves a null slot, which keeps slots and frames in step.
    SInt16 id = GetBES16(*fFrames + kAcurHeaderSize + i * kAcurFrameSize);
    CursHandle cursor = GetCursor(id);
    cursors[i].handle = cursor;
    if (!cursor) continue;
    bool metBefore = false;
    for (UInt16 j = 0; j < i; ++j) metBefore |= cursors[j].handle == cursor;
    if (metBefore || UsedElsewhere(cursor)) continue;  // locked, and owned, once
    Handle h = reinterpret_cast<Handle>(cursor);
    HLockHi(h);
    if (detach) DetachResource(h);
    cursors[i].owned = true;
    cursors[i].detached = detach;
  }
}

// Each cursor has one owning slot in the whole stack, and this keeps it so: a borrowing slot of
// another set takes over ownership together with the detached flag, and only a cursor nobody else
// holds is disposed of.
void ZBusyCursor::ReleaseFrameCursors() {
  if (!fFrameCursors) return;
  for (FrameCursor& mine : *fFrameCursors) {
    if (!mine.owned) continue;
    mine.owned = false;
    // Another animation borrowed it: it becomes that one's to dispose of.
    FrameCursor* borrower = nullptr;
    for (ZBusyCursorBase* e = sInnermost; e && !borrower; e = e->fNext) {
      if (e == this || !e->fFrameCursors || e->fFrameCursors == fFrameCursors) continue;
      for (FrameCursor& f : *e->fFrameCursors) {
        if (f.handle == mine.handle) {
          borrower = &f;
          break;
        }
      }
    }
    if (borrower) {
      borrower->owned = true;
      borrower->detached = mine.detached;
    } else {
      DisposeFrameHandle(reinterpret_cast<Handle>(mine.handle), mine.detached);
    }
  }
}

// Runs before the base destructor unlinks the entry, so the stack still contains it and the
// searches must step over it. The arrow returns only when no outer entry has frames to go on with.
ZBusyCursor::~ZBusyCursor() {
  if (fFrames) {
    if (sInnermost == this) {
      bool outerFrames = false;
      for (ZBusyCursorBase* e = fNext; e; e = e->fNext) outerFrames |= e->fFrames != nullptr;
      if (!outerFrames) InitCursor();
    } else if (!fShared) {
      // Hand the frames to the nearest inner entry that shares them.
      ZBusyCursorBase* heir = nullptr;
      for (ZBusyCursorBase* e = sInnermost; e && e != this; e = e->fNext) {
        // No early exit: the last match is the sharer closest to this entry, which in nested
        // scopes outlives those further in.
        if (e->fFrames == fFrames) heir = e;
      }
      if (heir) {
        heir->fShared = false;
        heir->fDetached = fDetached;
        // Marking itself as a borrower is what keeps the disposal below from freeing the heir's
        // frames.
        fShared = true;
      }
    }
    if (!fShared) {
      ReleaseFrameCursors();
      DisposeFrameHandle(fFrames, fDetached);
    }
  }
}

bool ZBusyCursor::IsLivePart(Point mouse) {
  WindowRef window = nullptr;
  WindowPartCode part = FindWindow(mouse, &window);
  if (!window || !IsWindowHilited(window)) return false;
  // Parts above inContent, such as the title bar and the close box, and negative codes are live;
  // the desktop and menu bar are not.
  if (part != inContent) return part > inContent || part < 0;
  GrafPtr savedPort;
  GetPort(&savedPort);
  SetPortWindowPort(window);
  Rect& bounds = GetWindowPort(window)->portRect;
  // Copied before SetOrigin, which changes the portRect that bounds refers to. Origin and port are
  // both put back before returning.
  Point savedOrigin{bounds.top, bounds.left};
  SetOrigin(0, 0);
  Point local = mouse;
  GlobalToLocal(&local);
  Boolean live = false;
  bool handled = sContentHitProc && sContentHitProc(window, local, &live);
  if (!handled) {
    ControlRef control = nullptr;
    live = FindControl(local, window, &control) != kControlNoPart;
  }
  SetOrigin(savedOrigin.h, savedOrigin.v);
  SetPort(savedPort);
  return live;
}

void ZBusyCursor::Spin() {
  ZBusyCursorBase* entry = sInnermost;
  if (!sSpinningAllowed || !entry || !entry->fFrames) return;
  UInt32 now = TickCount();
  // Unsigned differences stay right when the tick count wraps: from 0xFFFFFFFB to 5 is 10 ticks.
  if (now - sSpinStartTick < kStartDelay || now - sLastFrameTick < entry->fFrameInterval) return;
  sLastFrameTick = now;

  if (sLiveCursor && entry->fFollowMouse) {
    Point mouse;
    GetGlobalMouse(&mouse);
    // A live cursor shown at tick 2000 gives way on the first call past 2120. From then on the
    // animation runs while the mouse is near the recorded point; a move of 3 pixels ends that and
    // the live test is made again.
    if (sLiveCursorShown && now - sLiveCursorTick > kLiveCursorHold) {
      sLiveCursorShown = false;
      sStationaryCheck = true;
    }
    bool animate = false;
    if (sStationaryCheck) {
      int dv = mouse.v - sLiveCursorMouse.v, dh = mouse.h - sLiveCursorMouse.h;
      if (dv >= -kStationarySlop && dv <= kStationarySlop && dh >= -kStationarySlop && dh <= kStationarySlop)
        animate = true;
      else
        sStationaryCheck = false;
    }
    if (!animate) {
      if (IsLivePart(mouse)) {
        // Tick and position are taken only when the live cursor appears. Moving on over live parts
        // does not extend its 120 ticks.
        if (!sLiveCursorShown) {
          entry->SetCursor(*sLiveCursor);
          sLiveCursorTick = now;
          sLiveCursorMouse = mouse;
          sLiveCursorShown = true;
        }
        return;
      }
      sLiveCursorShown = false;
    }
  }

  UInt16 count = FrameCount(entry->fFrames);
  if (count == 0 || !entry->fFrameCursors) return;
  UInt16 frame = GetBE16(*entry->fFrames + 2);
  if (frame >= count || frame >= entry->fFrameCursors->size()) frame = 0;
  // The next frame is stored before this one is shown; three frames run 0, 1, 2, 0. A frame
  // without a cursor leaves the present one on screen.
  PutBE16(*entry->fFrames + 2, UInt16((frame + 1) % count));
  if (CursHandle cursor = (*entry->fFrameCursors)[frame].handle) entry->SetCursor(*cursor);
}

void ZBusyCursor::PauseSpinning() {
  sSpinningAllowed = false;
  InitCursor();
}

void ZBusyCursor::ResumeSpinning() { sSpinningAllowed = true; }

// True from the moment the innermost entry has frames, even while the start delay still runs.
bool ZBusyCursor::IsSpinning() {
  return sSpinningAllowed && sInnermost && sInnermost->fFrames;
}

BusyCursorContentHitProc ZBusyCursor::SetContentHitCallback(BusyCursorContentHitProc callback) {
  BusyCursorContentHitProc previous = sContentHitProc;
  // The old callback goes back to the caller, who can install it again later.
  sContentHitProc = callback;
  return previous;
}
