/*
 * Answers get, size and set events by passing them to the owning model object, which holds the
 * actual values. A get or size event fetches the value from the owner, coerces it to a requested
 * type, then returns it or its length. The property itself stores only its ID.
 */
#include "platform/events/LModelProperty.h"
#include "platform/events/StAEDesc.h"

#include "platform/toolbox/ToolboxException.h"

namespace {

// The value in the first requested type it coerces to; errAECantSupplyType
// when none works. No 'rtyp': the value as it is.
void CoerceToRequested(const AEDesc& requested, AEDesc& ioValue) {
  if (requested.descriptorType == typeNull) return;
  StAEDesc types;
  // A single type coerces to a list of one, so both forms of the parameter go through the same
  // loop.
  ThrowIfOSErr(AECoerceDesc(&requested, typeAEList, &types.d));
  long count = 0;
  ThrowIfOSErr(AECountItems(&types.d, &count));
  for (long i = 1; i <= count; ++i) {
    DescType type = 0;
    if (AEGetNthPtr(&types.d, i, typeType, nullptr, nullptr, &type, 4, nullptr) != noErr) continue;
    // Already in an acceptable type; types earlier in the list have been tried and failed.
    if (type == ioValue.descriptorType) return;
    AEDesc coerced;
    if (AECoerceDesc(&ioValue, type, &coerced) == noErr) {
      // The old value is disposed of only after the coercion succeeds, so a failed attempt leaves
      // it intact for the next type.
      AEDisposeDesc(&ioValue);
      ioValue = coerced;
      return;
    }
  }
  ThrowOSErr(errAECantSupplyType);
}

}  // namespace

// A lazy property must be allocated with new, because FinalizeLazies deletes it.
LModelProperty::LModelProperty(DescType inPropertyID, LModelObject* inSuperModel, bool inBeLazy)
    : LModelObject(inSuperModel, cProperty), mPropertyID(inPropertyID) {
  SetLaziness(inBeLazy);
}

void LModelProperty::HandleAppleEvent(const AppleEvent& inAppleEvent, AppleEvent& outAEReply, AEDesc& outResult,
                                      SInt32 inAENumber) {
  LModelObject* owner = GetSuperModel();
  if (owner == nullptr) ThrowOSErr(errAENoSuchObject);
  switch (inAENumber) {
    case ae_GetData:
    case ae_GetDataSize: {
      StAEDesc requested, value;
      AEGetParamDesc(&inAppleEvent, keyAERequestedType, typeWildCard, &requested.d);  // optional
      owner->GetAEProperty(mPropertyID, requested.d, value.d);
      CoerceToRequested(requested.d, value.d);
      if (inAENumber == ae_GetData) {
        outResult = value.d;
        AEInitializeDesc(&value.d);
      } else {
        // Measured after coercion, so the size is that of the requested type: a five-letter name
        // as plain text gives 5.
        SInt32 size = SInt32(AEGetDescDataSize(&value.d));
        ThrowIfOSErr(AECreateDesc(typeSInt32, &size, 4, &outResult));
      }
      return;
    }
    case ae_SetData: {
      StAEDesc value;
      ThrowIfOSErr(AEGetParamDesc(&inAppleEvent, keyAEData, typeWildCard, &value.d));
      owner->SetAEProperty(mPropertyID, value.d, outAEReply);
      return;
    }
    default:
      ThrowOSErr(errAEEventNotHandled);
  }
}

// Uses the property ID as key, since the owner does not count properties as sub-models and a
// position lookup would fail.
void LModelProperty::MakeSelfSpecifier(AEDesc& inSuperSpecifier, AEDesc& outSelfSpecifier) const {
  StAEDesc key;
  DescType property = mPropertyID;
  ThrowIfOSErr(AECreateDesc(typeType, &property, 4, &key.d));
  ThrowIfOSErr(CreateObjSpecifier(cProperty, &inSuperSpecifier, formPropertyID, &key.d, false, &outSelfSpecifier));
}
