// The class library's scriptable objects. A model object has a super model
// (its container; the application, the default model, has none), a kind
// (its Apple-event class), sub-models found by position, name and unique ID,
// and properties that are model objects of their own (LModelProperty).
// Tokens are descriptors of type 'tokn' naming a live model object.
//
// Objects made only to answer one event (properties, and any an application
// marks lazy) are temporary: the model director deletes them after each
// event unless they were told otherwise (SetLaziness(false)).
//
// Failures throw the class library's exception (ToolboxException): the
// model director puts its code into the reply's 'errn' and its text into
// 'errs'.
#pragma once

#include "platform/events/AEObjects.h"
#include "platform/events/AppleEvents.h"

// The class library's event numbers ('aedt' entries of the system file).
enum : SInt32 {
  ae_GetData = 2008,
  ae_GetDataSize = 2009,
  ae_SetData = 2013,
};

constexpr DescType typeModelToken = 'tokn';
// The model property naming an object's container (its super model).
constexpr DescType pOwn = 'pOwn';

class LModelObject {
 public:
  explicit LModelObject(LModelObject* inSuperModel = nullptr, DescType inKind = typeNull);
  virtual ~LModelObject();
  LModelObject(const LModelObject&) = delete;
  LModelObject& operator=(const LModelObject&) = delete;

  LModelObject* GetSuperModel() const { return mSuperModel; }
  virtual void SetSuperModel(LModelObject* inSuperModel) { mSuperModel = inSuperModel; }
  DescType GetModelKind() const { return mModelKind; }
  void SetModelKind(DescType inKind) { mModelKind = inKind; }

  // Sub-models of a kind ('****': any kind). The lookups put the sub-model
  // into a token or throw errAENoSuchObject. By name, the default asks each
  // sub-model by position for its name (ASCII case ignored); by unique ID the
  // default finds nothing.
  virtual SInt32 CountSubModels(DescType inModelID) const;
  virtual void GetSubModelByPosition(DescType inModelID, SInt32 inPosition, AEDesc& outToken) const;
  virtual void GetSubModelByName(DescType inModelID, ConstStr255Param inName, AEDesc& outToken) const;
  virtual void GetSubModelByUniqueID(DescType inModelID, const AEDesc& inKeyData, AEDesc& outToken) const;
  // 0 when it is not one of them.
  virtual SInt32 GetPositionOfSubModel(DescType inModelID, const LModelObject* inSubModel) const;

  // The token of what a key form and key data pick ('prop', 'indx' with
  // negative positions from the end and the ordinals first, middle, last,
  // any and all, 'name', 'ID  ').
  virtual void GetModelToken(DescType inModelID, DescType inKeyForm, const AEDesc& inKeyData,
                             AEDesc& outToken) const;

  // Properties: a temporary LModelProperty for each that exists.
  virtual LModelObject* GetModelProperty(DescType inProperty) const;
  virtual bool AEPropertyExists(DescType inProperty) const;  // 'pcls', 'pOwn' (with a super model), 'pnam' (named)
  virtual void GetAEProperty(DescType inProperty, const AEDesc& inRequestedType, AEDesc& outPropertyDesc) const;
  virtual void SetAEProperty(DescType inProperty, const AEDesc& inValue, AEDesc& outAEReply);
  // Empty (length 0) when the object has no name.
  virtual StringPtr GetModelName(Str255 outModelName) const;

  // An event for this object: 'getd' of an object gives its specifier;
  // anything else throws errAEEventNotHandled.
  virtual void HandleAppleEvent(const AppleEvent& inAppleEvent, AppleEvent& outAEReply, AEDesc& outResult,
                                SInt32 inAENumber);

  // A specifier of this object in its super model's (by position; by name
  // or ID in subclasses that prefer them).
  virtual void MakeSelfSpecifier(AEDesc& inSuperSpecifier, AEDesc& outSelfSpecifier) const;
  // The whole specifier from the application down (null for the application).
  void MakeSpecifier(AEDesc& outSpecifier) const;

  // Sends an event with this object as the direct object to this program,
  // executed, or (inExecute false) only recorded.
  void SendSelfAE(AEEventClass inEventClass, AEEventID inEventID, bool inExecute) const;

  void SetLaziness(bool inBeLazy);
  bool IsLazy() const { return mLazy; }
  static void FinalizeLazies();

  static void PutInToken(const LModelObject* inModel, AEDesc& outToken);
  // The object of a token; the default model for a null token; null when the
  // token names no live model object.
  static LModelObject* GetModelFromToken(const AEDesc& inToken);
  static LModelObject* GetDefaultModel();
  static void SetDefaultModel(LModelObject* inModel);

 private:
  LModelObject* mSuperModel;
  DescType mModelKind;
  bool mLazy = false;
};
