/*
 * Finds icons by creator and type, by file or by resource ID, decodes them to 1-bit images with
 * masks, and draws them into the current port's buffer. Lookups fill an IconImages; PlotImages
 * picks a size and position; Blit writes the pixels and then lays marker glyphs over the cells for
 * readers that see text. IconRefs are counted: Registry owns those found by creator and type,
 * custom file icons stand alone, and Live lists both kinds so a reference can be checked before
 * use. References obtained are given back through ReleaseIconRef.
 */
#include "platform/ui/canvas/IconServices.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "platform/files/Files.h"
#include "platform/resources/IconResources.h"
#include "platform/resources/ResourceFileSpecs.h"
#include "platform/resources/ResourceManager.h"
#include "platform/resources/SystemResources.h"
#include "platform/toolbox/MemoryManager.h"
#include "platform/ui/canvas/DrawLog.h"
#include "platform/ui/canvas/FontMetrics.h"
#include "platform/ui/canvas/Painter.h"
#include "platform/ui/canvas/Ports.h"

// The decoded members an icon plots from.
struct IconImages {
  // An image counts only when its flag is set.
  bool hasLarge = false;
  MonoIcon large;
  bool hasSmall = false;
  MonoIcon small;
};

// The owners field counts the claims on the record, which is destroyed when the last is released.
// A custom icon taken from a file keeps creator and type 0, so the pair does not identify it.
struct OpaqueIconRef {
  OSType creator = 0;
  OSType type = 0;
  UInt16 owners = 0;
  IconImages images;
};

struct CIcon {
  ColorIcon icon;
};

namespace {
std::map<std::pair<OSType, OSType>, std::unique_ptr<OpaqueIconRef>>& Registry() {
  static std::map<std::pair<OSType, OSType>, std::unique_ptr<OpaqueIconRef>> registry;
  return registry;
}
// Being in this set is the whole test of validity: a pointer goes in when its record is made and
// must come out before the record is freed.
std::set<const OpaqueIconRef*>& Live() {
  static std::set<const OpaqueIconRef*> live;
  return live;
}
// A suite's handle has no bytes of its own; it serves only as the key to the decoded images here.
std::map<Handle, IconImages>& Suites() {
  static std::map<Handle, IconImages> suites;
  return suites;
}

// The high byte comes first, so 0x4150504C gives "APPL".
std::string TypeText(OSType t) {
  char c[4] = {char(t >> 24), char(t >> 16), char(t >> 8), char(t)};
  return std::string(c, 4);
}

// Reads the members of one ID from the resource chain (or from the current
// file alone): 'icns' first, then 'ICN#' and 'ics#'. Damaged resources are
// skipped.
IconImages LoadImages(SInt16 id, bool currentFileOnly = false) {
  auto get = currentFileOnly ? Get1Resource : GetResource;
  IconImages out;
  Handle h = get(kIconFamilyType, id);
  IconFamily family;
  // A family that can be read settles the matter: the separate icons are not tried, even for a
  // size the family lacks.
  if (h && ReadIconFamily(h, &family) == noErr) {
    out.hasLarge = family.hasLarge;
    out.large = family.large;
    out.hasSmall = family.hasSmall;
    out.small = family.small;
    return out;
  }
  h = get(kLargeMonoIconType, id);
  if (h && ReadMonoIcon(kLargeMonoIconType, h, &out.large) == noErr) out.hasLarge = true;
  h = get(kSmallMonoIconType, id);
  if (h && ReadMonoIcon(kSmallMonoIconType, h, &out.small) == noErr) out.hasSmall = true;
  return out;
}

// Registering a known pair swaps the images inside the existing record, so references already
// handed out stay valid and show the new icon. The owner count is left alone, and is 0 in a new
// record: the caller must add its own claim.
OpaqueIconRef* Register(OSType creator, OSType type, IconImages images) {
  auto& slot = Registry()[{creator, type}];
  if (slot) {
    slot->images = std::move(images);
    return slot.get();
  }
  slot = std::make_unique<OpaqueIconRef>();
  slot->creator = creator;
  slot->type = type;
  slot->images = std::move(images);
  Live().insert(slot.get());
  return slot.get();
}

// Selection is a flag that combines with the kinds in the low byte, and is applied first. Per
// channel, white becomes 0x7F when selected, black becomes 0x7F when disabled, and white under
// both becomes 0xBF.
UInt32 Transform(UInt32 c, IconTransformType transform) {
  UInt32 r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
  if (transform & kTransformSelected) {
    r /= 2;
    g /= 2;
    b /= 2;
  }
  if ((transform & 0xFF) == kTransformDisabled || (transform & 0xFF) == kTransformOffline) {
    r = (r + 0xFF) / 2;
    g = (g + 0xFF) / 2;
    b = (b + 0xFF) / 2;
  }
  return (r << 16) | (g << 8) | b;
}

// Where a w x h image goes in the rectangle.
Point Place(const Rect& r, IconAlignmentType align, SInt32 w, SInt32 h) {
  SInt32 left = r.left, top = r.top;
  // An image 32 wide in a space of 48 moves in by 8; in a space of 16 it starts 8 before the edge
  // and overhangs both sides. Nothing is scaled.
  SInt32 cx = SInt32(r.left) + (SInt32(r.right) - r.left - w) / 2;
  SInt32 cy = SInt32(r.top) + (SInt32(r.bottom) - r.top - h) / 2;
  SInt32 right = SInt32(r.right) - w, bottom = SInt32(r.bottom) - h;
  switch (align) {
    case kAlignVerticalCenter: top = cy; break;
    case kAlignTop: break;
    case kAlignBottom: top = bottom; break;
    case kAlignHorizontalCenter: left = cx; break;
    case kAlignAbsoluteCenter: left = cx; top = cy; break;
    case kAlignCenterTop: left = cx; break;
    case kAlignCenterBottom: left = cx; top = bottom; break;
    case kAlignLeft: case kAlignTopLeft: break;
    case kAlignCenterLeft: top = cy; break;
    case kAlignBottomLeft: top = bottom; break;
    case kAlignRight: case kAlignTopRight: left = right; break;
    case kAlignCenterRight: left = right; top = cy; break;
    case kAlignBottomRight: left = right; top = bottom; break;
    default: break;
  }
  return Point{SInt16(std::clamp<SInt32>(top, -32768, 32767)), SInt16(std::clamp<SInt32>(left, -32768, 32767))};
}

// What a character cell shows of an icon: its pixels would come out as
// fragments of box drawing, so the icon's cells carry glyphs of their own,
// one standing for the icon in its first cell, blanks in the others.
constexpr char32_t kStopMarker = U'\u2716', kNoteMarker = U'\u2139', kCautionMarker = U'\u26A0',
                   kApplicationMarker = U'\u25C6', kIconMarker = U'\u25A3';

char32_t MarkerOfType(OSType type) {
  switch (type) {
    case FourCC("stop"): return kStopMarker;
    case FourCC("note"): return kNoteMarker;
    case FourCC("caut"): return kCautionMarker;
    case FourCC("APPL"): return kApplicationMarker;
    default: return kIconMarker;
  }
}

// The alert icons' resource numbers.
char32_t MarkerOfID(SInt16 id) {
  switch (id) {
    case 0: return kStopMarker;
    case 1: return kNoteMarker;
    case 2: return kCautionMarker;
    default: return kIconMarker;
  }
}

RGBColor MarkerColor(char32_t marker, bool onDark) {
  if (onDark) return RGBColor{0xFFFF, 0xFFFF, 0xFFFF};
  switch (marker) {
    case kStopMarker: return RGBColor{0xC000, 0x0000, 0x0000};
    case kNoteMarker: return RGBColor{0x0000, 0x4000, 0xB000};
    case kCautionMarker: return RGBColor{0x9000, 0x5000, 0x0000};
    default: return RGBColor{0, 0, 0};
  }
}

// Rounds down for negative values too, where plain division rounds toward zero: -1 over 16 gives
// -1, so an icon starting just above the buffer begins in row -1, not row 0.
SInt32 FloorDiv(SInt32 a, SInt32 b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// The cells whose centres the drawn area holds get the marker's glyphs
// (buffer coordinates).
void PutMarker(PortCanvas& c, const rgn::Bands& area, SInt32 left, SInt32 top, SInt32 right, SInt32 bottom,
               char32_t marker) {
  constexpr SInt32 kCellW = fontmodel::kAdvance, kCellH = fontmodel::kLineHeight;
  bool first = true;
  // Cells lie on the buffer's grid, not at the icon's corner. An unclipped icon from 4 to 36
  // across touches columns 0 to 4, but only the centres at 4, 12, 20 and 28 fall inside it, so it
  // fills four cells per row.
  for (SInt32 row = FloorDiv(top, kCellH); row * kCellH < bottom; ++row) {
    for (SInt32 col = FloorDiv(left, kCellW); col * kCellW < right; ++col) {
      const SInt32 x = col * kCellW, y = row * kCellH;
      if (!rgn::Contains(area, x + kCellW / 2, y + kCellH / 2)) continue;
      bool dark = false;
      if (first) {
        // Light on the icon's dark pixels, in its colour on light ones.
        SInt32 darkPixels = 0, pixels = 0;
        // Blit has already written the pixels, so this measures the icon as drawn, after mask and
        // transform. The limits are clipped because a cell may stick out of the buffer.
        for (SInt32 py = std::max<SInt32>(y, 0); py < std::min<SInt32>(y + kCellH, c.height); ++py)
          for (SInt32 px = std::max<SInt32>(x, 0); px < std::min<SInt32>(x + kCellW, c.width); ++px) {
            const UInt32 v = c.pixels[size_t(py) * size_t(c.width) + size_t(px)];
            // A pixel is dark when its channels add up to less than 384: 0x7F7F7F, with 381, still
            // is.
            darkPixels += ((v >> 16 & 0xFF) + (v >> 8 & 0xFF) + (v & 0xFF)) < 3 * 0x80;
            ++pixels;
          }
        dark = darkPixels * 2 > pixels;
      }
      Glyph g;
      g.text = std::u32string(1, first ? marker : U' ');
      g.h = x;
      // The anchor is the lowest row of the ascent: a cell at y 16 has it at 27.
      g.v = y + fontmodel::kAscent - 1;
      g.advance = kCellW;
      g.size = 12;
      g.color = MarkerColor(marker, dark);
      c.glyphs.Put(g);
      c.MarkChanged(x, y, x + kCellW, y + kCellH, PortCanvas::kGlyphsChanged);
      first = false;
    }
  }
}

// Draws a 1-bit image through its mask at a local point of the current port.
void Blit(const BitImage& image, const BitImage& mask, Point at, IconTransformType transform, bool imageIsMask,
          char32_t marker) {
  GrafPtr port;
  GetPort(&port);
  SInt32 w = mask.width, h = mask.height;
  rgn::Bands area = painter::DrawableArea(port, rgn::FromRect(at.h, at.v, SInt32(at.h) + w, SInt32(at.v) + h));
  if (area.empty()) return;
  SInt32 ox = port->portPixMap.bounds.left, oy = port->portPixMap.bounds.top;
  PortCanvas& c = port->canvas;
  for (SInt32 y = 0; y < h; ++y) {
    for (SInt32 x = 0; x < w; ++x) {
      if (!mask.Pixel(x, y)) continue;
      SInt32 bx = SInt32(at.h) + x - ox, by = SInt32(at.v) + y - oy;
      // The area is in buffer coordinates and is the only limit on the index below, so it must not
      // reach outside the pixels.
      if (!rgn::Contains(area, bx, by)) continue;
      bool black = imageIsMask || image.Pixel(x, y);
      c.pixels[size_t(by) * size_t(c.width) + size_t(bx)] = Transform(black ? 0x000000 : 0xFFFFFF, transform);
    }
  }
  // Old text under the icon goes before the marker is put; clearing afterwards would take the new
  // glyphs away.
  c.glyphs.ClearIn(area);
  for (const RgnBand& b : area) c.MarkChanged(b.walls.front(), b.top, b.walls.back(), b.bottom);
  PutMarker(c, area, SInt32(at.h) - ox, SInt32(at.v) - oy, SInt32(at.h) - ox + w, SInt32(at.v) - oy + h, marker);
}

// Logs the request and not the outcome: an icon that is wholly clipped away still leaves an entry
// while the log is on.
void LogIcon(const char* call, const std::string& text, const Rect& r, IconAlignmentType align,
             IconTransformType transform) {
  DrawLogEntry e{DrawLogKind::kIcon, call, text};
  GetPort(&e.port);
  e.rect = r;
  e.value = transform;
  e.extra = align;
  LogDraw(std::move(e));
}

void PlotImages(const IconImages& images, const Rect& r, IconAlignmentType align, IconTransformType transform,
                char32_t marker) {
  // Both sides must reach 32 to prefer the large image, so a 32 by 16 rectangle takes the small
  // one. A missing size falls back on the other, and with neither nothing is drawn.
  bool big = SInt32(r.right) - r.left >= 32 && SInt32(r.bottom) - r.top >= 32;
  const MonoIcon* icon = nullptr;
  if (images.hasLarge && (big || !images.hasSmall)) icon = &images.large;
  if (!icon && images.hasSmall) icon = &images.small;
  if (!icon) return;
  Blit(icon->image, icon->mask, Place(r, align, icon->mask.width, icon->mask.height), transform, false, marker);
}
}  // namespace

// A known pair just gains an owner. New entries are made here only for the system creator, on
// first request; a type without a system entry is still registered, with no images, and gives a
// valid reference that draws nothing.
OSErr GetIconRef(SInt16, OSType creator, OSType iconType, IconRef* theIconRef) {
  if (!theIconRef) return paramErr;
  *theIconRef = nullptr;
  auto it = Registry().find({creator, iconType});
  if (it != Registry().end()) {
    ++it->second->owners;
    *theIconRef = it->second.get();
    return noErr;
  }
  if (creator != kSystemIconsCreator) return noIconDataAvailableErr;
  IconImages images;
  if (const SystemIconEntry* entry = FindSystemIcon(iconType)) images = LoadImages(entry->familyID);
  OpaqueIconRef* ref = Register(creator, iconType, std::move(images));
  // The registry holds no claim itself, so the entry goes when its last owner releases it and is
  // loaded afresh at the next request.
  ref->owners = 1;
  *theIconRef = ref;
  return noErr;
}

OSErr GetIconRefFromFile(const FSSpec* theFile, IconRef* theIconRef, SInt16* theLabel) {
  if (!theFile || !theIconRef) return paramErr;
  *theIconRef = nullptr;
  if (theLabel) *theLabel = 0;
  FSRef ref;
  OSErr err = FSpMakeFSRef(theFile, &ref);
  if (err != noErr) return err;
  FSCatalogInfo info{};
  err = FSGetCatalogInfo(&ref, kFSCatInfoNodeFlags | kFSCatInfoNodeID | kFSCatInfoFinderInfo, &info, nullptr,
                         nullptr, nullptr);
  if (err != noErr) return err;
  // Finder information, big-endian: type and creator (files), flags at byte 8 (both).
  const UInt8* f = info.finderInfo;
  OSType type = (OSType(f[0]) << 24) | (OSType(f[1]) << 16) | (OSType(f[2]) << 8) | f[3];
  OSType creator = (OSType(f[4]) << 24) | (OSType(f[5]) << 16) | (OSType(f[6]) << 8) | f[7];
  UInt16 flags = UInt16((f[8] << 8) | f[9]);
  // The label is in bits 1 to 3: flags of 0x000C give 6.
  if (theLabel) *theLabel = SInt16((flags >> 1) & 7);
  bool folder = info.nodeFlags & kFSNodeIsDirectoryMask;
  if (flags & kHasCustomIcon) {
    // A custom icon: in the file's own resource fork (never from further
    // down the chain), or in the "Icon\r" file inside a folder or volume.
    FSSpec holder = *theFile;
    static const UInt8 kIconFileName[] = "\x05Icon\r";
    bool found = !folder || FSMakeFSSpec(theFile->vRefNum, SInt32(info.nodeID), kIconFileName, &holder) == noErr;
    SInt16 saved = CurResFile();
    SInt16 file = found ? FSpOpenResFile(&holder, fsRdPerm) : SInt16(-1);
    if (file != -1) {
      // The images are decoded before the file closes, since its resources go away with it.
      IconImages images = LoadImages(-16455, true);
      CloseResFile(file);
      UseResFile(saved);
      if (images.hasLarge || images.hasSmall) {
        // Each custom icon is its own reference, owned by the caller alone.
        auto* custom = new OpaqueIconRef;
        custom->owners = 1;
        custom->images = std::move(images);
        Live().insert(custom);
        *theIconRef = custom;
        return noErr;
      }
    }
    // Reached when the holder could not be found or opened, or had no usable icon. The ordinary
    // icons below are then tried.
    UseResFile(saved);
  }
  if (!folder && GetIconRef(0, creator, type, theIconRef) == noErr) return noErr;
  // The generic icon is the last resort. A folder whose parent is directory 1 is the root of a
  // volume and gets the disk icon.
  OSType generic = type == FourCC("APPL") ? FourCC("APPL") : FourCC("docu");
  if (folder) generic = theFile->parID == 1 ? FourCC("hdsk") : FourCC("fldr");
  return GetIconRef(kOnSystemDisk, kSystemIconsCreator, generic, theIconRef);
}

OSErr RegisterIconRefFromResource(OSType creator, OSType iconType, const FSSpec* resourceFile, SInt16 resourceID,
                                  IconRef* theIconRef) {
  SInt16 saved = CurResFile();
  SInt16 ref = -1;
  if (resourceFile) {
    ref = FSpOpenResFile(resourceFile, fsRdPerm);
    // The fallback to fnfErr keeps a failed open from returning noErr when ResError reports
    // nothing.
    if (ref == -1) return ResError() != noErr ? ResError() : OSErr(fnfErr);
  }
  IconImages images = LoadImages(resourceID);
  if (ref != -1) CloseResFile(ref);
  // Restored before the images are checked, so the failing return also leaves the caller's current
  // resource file as it was.
  UseResFile(saved);
  if (!images.hasLarge && !images.hasSmall) return noIconDataAvailableErr;
  OpaqueIconRef* icon = Register(creator, iconType, std::move(images));
  // Each registration is a claim of its own: registering a pair twice takes two releases to undo.
  ++icon->owners;
  if (theIconRef) *theIconRef = icon;
  return noErr;
}

OSErr RegisterIconRefFromFSRef(OSType creator, OSType iconType, const FSRef* iconFile, IconRef* theIconRef) {
  if (theIconRef) *theIconRef = nullptr;
  if (!iconFile) return paramErr;
  UInt8 path[1024];
  OSErr err = OSErr(FSRefMakePath(iconFile, path, sizeof path));
  if (err != noErr) return err;
  IconFamily family;
  err = ReadIconFamilyFile(reinterpret_cast<const char*>(path), &family);
  if (err != noErr) return err;
  IconImages images;
  images.hasLarge = family.hasLarge;
  images.large = family.large;
  images.hasSmall = family.hasSmall;
  images.small = family.small;
  // A family with nothing we can draw registers nothing, as from a resource.
  if (!images.hasLarge && !images.hasSmall) return noIconDataAvailableErr;
  // Registering comes last, so a failure above leaves an icon already registered for the pair
  // unchanged.
  OpaqueIconRef* icon = Register(creator, iconType, std::move(images));
  ++icon->owners;
  if (theIconRef) *theIconRef = icon;
  return noErr;
}

// Gives up one claim rather than removing the pair, which can still be found while other owners
// remain.
OSErr UnregisterIconRef(OSType creator, OSType iconType) {
  auto it = Registry().find({creator, iconType});
  if (it == Registry().end()) return paramErr;
  return ReleaseIconRef(it->second.get());
}

OSErr AcquireIconRef(IconRef theIconRef) {
  if (!IsValidIconRef(theIconRef)) return invalidIconRefErr;
  ++theIconRef->owners;
  return noErr;
}

OSErr ReleaseIconRef(IconRef theIconRef) {
  if (!IsValidIconRef(theIconRef)) return invalidIconRefErr;
  if (--theIconRef->owners > 0) return noErr;
  Live().erase(theIconRef);
  auto it = Registry().find({theIconRef->creator, theIconRef->type});
  // The pointer is compared as well as the key, because a custom icon's zero creator and type
  // could match a registered pair. Erasing the entry frees a registered record through its
  // unique_ptr; only a record outside the registry is deleted by hand.
  if (it != Registry().end() && it->second.get() == theIconRef) {
    Registry().erase(it);
  } else {
    delete theIconRef;
  }
  return noErr;
}

// Looks the pointer up by value without reading through it, so a reference whose record has been
// freed can be tested.
Boolean IsValidIconRef(IconRef theIconRef) { return theIconRef && Live().count(theIconRef) > 0; }

OSErr GetIconRefOwners(IconRef theIconRef, UInt16* owners) {
  if (!IsValidIconRef(theIconRef) || !owners) return invalidIconRefErr;
  *owners = theIconRef->owners;
  return noErr;
}

OSErr PlotIconRef(const Rect* theRect, IconAlignmentType align, IconTransformType transform,
                  IconServicesUsageFlags, IconRef theIconRef) {
  if (!theRect) return paramErr;
  if (!IsValidIconRef(theIconRef)) return invalidIconRefErr;
  PlotImages(theIconRef->images, *theRect, align, transform, MarkerOfType(theIconRef->type));
  LogIcon("PlotIconRef", TypeText(theIconRef->type), *theRect, align, transform);
  return noErr;
}

size_t LiveIconRefCount() { return Live().size(); }

OSErr GetIconSuite(Handle* theIconSuite, SInt16 theResID, IconSelectorValue) {
  if (!theIconSuite) return paramErr;
  *theIconSuite = nullptr;
  IconImages images = LoadImages(theResID);
  if (!images.hasLarge && !images.hasSmall) return resNotFound;
  Handle h = NewHandle(0);
  if (!h) return memFullErr;
  Suites()[h] = std::move(images);
  *theIconSuite = h;
  return noErr;
}

OSErr PlotIconSuite(const Rect* theRect, IconAlignmentType align, IconTransformType transform,
                    IconSuiteRef theIconSuite) {
  auto it = Suites().find(theIconSuite);
  if (!theRect || it == Suites().end()) return paramErr;
  PlotImages(it->second, *theRect, align, transform, kIconMarker);
  LogIcon("PlotIconSuite", "suite", *theRect, align, transform);
  return noErr;
}

OSErr DisposeIconSuite(Handle theIconSuite, Boolean) {
  auto it = Suites().find(theIconSuite);
  if (it == Suites().end()) return paramErr;
  // The entry must go with the handle, or a later handle at the same address would pass for this
  // suite.
  Suites().erase(it);
  DisposeHandle(theIconSuite);
  return noErr;
}

OSErr PlotIconID(const Rect* theRect, IconAlignmentType align, IconTransformType transform, SInt16 theResID) {
  if (!theRect) return paramErr;
  // Read and decoded again at each call; a suite keeps its decoded images for repeated plotting.
  IconImages images = LoadImages(theResID);
  if (!images.hasLarge && !images.hasSmall) return resNotFound;
  PlotImages(images, *theRect, align, transform, MarkerOfID(theResID));
  LogIcon("PlotIconID", std::to_string(theResID), *theRect, align, transform);
  return noErr;
}

CIconHandle GetCIcon(SInt16 iconID) {
  Handle h = GetResource(kColorIconType, iconID);
  if (!h) return nullptr;
  // Each call makes a separate copy in two allocations, the record and the master pointer to it.
  // DisposeCIcon frees both.
  auto* icon = new CIcon;
  if (ReadColorIcon(h, &icon->icon) != noErr) {
    delete icon;
    return nullptr;
  }
  return new CIconPtr(icon);
}

void PlotCIcon(const Rect* theRect, CIconHandle theIcon) {
  if (!theRect || !theIcon || !*theIcon) return;
  const ColorIcon& c = (*theIcon)->icon;
  // Only the top-left corner of the rectangle places the icon, which is drawn at the size of its
  // mask.
  Point at{theRect->top, theRect->left};
  // Drawn from the mask, through the 1-bit image when the icon has one.
  Blit(c.bitmap, c.mask, at, kTransformNone, c.bitmap.Empty(), kIconMarker);
  LogIcon("PlotCIcon", "cicn", *theRect, kAlignNone, kTransformNone);
}

void DisposeCIcon(CIconHandle theIcon) {
  if (!theIcon) return;
  delete *theIcon;
  delete theIcon;
}
