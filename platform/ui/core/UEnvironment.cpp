/*
 * Holds the feature bits in one static word; InitEnvironment overwrites all of it, so SetFeature
 * changes made before that call are lost.
 */
#include "platform/ui/core/UEnvironment.h"

UInt32 UEnvironment::sFeatures = 0;

void UEnvironment::InitEnvironment() {
  sFeatures = env_SupportsColor | env_HasDragManager | env_HasThreadManager | env_HasAppleEvents |
              env_HasAEObjectSupport | env_HasContextualMenus | env_HasAppearance | env_HasAppearance11 |
              env_HasCarbonEvents;
}

void UEnvironment::SetFeature(EnvironmentFeature feature, bool has) {
  if (has)
    sFeatures |= feature;
  else
    sFeatures &= ~feature;
}
