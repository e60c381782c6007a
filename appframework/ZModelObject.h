// Model objects that hand single properties to a property handler: another
// model object that answers for the property (its value, its elements and
// the events sent to it). ZModelProperty is the property object that
// forwards to that handler.
#pragma once

#include "platform/events/LModelObject.h"
#include "platform/events/LModelProperty.h"

// What a property object asks its owner for. Any model object may offer it;
// ZModelObject and ZApplication do.
class ZPropertyHandlerSource {
 public:
  virtual ~ZPropertyHandlerSource() = default;
  // The object that handles this property itself; none by default.
  virtual LModelObject* FindPropertyHandler(DescType) const { return nullptr; }
};

// The property delegation on any model object class.
template <class Base>
class TPropertyDelegation : public Base, public ZPropertyHandlerSource {
 public:
  using Base::Base;

  // A ZModelProperty when a handler answers for the property, else the
  // base's property object (none for a property that does not exist).
  virtual LModelObject* MakePropertyModel(DescType inProperty) const;
  LModelObject* GetModelProperty(DescType inProperty) const override { return MakePropertyModel(inProperty); }
  bool AEPropertyExists(DescType inProperty) const override {
    return FindPropertyHandler(inProperty) != nullptr || Base::AEPropertyExists(inProperty);
  }
  // The handler's value of the property when there is a handler.
  void GetAEProperty(DescType inProperty, const AEDesc& inRequestedType, AEDesc& outPropertyDesc) const override {
    if (LModelObject* handler = FindPropertyHandler(inProperty))
      handler->GetAEProperty(inProperty, inRequestedType, outPropertyDesc);
    else
      Base::GetAEProperty(inProperty, inRequestedType, outPropertyDesc);
  }
  void SetAEProperty(DescType inProperty, const AEDesc& inValue, AEDesc& outAEReply) override {
    if (LModelObject* handler = FindPropertyHandler(inProperty))
      handler->SetAEProperty(inProperty, inValue, outAEReply);
    else
      Base::SetAEProperty(inProperty, inValue, outAEReply);
  }
};

class ZModelObject : public TPropertyDelegation<LModelObject> {
 public:
  using TPropertyDelegation<LModelObject>::TPropertyDelegation;
};

// A property object whose owner has a handler for it: counting and finding
// elements and the events other than get/set data go to the handler; without
// one, elements behave as the base's and such events fail with
// errAEEventNotHandled.
class ZModelProperty : public LModelProperty {
 public:
  using LModelProperty::LModelProperty;

  SInt32 CountSubModels(DescType inModelID) const override;
  void GetSubModelByPosition(DescType inModelID, SInt32 inPosition, AEDesc& outToken) const override;
  void GetSubModelByName(DescType inModelID, ConstStr255Param inName, AEDesc& outToken) const override;
  void HandleAppleEvent(const AppleEvent& inAppleEvent, AppleEvent& outAEReply, AEDesc& outResult,
                        SInt32 inAENumber) override;

  // The owner's handler for this property, or none.
  LModelObject* GetPropertyHandler() const;
};

// Follows property objects to what they stand for: while the object is a
// property object with a handler, the handler; the first other object, or
// none.
LModelObject* ResolvePropertyHandler(LModelObject* inModel);

template <class Base>
LModelObject* TPropertyDelegation<Base>::MakePropertyModel(DescType inProperty) const {
  if (FindPropertyHandler(inProperty) != nullptr)
    return new ZModelProperty(inProperty, const_cast<TPropertyDelegation*>(this), true);
  return Base::GetModelProperty(inProperty);
}
