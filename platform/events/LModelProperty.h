// A property of a model object as a model object of its own: 'getd' and
// 'dsiz' ask the owner's GetAEProperty (coerced to the first type of 'rtyp'
// that works, when given), 'setd' gives the 'data' parameter to its
// SetAEProperty. Its specifier is the owner's with form 'prop'.
#pragma once

#include "platform/events/LModelObject.h"

class LModelProperty : public LModelObject {
 public:
  LModelProperty(DescType inPropertyID, LModelObject* inSuperModel, bool inBeLazy = true);

  DescType GetPropertyID() const { return mPropertyID; }

  void HandleAppleEvent(const AppleEvent& inAppleEvent, AppleEvent& outAEReply, AEDesc& outResult,
                        SInt32 inAENumber) override;
  void MakeSelfSpecifier(AEDesc& inSuperSpecifier, AEDesc& outSelfSpecifier) const override;

 private:
  DescType mPropertyID;
};
