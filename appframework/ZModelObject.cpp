/*
 * Lets a property object pass element lookups, and events other than getting or setting data, to
 * the model object its owner names as handler. The handler is asked for again on each call and
 * never stored here, so a change in the owner's answer takes effect at once.
 */
#include "appframework/ZModelObject.h"

#include "platform/toolbox/ToolboxException.h"

LModelObject* ZModelProperty::GetPropertyHandler() const {
  // The cast gives null for a missing owner as well as for one that is no handler source; both
  // count as having no handler.
  auto* source = dynamic_cast<const ZPropertyHandlerSource*>(GetSuperModel());
  return source ? source->FindPropertyHandler(GetPropertyID()) : nullptr;
}

SInt32 ZModelProperty::CountSubModels(DescType inModelID) const {
  if (LModelObject* handler = GetPropertyHandler()) return handler->CountSubModels(inModelID);
  return LModelProperty::CountSubModels(inModelID);
}

void ZModelProperty::GetSubModelByPosition(DescType inModelID, SInt32 inPosition, AEDesc& outToken) const {
  if (LModelObject* handler = GetPropertyHandler())
    handler->GetSubModelByPosition(inModelID, inPosition, outToken);
  else
    LModelProperty::GetSubModelByPosition(inModelID, inPosition, outToken);
}

void ZModelProperty::GetSubModelByName(DescType inModelID, ConstStr255Param inName, AEDesc& outToken) const {
  if (LModelObject* handler = GetPropertyHandler())
    handler->GetSubModelByName(inModelID, inName, outToken);
  else
    LModelProperty::GetSubModelByName(inModelID, inName, outToken);
}

void ZModelProperty::HandleAppleEvent(const AppleEvent& inAppleEvent, AppleEvent& outAEReply, AEDesc& outResult,
                                      SInt32 inAENumber) {
  switch (inAENumber) {
    case ae_GetData:
    case ae_GetDataSize:
    case ae_SetData:
      LModelProperty::HandleAppleEvent(inAppleEvent, outAEReply, outResult, inAENumber);
      return;
    default:
      break;
  }
  LModelObject* handler = GetPropertyHandler();
  if (handler == nullptr) ThrowOSErr(errAEEventNotHandled);
  handler->HandleAppleEvent(inAppleEvent, outAEReply, outResult, inAENumber);
}

LModelObject* ResolvePropertyHandler(LModelObject* inModel) {
  // A handler chain that loops back is damage, not a reason to hang.
  for (int hops = 0; inModel != nullptr && inModel->GetModelKind() == cProperty; ++hops) {
    auto* property = dynamic_cast<ZModelProperty*>(inModel);
    // A property object of another class ends the search with null, and so does the 66th property
    // object in a chain, where hops reaches 65.
    if (property == nullptr || hops > 64) return nullptr;
    // A property without a handler makes inModel null, which ends the loop and becomes the result.
    inModel = property->GetPropertyHandler();
  }
  return inModel;
}
