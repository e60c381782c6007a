/*
 * Keeps a registry of live model objects and turns key forms into tokens that hold an object's
 * address, and objects back into specifiers. GetModelToken sends each key form to a property or
 * sub-model lookup; subclasses supply the counting and by-position lookup that the name, position
 * and ordinal searches are built on. MakeSpecifier goes the other way, climbing the super models
 * and adding one container level per object. Constructor and destructor keep the registry exact,
 * so GetModelFromToken can check an address before anyone follows it. Lazy objects also wait in a
 * second list until FinalizeLazies deletes them.
 */
#include "platform/events/LModelObject.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "platform/events/LModelProperty.h"
#include "platform/events/StAEDesc.h"
#include "platform/toolbox/ToolboxException.h"

namespace {

// Allocated once and not destroyed, so model objects with static lifetime can still unregister
// themselves while the program exits.
std::unordered_set<const LModelObject*>& LiveModels() {
  static auto* live = new std::unordered_set<const LModelObject*>;
  return *live;
}

// Objects that FinalizeLazies will delete. SetLaziness keeps an object's presence here in step
// with its mLazy flag.
std::vector<LModelObject*>& Lazies() {
  static auto* lazies = new std::vector<LModelObject*>;
  return *lazies;
}

LModelObject* gDefaultModel = nullptr;

// Pascal strings: byte 0 is the length, so the characters run from 1 to a[0] inclusive. Only A to
// Z are folded; other bytes must match exactly.
bool SameNameNoCase(ConstStr255Param a, ConstStr255Param b) {
  if (a[0] != b[0]) return false;
  for (int i = 1; i <= a[0]; ++i) {
    unsigned char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = UInt8(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = UInt8(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

}  // namespace

LModelObject::LModelObject(LModelObject* inSuperModel, DescType inKind)
    : mSuperModel(inSuperModel), mModelKind(inKind) {
  LiveModels().insert(this);
}

// Leaving the lazy list first keeps FinalizeLazies from deleting the object a second time.
// Clearing the default model keeps null tokens from resolving to a dead object.
LModelObject::~LModelObject() {
  if (mLazy) SetLaziness(false);
  LiveModels().erase(this);
  if (gDefaultModel == this) gDefaultModel = nullptr;
}

// Sub-models ------------------------------------------------------------------

SInt32 LModelObject::CountSubModels(DescType) const { return 0; }

void LModelObject::GetSubModelByPosition(DescType, SInt32, AEDesc&) const { ThrowOSErr(errAENoSuchObject); }

// Linear search by position, so the first of several sub-models with equal names wins. Sub-models
// whose token names no live object are passed over.
void LModelObject::GetSubModelByName(DescType inModelID, ConstStr255Param inName, AEDesc& outToken) const {
  const SInt32 count = CountSubModels(inModelID);
  for (SInt32 i = 1; i <= count; ++i) {
    StAEDesc token;
    GetSubModelByPosition(inModelID, i, token.d);
    LModelObject* sub = GetModelFromToken(token.d);
    Str255 name = {0};
    if (sub != nullptr && sub->GetModelName(name) != nullptr && SameNameNoCase(name, inName)) {
      outToken = token.d;
      // Ownership of the descriptor has moved to outToken; emptying the local one stops its
      // destructor from disposing of the same data.
      AEInitializeDesc(&token.d);
      return;
    }
  }
  ThrowOSErr(errAENoSuchObject);
}

void LModelObject::GetSubModelByUniqueID(DescType, const AEDesc&, AEDesc&) const { ThrowOSErr(errAENoSuchObject); }

// Compares object addresses, so it works only where GetSubModelByPosition yields the same object
// for the same position each time.
SInt32 LModelObject::GetPositionOfSubModel(DescType inModelID, const LModelObject* inSubModel) const {
  const SInt32 count = CountSubModels(inModelID);
  for (SInt32 i = 1; i <= count; ++i) {
    StAEDesc token;
    GetSubModelByPosition(inModelID, i, token.d);
    if (GetModelFromToken(token.d) == inSubModel) return i;
  }
  return 0;
}

void LModelObject::GetModelToken(DescType inModelID, DescType inKeyForm, const AEDesc& inKeyData,
                                 AEDesc& outToken) const {
  switch (inKeyForm) {
    case formPropertyID: {
      DescType property = 0;
      StAEDesc asType;
      if (AECoerceDesc(&inKeyData, typeType, &asType.d) != noErr) ThrowOSErr(errAENoSuchObject);
      AEGetDescData(&asType.d, &property, 4);
      // The result is a new lazy object; once its token is made, it stays alive until
      // FinalizeLazies runs.
      LModelObject* p = GetModelProperty(property);
      if (p == nullptr) ThrowOSErr(errAENoSuchObject);
      PutInToken(p, outToken);
      return;
    }
    case formAbsolutePosition: {
      const SInt32 count = CountSubModels(inModelID);
      SInt32 index = 0;
      if (inKeyData.descriptorType == typeAbsoluteOrdinal) {
        OSType ordinal = 0;
        // The size is checked first so that exactly four bytes fill the ordinal.
        if (AEGetDescDataSize(&inKeyData) != 4) ThrowOSErr(errAENoSuchObject);
        AEGetDescData(&inKeyData, &ordinal, 4);
        // "All" yields a list of tokens rather than one token; with no sub-models the list is
        // empty and nothing is thrown.
        if (ordinal == kAEAll) {
          StAEDesc list;
          ThrowIfOSErr(AECreateList(nullptr, 0, false, &list.d));
          for (SInt32 i = 1; i <= count; ++i) {
            StAEDesc token;
            GetSubModelByPosition(inModelID, i, token.d);
            ThrowIfOSErr(AEPutDesc(&list.d, 0, &token.d));
          }
          outToken = list.d;
          AEInitializeDesc(&list.d);
          return;
        }
        // "Any" simply takes the first. Middle rounds down: of 4 it is 2, of 5 it is 3. Unknown
        // ordinals become 0, which the range check below rejects.
        index = ordinal == kAEFirst || ordinal == kAEAny ? 1
                : ordinal == kAELast                     ? count
                : ordinal == kAEMiddle                   ? (count + 1) / 2
                                                         : 0;
      } else {
        StAEDesc asLong;
        if (AECoerceDesc(&inKeyData, typeSInt32, &asLong.d) != noErr) ThrowOSErr(errAENoSuchObject);
        AEGetDescData(&asLong.d, &index, 4);
        // With 5 sub-models, -1 becomes 5 and -5 becomes 1, while -6 becomes 0 and is rejected
        // below. The sum is done in 64 bits so that it cannot overflow.
        if (index < 0) index = SInt32(SInt64(count) + 1 + index);  // -1 is the last
      }
      if (index < 1 || index > count) ThrowOSErr(errAENoSuchObject);
      GetSubModelByPosition(inModelID, index, outToken);
      return;
    }
    case formName: {
      StAEDesc text;
      if (AECoerceDesc(&inKeyData, typeText, &text.d) != noErr) ThrowOSErr(errAENoSuchObject);
      const Size n = AEGetDescDataSize(&text.d);
      // A Str255 has one length byte and room for 255 characters; a longer name could not be
      // stored, so it counts as not found.
      if (n > 255) ThrowOSErr(errAENoSuchObject);
      Str255 name = {0};
      name[0] = UInt8(n);
      AEGetDescData(&text.d, name + 1, n);
      GetSubModelByName(inModelID, name, outToken);
      return;
    }
    case formUniqueID:
      GetSubModelByUniqueID(inModelID, inKeyData, outToken);
      return;
    default:
      ThrowOSErr(errAEBadKeyForm);
  }
}

// Properties ------------------------------------------------------------------

bool LModelObject::AEPropertyExists(DescType inProperty) const {
  if (inProperty == pClass) return true;
  if (inProperty == pOwn) return mSuperModel != nullptr;
  if (inProperty == pName) {
    Str255 name = {0};
    return GetModelName(name) != nullptr && name[0] > 0;
  }
  return false;
}

LModelObject* LModelObject::GetModelProperty(DescType inProperty) const {
  if (!AEPropertyExists(inProperty)) return nullptr;
  // The property needs a non-const owner because a set-data event changes the owner through it.
  return new LModelProperty(inProperty, const_cast<LModelObject*>(this), true);
}

// The requested type is ignored here and each value comes in its natural type; LModelProperty does
// the coercion afterwards.
void LModelObject::GetAEProperty(DescType inProperty, const AEDesc&, AEDesc& outPropertyDesc) const {
  switch (inProperty) {
    case pClass: {
      DescType kind = mModelKind;
      ThrowIfOSErr(AECreateDesc(typeType, &kind, 4, &outPropertyDesc));
      return;
    }
    case pOwn:
      if (mSuperModel == nullptr) ThrowOSErr(errAENoSuchObject);
      mSuperModel->MakeSpecifier(outPropertyDesc);
      return;
    case pName: {
      Str255 name = {0};
      if (GetModelName(name) == nullptr || name[0] == 0) ThrowOSErr(errAENoSuchObject);
      // Starts at name + 1 to leave out the length byte, which is not part of the text.
      ThrowIfOSErr(AECreateDesc(typeText, name + 1, name[0], &outPropertyDesc));
      return;
    }
    default:
      ThrowOSErr(errAENoSuchObject);
  }
}

// The base class lets no property be changed; the error code tells an existing but fixed property
// from an unknown one.
void LModelObject::SetAEProperty(DescType inProperty, const AEDesc&, AEDesc&) {
  ThrowOSErr(AEPropertyExists(inProperty) ? errAENotModifiable : errAENoSuchObject);
}

StringPtr LModelObject::GetModelName(Str255 outModelName) const {
  outModelName[0] = 0;
  return outModelName;
}

// Events ------------------------------------------------------------------------

void LModelObject::HandleAppleEvent(const AppleEvent&, AppleEvent&, AEDesc& outResult, SInt32 inAENumber) {
  if (inAENumber == ae_GetData) {
    MakeSpecifier(outResult);
    return;
  }
  ThrowOSErr(errAEEventNotHandled);
}

// Finds its own position by asking the super model, so it throws when the super model does not
// count this object among its sub-models of mModelKind.
void LModelObject::MakeSelfSpecifier(AEDesc& inSuperSpecifier, AEDesc& outSelfSpecifier) const {
  if (mSuperModel == nullptr) ThrowOSErr(errAENoSuchObject);
  SInt32 position = mSuperModel->GetPositionOfSubModel(mModelKind, this);
  if (position == 0) ThrowOSErr(errAENoSuchObject);
  StAEDesc key;
  ThrowIfOSErr(AECreateDesc(typeSInt32, &position, 4, &key.d));
  // The false leaves both input descriptors with their owners: the key goes with its scope, and
  // the container stays with the caller.
  ThrowIfOSErr(CreateObjSpecifier(mModelKind, &inSuperSpecifier, formAbsolutePosition, &key.d, false,
                                  &outSelfSpecifier));
}

// Recursive: for the second window of a document, the application gives null, the document wraps
// that, and the window wraps the document's specifier with position 2. MakeSelfSpecifier is
// virtual, so each level picks its own key form.
void LModelObject::MakeSpecifier(AEDesc& outSpecifier) const {
  AEInitializeDesc(&outSpecifier);
  if (mSuperModel == nullptr) return;  // the application: a null specifier
  StAEDesc super;
  mSuperModel->MakeSpecifier(super.d);
  MakeSelfSpecifier(super.d, outSpecifier);
}

void LModelObject::SendSelfAE(AEEventClass inEventClass, AEEventID inEventID, bool inExecute) const {
  ProcessSerialNumber self{0, kCurrentProcess};
  StAEDesc target, event, reply, specifier;
  ThrowIfOSErr(AECreateDesc(typeProcessSerialNumber, &self, sizeof self, &target.d));
  ThrowIfOSErr(AECreateAppleEvent(inEventClass, inEventID, &target.d, kAutoGenerateReturnID, kAnyTransactionID,
                                  &event.d));
  MakeSpecifier(specifier.d);
  // The default model's specifier is null, so its events go out without a direct object.
  if (specifier.d.descriptorType != typeNull) ThrowIfOSErr(AEPutParamDesc(&event.d, keyDirectObject, &specifier.d));
  AESendMode mode = kAENoReply | kAECanSwitchLayer;
  if (!inExecute) mode |= kAEDontExecute;
  ThrowIfOSErr(AESend(&event.d, &reply.d, mode, kAENormalPriority, kAEDefaultTimeout, nullptr, nullptr));
}

// Temporary objects and tokens ----------------------------------------------------------

void LModelObject::SetLaziness(bool inBeLazy) {
  // Returning when nothing changes keeps an object from entering the list twice, which would make
  // FinalizeLazies delete it twice.
  if (inBeLazy == mLazy) return;
  mLazy = inBeLazy;
  auto& lazies = Lazies();
  if (inBeLazy) lazies.push_back(this);
  else lazies.erase(std::remove(lazies.begin(), lazies.end(), this), lazies.end());
}

void LModelObject::FinalizeLazies() {
  std::vector<LModelObject*> doomed;
  doomed.swap(Lazies());
  // Flags are cleared before any deletion so that the destructors skip the list, which the swap
  // has already emptied.
  for (LModelObject* m : doomed) m->mLazy = false;
  for (LModelObject* m : doomed) delete m;
}

void LModelObject::PutInToken(const LModelObject* inModel, AEDesc& outToken) {
  ThrowIfOSErr(AECreateDesc(typeModelToken, &inModel, sizeof inModel, &outToken));
}

LModelObject* LModelObject::GetModelFromToken(const AEDesc& inToken) {
  // A null token stands for the application, matching the null specifier MakeSpecifier gives it.
  if (inToken.descriptorType == typeNull) return gDefaultModel;
  // The size must be exactly that of a pointer before the bytes are read as one.
  if (inToken.descriptorType != typeModelToken || AEGetDescDataSize(&inToken) != Size(sizeof(LModelObject*)))
    return nullptr;
  const LModelObject* model = nullptr;
  AEGetDescData(&inToken, &model, sizeof model);
  // Only live objects: a stale or made-up token names nothing.
  if (LiveModels().count(model) == 0) return nullptr;
  return const_cast<LModelObject*>(model);
}

LModelObject* LModelObject::GetDefaultModel() { return gDefaultModel; }
void LModelObject::SetDefaultModel(LModelObject* inModel) { gDefaultModel = inModel; }
