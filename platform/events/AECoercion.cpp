// Coercions between descriptor types.

#include <cstring>
#include <limits>
#include <string>

#include "platform/events/AEStore.h"
#include "platform/events/AETransportHook.h"
#include "platform/files/Aliases.h"

namespace {

// One installed handler. The table holds at most one entry for each combination of from, to and
// sys; a from of typeWildCard stands for any source type, while to is compared literally.
struct CoercionEntry {
  DescType from;
  DescType to;
  AECoerceDescUPP handler;
  SRefCon refcon;
  bool sys;
};

// Created at first use and never destroyed, so it can still be used while static objects are torn
// down. Installing or removing a handler may move the entries, so a pointer into the table is good
// only until then.
std::vector<CoercionEntry>& Coercions() {
  static auto* table = new std::vector<CoercionEntry>;
  return *table;
}

// Application handlers come before system ones, and within each group an exact source type before
// the wildcard. An application's wildcard handler therefore wins over a system handler for the
// exact pair.
const CoercionEntry* FindCoercion(DescType from, DescType to) {
  for (bool sys : {false, true}) {
    for (const CoercionEntry& e : Coercions())
      if (e.sys == sys && e.to == to && e.from == from) return &e;
    for (const CoercionEntry& e : Coercions())
      if (e.sys == sys && e.to == to && e.from == typeWildCard) return &e;
  }
  return nullptr;
}

AENode DataNode(DescType type, const void* p, size_t n) {
  AENode node;
  node.type = type;
  node.kind = AENode::kData;
  const UInt8* b = static_cast<const UInt8*>(p);
  node.bytes.assign(b, b + n);
  return node;
}

// Together with typeText these are the targets IntegerNode can produce.
bool IsIntegerType(DescType t) {
  return t == typeSInt16 || t == typeSInt32 || t == typeUInt32 || t == typeSInt64 || t == typeBoolean;
}

// Types whose data is one four-byte code in host order, so converting between them changes only
// the type.
bool IsCodeType(DescType t) {
  return t == typeEnumerated || t == typeType || t == typeKeyword || t == typeProperty || t == typeApplSignature;
}

// The integer value of plain numeric data (and of decimal text).
bool IntegerValue(const AENode& n, SInt64* v) {
  // Data of the wrong length is refused, and *v is set only when the result is true. Numbers are
  // in host byte order, and memcpy reads them whatever their alignment.
  const auto& b = n.bytes;
  switch (n.type) {
    case typeSInt16: {
      if (b.size() != 2) return false;
      SInt16 x;
      std::memcpy(&x, b.data(), 2);
      *v = x;
      return true;
    }
    case typeSInt32: {
      if (b.size() != 4) return false;
      SInt32 x;
      std::memcpy(&x, b.data(), 4);
      *v = x;
      return true;
    }
    case typeUInt32: {
      if (b.size() != 4) return false;
      UInt32 x;
      std::memcpy(&x, b.data(), 4);
      *v = x;
      return true;
    }
    case typeSInt64: {
      if (b.size() != 8) return false;
      SInt64 x;
      std::memcpy(&x, b.data(), 8);
      *v = x;
      return true;
    }
    case typeBoolean:
      if (b.size() != 1) return false;
      *v = b[0] != 0;
      return true;
    // The type is the value here; any data is ignored.
    case typeTrue:
      *v = 1;
      return true;
    case typeFalse:
      *v = 0;
      return true;
    // Only the codes for true and false have a value. AECoerceNode uses this for a typeBoolean
    // target alone, so an enumerated true does not become a typeSInt32.
    case typeEnumerated:
      if (b.size() != 4) return false;
      {
        OSType c;
        std::memcpy(&c, b.data(), 4);
        if (c == kAETrue || c == kAEFalse) {
          *v = c == kAETrue;
          return true;
        }
      }
      return false;
    case typeText: {
      // Accepts spaces at both ends, one sign and decimal digits: " -12 " gives -12, while "1.5"
      // and "1 2" stop before the end and fail.
      std::string s(b.begin(), b.end());
      size_t i = 0;
      while (i < s.size() && s[i] == ' ') ++i;
      bool neg = false;
      if (i < s.size() && (s[i] == '-' || s[i] == '+')) neg = s[i++] == '-';
      if (i >= s.size()) return false;
      // The check after each digit keeps acc within 64 bits, so the next multiplication by ten
      // cannot overflow 128 bits however long the text is.
      unsigned __int128 acc = 0;
      for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        acc = acc * 10 + unsigned(s[i] - '0');
        if (acc > (unsigned __int128)std::numeric_limits<UInt64>::max()) return false;
      }
      while (i < s.size() && s[i] == ' ') ++i;
      if (i != s.size()) return false;
      if (neg) {
        // The negative side reaches one further: "-9223372036854775808" is the smallest SInt64,
        // but the same digits without the sign are refused. The negation is done in 128 bits
        // because that magnitude does not fit SInt64.
        if (acc > (unsigned __int128)std::numeric_limits<SInt64>::max() + 1) return false;
        *v = SInt64(-(__int128)acc);
      } else {
        if (acc > (unsigned __int128)std::numeric_limits<SInt64>::max()) return false;
        *v = SInt64(acc);
      }
      return true;
    }
    default:
      return false;
  }
}

// Writes v as data of the wanted type. A value out of range is refused, never cut short: 70000
// does not become a typeSInt16, nor -1 a typeUInt32.
bool IntegerNode(SInt64 v, DescType to, AENode* out) {
  switch (to) {
    case typeSInt16: {
      if (v < -32768 || v > 32767) return false;
      SInt16 x = SInt16(v);
      *out = DataNode(to, &x, 2);
      return true;
    }
    case typeSInt32: {
      if (v < std::numeric_limits<SInt32>::min() || v > std::numeric_limits<SInt32>::max()) return false;
      SInt32 x = SInt32(v);
      *out = DataNode(to, &x, 4);
      return true;
    }
    case typeUInt32: {
      if (v < 0 || v > SInt64(std::numeric_limits<UInt32>::max())) return false;
      UInt32 x = UInt32(v);
      *out = DataNode(to, &x, 4);
      return true;
    }
    case typeSInt64:
      *out = DataNode(to, &v, 8);
      return true;
    case typeBoolean: {
      // A number other than 0 or 1 has no boolean form, though IntegerValue reads any nonzero byte
      // of typeBoolean data as 1.
      if (v != 0 && v != 1) return false;
      UInt8 x = UInt8(v);
      *out = DataNode(to, &x, 1);
      return true;
    }
    case typeText: {
      std::string s = std::to_string(v);
      *out = DataNode(to, s.data(), s.size());
      return true;
    }
    default:
      return false;
  }
}

// Works on a handle copy of the alias data, so a change ResolveAlias makes to the record is
// dropped with the copy and "changed" can be ignored.
OSErr AliasToFSS(const AENode& from, AENode* out) {
  if (from.bytes.size() < 30) return errAECoercionFail;
  Handle h = nullptr;
  if (PtrToHand(from.bytes.data(), &h, long(from.bytes.size())) != noErr) return memFullErr;
  FSSpec spec;
  Boolean changed = false;
  OSErr err = ResolveAlias(nullptr, reinterpret_cast<AliasHandle>(h), &spec, &changed);
  DisposeHandle(h);
  // An alias record rejected as a bad parameter is reported as a failed coercion; other errors,
  // such as a missing file, reach the caller as they are.
  if (err != noErr) return err == paramErr ? OSErr(errAECoercionFail) : err;
  out->type = typeFSS;
  out->kind = AENode::kData;
  AEDataFromPtr(typeFSS, &spec, sizeof spec, &out->bytes);
  return noErr;
}

OSErr FSSToAlias(const AENode& from, AENode* out) {
  if (from.bytes.size() != 70) return errAECoercionFail;
  FSSpec spec;
  Size actual = 0;
  // Undoes the AEDataFromPtr of AliasToFSS: an FSSpec is kept in a descriptor in the form those
  // two calls agree on, not copied as a raw struct.
  AEDataToPtr(typeFSS, from.bytes, &spec, sizeof spec, &actual);
  // The data may come from another program: a name longer than its 63 bytes
  // would send the File Manager past the record.
  if (spec.name[0] > 63) return errAECoercionFail;
  AliasHandle alias = nullptr;
  OSErr err = NewAlias(nullptr, &spec, &alias);
  if (err != noErr) return err;
  Handle h = reinterpret_cast<Handle>(alias);
  Size n = GetHandleSize(h);
  out->type = typeAlias;
  out->kind = AENode::kData;
  // The bytes must be copied out before the handle is disposed of.
  out->bytes.assign(reinterpret_cast<UInt8*>(*h), reinterpret_cast<UInt8*>(*h) + n);
  DisposeHandle(h);
  return noErr;
}

// The launch parameters' header (a high-level event record, refcon and
// length) in the host's layout, then the flattened event.
OSErr EventToAppParameters(const AENode& from, AENode* out) {
  const AETransport& t = AECurrentTransport();
  // Flattening belongs to the current transport; one without it cannot make this coercion.
  if (t.flatten == nullptr) return errAECoercionFail;
  AEDesc event;
  OSErr err = AEDescFromNode(from, &event);
  if (err != noErr) return err;
  std::vector<UInt8> flat;
  err = t.flatten(&event, &flat);
  AEEventClass cls = 0;
  AEEventID id = 0;
  if (err == noErr) {
    AEGetAttributePtr(&event, keyEventClassAttr, typeType, nullptr, &cls, 4, nullptr);
    AEGetAttributePtr(&event, keyEventIDAttr, typeType, nullptr, &id, 4, nullptr);
  }
  // Disposed of before err is looked at, so a failed flatten does not leak the event.
  AEDisposeDesc(&event);
  if (err != noErr) return err;
  // The length field has 32 bits. The 64 held back is more than the 28 bytes of the header, so
  // header and event together stay within 32 bits as well.
  if (flat.size() > std::numeric_limits<UInt32>::max() - 64) return errAECoercionFail;
  // what, message, when, where (v, h), modifiers, refcon, length; packed in
  // the order and sizes of the record, with the struct's alignment.
  struct Header {
    // Alignment puts two bytes of padding after what and two after modifiers, so message is at
    // offset 4, eventRefCon at 20, and the flattened event follows at 28.
    UInt16 what;
    UInt32 message;
    UInt32 when;
    SInt16 v, h;
    UInt16 modifiers;
    UInt32 eventRefCon;
    UInt32 messageLength;
  } hdr{};
  hdr.what = 23;
  hdr.message = cls;
  // The event ID travels in the point, high half in v and low half in h: 'oapp', 0x6F617070, gives
  // 0x6F61 and 0x7070. The class is in message.
  hdr.v = SInt16(id >> 16);
  hdr.h = SInt16(id & 0xFFFF);
  hdr.messageLength = UInt32(flat.size());
  out->type = typeAppParameters;
  out->kind = AENode::kData;
  out->bytes.resize(sizeof hdr + flat.size());
  std::memcpy(out->bytes.data(), &hdr, sizeof hdr);
  if (!flat.empty()) std::memcpy(out->bytes.data() + sizeof hdr, flat.data(), flat.size());
  return noErr;
}

// Runs an installed handler, which works on AEDescs, between two nodes. Both descriptors are
// temporary and are disposed of here, the result also when the handler fails.
OSErr Installed(const CoercionEntry& e, const AENode& from, DescType toType, AENode* out) {
  AEDesc in, result;
  OSErr err = AEDescFromNode(from, &in);
  if (err != noErr) return err;
  AEInitializeDesc(&result);
  // The entry is not touched after this call, so a handler may itself install or remove handlers.
  err = e.handler(&in, toType, e.refcon, &result);
  AEDisposeDesc(&in);
  if (err == noErr) err = AENodeFromDesc(&result, out);
  AEDisposeDesc(&result);
  return err;
}

// Types whose data is never a record.
bool IsPlainType(DescType t) {
  // A record may be relabelled as any type not listed here. typeAERecord is left out, so a record
  // with a type of its own can be turned back into a plain one.
  return IsIntegerType(t) || IsCodeType(t) || t == typeText || t == typeAlias || t == typeFSS || t == typeNull ||
         t == typeAEList || t == typeAppleEvent || t == typeAppParameters || t == typeProcessSerialNumber ||
         t == typeTrue || t == typeFalse || t == typeFSVolumeRefNum;
}

}  // namespace

// The order of the rules decides the result: same type or wildcard copies, then installed
// handlers, then lists, records and events, and last plain data. A handler from a type to itself
// is thus never asked. out must not be the same node as from, since wrapping into a list clears
// out before copying from.
OSErr AECoerceNode(const AENode& from, DescType toType, AENode* out) {
  if (toType == typeWildCard || toType == from.type) {
    *out = from;
    return noErr;
  }
  // A handler's answer is final: if it fails, the built-in rules below are not tried.
  if (const CoercionEntry* e = FindCoercion(from.type, toType)) return Installed(*e, from, toType, out);

  // A list of one stands for its item. Going through AECoerceNode again lets handlers for the
  // item's type apply and unwraps nested lists; an empty list or one with several items fails.
  if (from.kind == AENode::kList) {
    if (from.items.size() != 1) return errAECoercionFail;
    return AECoerceNode(from.items[0].node, toType, out);
  }
  // Anything that is not a list, records and events included, becomes the single item of a new
  // one.
  if (toType == typeAEList) {
    out->type = typeAEList;
    out->kind = AENode::kList;
    out->bytes.clear();
    out->attributes.clear();
    out->items.clear();
    out->items.push_back(AEItem{0, from});
    return noErr;
  }
  if (from.kind == AENode::kRecord) {
    if (IsPlainType(toType)) return errAECoercionFail;
    *out = from;
    out->type = toType;
    return noErr;
  }
  if (from.kind == AENode::kEvent) {
    if (toType == typeAppParameters) return EventToAppParameters(from, out);
    return errAECoercionFail;
  }

  // Plain data.
  SInt64 v = 0;
  // Once the source has an integer value, IntegerNode decides alone: typeSInt16 300 becomes the
  // text "300", and typeUInt32 70000 to typeSInt16 fails here. A source without one falls through
  // to the rules below.
  if ((IsIntegerType(toType) || (toType == typeText && from.type != typeText)) && !IsCodeType(from.type) &&
      IntegerValue(from, &v))
    return IntegerNode(v, toType, out) ? OSErr(noErr) : OSErr(errAECoercionFail);
  // Lets enumerated true and false through, which the rule above shuts out as code types.
  if (toType == typeBoolean && IntegerValue(from, &v)) return IntegerNode(v, toType, out) ? OSErr(noErr) : OSErr(errAECoercionFail);
  if (from.type == typeBoolean && toType == typeEnumerated && from.bytes.size() == 1) {
    OSType c = from.bytes[0] ? kAETrue : kAEFalse;
    *out = DataNode(toType, &c, 4);
    return noErr;
  }
  if (IsCodeType(toType) && (IsCodeType(from.type) || from.type == typeText)) {
    if (from.type == typeText) {
      if (from.bytes.size() != 4) return errAECoercionFail;
      // The first character is the code's highest byte, so "oapp" gives 0x6F617070 on a host of
      // either byte order. The shifts for typeText below are the reverse.
      OSType c = (OSType(from.bytes[0]) << 24) | (OSType(from.bytes[1]) << 16) | (OSType(from.bytes[2]) << 8) |
                 OSType(from.bytes[3]);
      *out = DataNode(toType, &c, 4);
      return noErr;
    }
    if (from.bytes.size() != 4) return errAECoercionFail;
    *out = from;
    out->type = toType;
    return noErr;
  }
  if (toType == typeText && IsCodeType(from.type)) {
    if (from.bytes.size() != 4) return errAECoercionFail;
    OSType c;
    std::memcpy(&c, from.bytes.data(), 4);
    UInt8 text[4] = {UInt8(c >> 24), UInt8(c >> 16), UInt8(c >> 8), UInt8(c)};
    *out = DataNode(toType, text, 4);
    return noErr;
  }
  if (from.type == typeAlias && toType == typeFSS) return AliasToFSS(from, out);
  if (from.type == typeFSS && toType == typeAlias) return FSSToAlias(from, out);
  return errAECoercionFail;
}

// Unless an argument is null, a failure leaves result as an empty descriptor, so the caller can
// dispose of it either way.
OSErr AECoerceDesc(const AEDesc* theAEDesc, DescType toType, AEDesc* result) {
  if (theAEDesc == nullptr || result == nullptr) return paramErr;
  AENode from, to;
  OSErr err = AENodeFromDesc(theAEDesc, &from);
  if (err == noErr) err = AECoerceNode(from, toType, &to);
  if (err != noErr) {
    AEInitializeDesc(result);
    return err;
  }
  return AEDescFromNode(std::move(to), result);
}

OSErr AECoercePtr(DescType typeCode, const void* dataPtr, Size dataSize, DescType toType, AEDesc* result) {
  if (result == nullptr) return paramErr;
  AEInitializeDesc(result);
  // No data is acceptable with a null pointer, as for typeTrue, whose type says everything.
  if (dataSize < 0 || (dataSize > 0 && dataPtr == nullptr)) return paramErr;
  AENode from, to;
  from.type = typeCode;
  AEDataFromPtr(typeCode, dataPtr, dataSize, &from.bytes);
  OSErr err = AECoerceNode(from, toType, &to);
  if (err != noErr) return err;
  return AEDescFromNode(std::move(to), result);
}

OSErr AEInstallCoercionHandler(DescType fromType, DescType toType, AECoerceDescUPP handler, SRefCon handlerRefcon,
                               Boolean fromTypeIsDesc, Boolean isSysHandler) {
  if (handler == nullptr) return paramErr;
  if (!fromTypeIsDesc) return paramErr;  // only descriptor-based handlers are kept
  // Installing again for the same types and the same table replaces the handler in place, which
  // keeps the combination unique.
  for (CoercionEntry& e : Coercions()) {
    if (e.from == fromType && e.to == toType && e.sys == bool(isSysHandler)) {
      e.handler = handler;
      e.refcon = handlerRefcon;
      return noErr;
    }
  }
  Coercions().push_back(CoercionEntry{fromType, toType, handler, handlerRefcon, bool(isSysHandler)});
  return noErr;
}

// A null handler removes whichever is installed for the types. Any other must be the installed
// one, or the entry stays and errAEHandlerNotFound comes back.
OSErr AERemoveCoercionHandler(DescType fromType, DescType toType, AECoerceDescUPP handler, Boolean isSysHandler) {
  auto& table = Coercions();
  for (auto it = table.begin(); it != table.end(); ++it) {
    if (it->from == fromType && it->to == toType && it->sys == bool(isSysHandler) &&
        (handler == nullptr || it->handler == handler)) {
      table.erase(it);
      return noErr;
    }
  }
  return errAEHandlerNotFound;
}
