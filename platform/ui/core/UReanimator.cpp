/*
 * Turns layout bytes into a tree of live objects. The bytes are parsed in full before the first
 * constructor runs; Builder then creates each object through its registered creator, using the
 * default view, commander and attachable to pass parents down to children. Finish checks
 * ownership, finishes the panes and only then gives up Builder's claim on the objects. Until that
 * point an exception makes Builder delete what still stands. Defaults, nesting depth and current
 * layout are globals restored by scope, which lets a constructor or FinishCreate start another
 * read.
 */
#include "platform/ui/core/UReanimator.h"

#include <memory>
#include <string>
#include <vector>

#include "platform/resources/LayoutResources.h"
#include "platform/resources/PPobStream.h"
#include "platform/resources/ResourceManager.h"
#include "platform/toolbox/MemoryManager.h"
#include "platform/ui/core/LStream.h"

namespace {

// Takes the ID's bytes from the top down, so 0x76696577 reads 'view'. Bytes outside printable
// ASCII become '?', which keeps error messages readable for damaged IDs.
std::string ClassText(ClassIDT id) {
  std::string s;
  for (int shift = 24; shift >= 0; shift -= 8) {
    const char c = char(id >> shift);
    s += (c >= 0x20 && c < 0x7F) ? c : '?';
  }
  return "'" + s + "'";
}

// The reader's defaults, put back however the read ends.
struct StDefaults {
  LView* view = LPane::GetDefaultView();
  LCommander* commander = LCommander::GetDefaultCommander();
  LAttachable* attachable = LAttachable::GetDefaultAttachable();
  ~StDefaults() {
    LPane::SetDefaultView(view);
    LCommander::SetDefaultCommander(commander);
    LAttachable::SetDefaultAttachable(attachable);
  }
};

class Builder {
 public:
  ~Builder() {
    if (!fKeep) DeleteAll();
  }

  void Level(const std::vector<PPobObject>& objects) {
    for (const PPobObject& o : objects) {
      // This reference points into fBuilt, which the recursive Level call can reallocate. Read
      // everything needed from it before that call.
      const SReanimated& r = Build(o);
      if (!o.hasGroup && o.subObjects.empty()) continue;
      // Saved after the object is built, so a default its constructor changed stays in force for
      // its later siblings; only the changes made for its own group are undone.
      StDefaults group;
      if (r.view) LPane::SetDefaultView(r.view);
      if (r.commander) LCommander::SetDefaultCommander(r.commander);
      if (r.attachable) LAttachable::SetDefaultAttachable(r.attachable);
      Level(o.subObjects);
    }
  }

  // After the whole tree: ownership, then FinishCreate for each subtree head.
  SReanimated Finish() {
    // Starts at 1 because the first object may go unowned; the caller receives it.
    for (size_t i = 1; i < fBuilt.size(); ++i) {
      const SReanimated& r = fBuilt[i];
      if (fWatches[i]->Gone() || Owned(r)) continue;
      throw ToolboxException(badExtResource, "layout: object " + ClassText(fClassIDs[i]) + " at byte " +
                                                 std::to_string(fOffsets[i]) + " has no owner");
    }
    for (size_t i = 0; i < fBuilt.size(); ++i) {
      LPane* pane = fBuilt[i].pane;
      // Panes with a built view above them are skipped. The watch is tested on each turn because
      // an earlier FinishCreate may have deleted this pane.
      if (!pane || fWatches[i]->Gone() || HeadIsBuilt(pane)) continue;
      try {
        pane->FinishCreate();
      } catch (const ToolboxException& e) {
        throw ToolboxException(e.GetErrorCode(), "layout: finishing object " + ClassText(fClassIDs[i]) + " at byte " +
                                                     std::to_string(fOffsets[i]) + ": " + e.GetErrorString());
      }
    }
    // From here the destructor deletes nothing. An exception before this line, including one from
    // FinishCreate, still takes down the whole build.
    fKeep = true;
    // An empty layout, or a first object deleted while finishing, answers an SReanimated with all
    // pointers null.
    if (fBuilt.empty() || fWatches[0]->Gone()) return SReanimated{};
    return fBuilt[0];
  }

 private:
  const SReanimated& Build(const PPobObject& o) {
    ClassIDT id = o.classID;
    ClassCreatorFunc creator = nullptr;
    // The substitute class is tried first; if it is not registered, the object is built as its
    // plain class ID. Error messages name whichever ID was chosen.
    if (o.doppelganger) creator = URegistrar::FindClassCreator(o.doppelganger);
    if (creator)
      id = o.doppelganger;
    else
      creator = URegistrar::FindClassCreator(o.classID);
    const std::string where = "layout: object " + ClassText(id) + " at byte " + std::to_string(o.offset);
    if (!creator) throw ToolboxException(kErrUnknownClassID, where + ": class not registered");
    if (o.data.size() > size_t(INT32_MAX)) throw ToolboxException(badExtResource, where + ": data too long");
    LDataStream stream(o.data.data(), SInt32(o.data.size()));
    SReanimated r;
    try {
      r = creator(&stream);
    } catch (const ToolboxException& e) {
      // A constructor that reads past the end of its record gets eofErr; the caller sees it as a
      // malformed layout.
      const SInt32 code = e.GetErrorCode() == eofErr ? badExtResource : e.GetErrorCode();
      throw ToolboxException(code, where + ": " + e.GetErrorString());
    }
    if (!r.object || !r.watched) throw ToolboxException(paramErr, where + ": the creator built nothing");
    // The four vectors are parallel: index i describes the same object in each, so they must grow
    // together.
    fBuilt.push_back(r);
    fWatches.push_back(std::make_unique<StDeletionWatch>(r.watched));
    fClassIDs.push_back(id);
    fOffsets.push_back(o.offset);
    return fBuilt.back();
  }

  // One owner is enough: an object that is both pane and commander passes with just a superview.
  // An attachment needs a host that also owns it.
  static bool Owned(const SReanimated& r) {
    if (r.pane && r.pane->GetSuperView()) return true;
    if (r.commander && r.commander->GetSuperCommander()) return true;
    if (r.attachment && r.attachment->GetOwnerHost() && r.attachment->IsOwnedByHost()) return true;
    return false;
  }

  bool HeadIsBuilt(LPane* pane) const {
    for (LView* up = pane->GetSuperView(); up; up = up->GetSuperView())
      for (size_t i = 0; i < fBuilt.size(); ++i)
        if (fBuilt[i].pane == up && !fWatches[i]->Gone()) return true;
    return false;
  }

  // Last built first: owners come before what they own, so each object
  // still standing is deleted once, and what it owns has gone before it.
  void DeleteAll() {
    // The index is unsigned and tested before it is decremented: three objects are visited as 2,
    // 1, 0.
    for (size_t i = fBuilt.size(); i-- > 0;)
      if (!fWatches[i]->Gone()) fBuilt[i].destroy(fBuilt[i].object);
  }

  std::vector<SReanimated> fBuilt;
  std::vector<std::unique_ptr<StDeletionWatch>> fWatches;
  std::vector<ClassIDT> fClassIDs;
  std::vector<size_t> fOffsets;
  bool fKeep = false;
};

// A resource's bytes, released when done.
struct StResourceBytes {
  Handle h = nullptr;
  StResourceBytes(ResType type, ResIDT id) : h(GetResource(type, id)) {}
  ~StResourceBytes() {
    if (h) ReleaseResource(h);
  }
};

}  // namespace

namespace {
// Layouts read while another is being built (panels built at finish
// create); a damaged layout naming itself would otherwise never end.
int sReadDepth = 0;
struct StReadDepth {
  StReadDepth() {
    // With a limit of 8, the ninth nested read throws. It does so before the increment, and the
    // destructor of a half-made object does not run, so the count stays balanced.
    if (sReadDepth >= kMaxNestedReads)
      throw ToolboxException(badExtResource, "layout: layouts nested more than " + std::to_string(kMaxNestedReads) +
                                                 " deep");
    ++sReadDepth;
  }
  ~StReadDepth() { --sReadDepth; }
};

// The layout of the innermost read, put back when a nested read ends.
const UInt8* sLayout = nullptr;
size_t sLayoutSize = 0;
struct StCurrentLayout {
  // These initializers run before the constructor body, so they capture the outer read's layout.
  const UInt8* savedData = sLayout;
  size_t savedSize = sLayoutSize;
  StCurrentLayout(const UInt8* data, size_t size) {
    sLayout = data;
    sLayoutSize = size;
  }
  ~StCurrentLayout() {
    sLayout = savedData;
    sLayoutSize = savedSize;
  }
};
}  // namespace

const UInt8* UReanimator::CurrentLayout(size_t& outSize) {
  outSize = sLayoutSize;
  return sLayout;
}

SReanimated UReanimator::ReadObjects(const UInt8* data, size_t size, LView* superView, LCommander* superCommander) {
  StReadDepth depth;
  StCurrentLayout layout(data, size);
  PPobStream stream;
  std::string why;
  if (ReadPPobStream(data, size, &stream, &why) != noErr)
    throw ToolboxException(badExtResource, "layout: " + why);
  StDefaults saved;
  LPane::SetDefaultView(superView);
  LCommander::SetDefaultCommander(superCommander);
  // Without this, a nested read would start with the outer read's attachable as its default.
  LAttachable::SetDefaultAttachable(nullptr);
  // Declared last so that it is destroyed first: after a failure, objects are deleted while this
  // layout is still the current one.
  Builder builder;
  builder.Level(stream.objects);
  return builder.Finish();
}

SReanimated UReanimator::ReadObjects(ResIDT ppobID, LView* superView, LCommander* superCommander) {
  StResourceBytes bytes(kPPobType, ppobID);
  if (!bytes.h || !*bytes.h)
    throw ToolboxException(resNotFound, "layout " + std::to_string(ppobID) + " not found");
  // A copy: building may load other resources and move this one.
  std::vector<UInt8> copy(reinterpret_cast<UInt8*>(*bytes.h),
                          reinterpret_cast<UInt8*>(*bytes.h) + GetHandleSize(bytes.h));
  return ReadObjects(copy.data(), copy.size(), superView, superCommander);
}

namespace {
LView* AsView(SReanimated r) {
  // A null object passes through, so an empty layout gives a null view, not an exception.
  if (r.object && !r.view) {
    r.destroy(r.object);
    throw ToolboxException(paramErr, "layout: the first object is not a view");
  }
  return r.view;
}
}  // namespace

LView* UReanimator::CreateView(ResIDT ppobID, LView* superView, LCommander* superCommander) {
  return AsView(ReadObjects(ppobID, superView, superCommander));
}

LView* UReanimator::CreateView(const UInt8* data, size_t size, LView* superView, LCommander* superCommander) {
  return AsView(ReadObjects(data, size, superView, superCommander));
}

SInt32 UReanimator::LinkListenerToBroadcasters(LListener* listener, LView* container, const UInt8* data,
                                               size_t size) {
  ListenerIDList list;
  std::string why;
  if (ReadListenerIDList(data, size, &list, &why) != noErr)
    throw ToolboxException(badExtResource, "listener list: " + why);
  SInt32 linked = 0;
  // Comes after the parse, so a malformed list throws even when there is nothing to link.
  if (!listener || !container) return 0;
  for (SInt32 id : list.paneIDs) {
    // An ID that is not found and a pane that does not broadcast both end as null here and are
    // skipped. If one of three listed IDs is such a case, the answer is 2.
    LBroadcaster* b = dynamic_cast<LBroadcaster*>(container->FindPaneByID(id));
    if (!b) continue;
    b->AddListener(listener);
    ++linked;
  }
  return linked;
}

SInt32 UReanimator::LinkListenerToBroadcasters(LListener* listener, LView* container, ResIDT ridlID) {
  StResourceBytes bytes(kListenerIDListType, ridlID);
  if (!bytes.h || !*bytes.h)
    throw ToolboxException(resNotFound, "listener list " + std::to_string(ridlID) + " not found");
  return LinkListenerToBroadcasters(listener, container, reinterpret_cast<const UInt8*>(*bytes.h),
                                    size_t(GetHandleSize(bytes.h)));
}
