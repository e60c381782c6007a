// The environment's feature flags: what the system under the program
// offers, as bits that start-up code and the class library test before
// using a manager. InitEnvironment sets what this platform has.
#pragma once

#include "platform/toolbox/ToolboxTypes.h"

typedef UInt32 EnvironmentFeature;
enum : EnvironmentFeature {
  env_SupportsColor = 0x00000001,
  env_HasDragManager = 0x00000002,
  env_HasThreadManager = 0x00000008,
  env_HasAppleEvents = 0x00000020,
  env_HasAEObjectSupport = 0x00000040,
  env_HasContextualMenus = 0x00001000,
  env_HasAppearance = 0x00010000,  // the Appearance Manager (start-up installs its Apple-event handlers)
  env_HasAppearance11 = 0x00020000,
  env_HasCarbonEvents = 0x00100000,
};

class UEnvironment {
 public:
  // Sets the flags of everything this platform provides.
  static void InitEnvironment();
  static bool HasFeature(EnvironmentFeature feature) { return (sFeatures & feature) == feature; }
  static void SetFeature(EnvironmentFeature feature, bool has);
  static UInt32 GetFeatures() { return sFeatures; }

 private:
  static UInt32 sFeatures;
};
