// The bevel button's Appearance implementation holds one reference to an
// icon content and lets it go with the button.
#include <gtest/gtest.h>

#include "platform/ui/canvas/IconServices.h"
#include "platform/ui/core/Controls.h"
#include "platform/ui/core/LButtons.h"
#include "platform/ui/core/tests/support/UiTestSession.h"

namespace {

// Starts from 0, a count that no expectation below accepts, so a failed call shows as a wrong
// number.
UInt16 Owners(IconRef icon) {
  UInt16 owners = 0;
  GetIconRefOwners(icon, &owners);
  return owners;
}

TEST(BevelButtonContent, IconReferenceGoesWithTheButton) {
  uitest::Session session;
  IconRef icon = nullptr;
  ASSERT_EQ(noErr, GetIconRef(kOnSystemDisk, kSystemIconsCreator, FourCC("help"), &icon));
  SPaneInfo info;
  info.width = info.height = 32;
  auto* button = new LBevelButton(info, 7, 0, 0, reinterpret_cast<ConstStringPtr>("\x00"));
  ControlButtonContentInfo content{kControlContentIconRef, {0}};
  content.u.iconRef = icon;
  ASSERT_EQ(noErr, button->SetContentInfo(content));
  // Setting the same icon again must not add a reference: the test holds one and the button one,
  // so 2 are expected, not 3.
  ASSERT_EQ(noErr, button->SetContentInfo(content));
  EXPECT_EQ(Owners(icon), 2);
  delete button;
  EXPECT_EQ(Owners(icon), 1);
  ReleaseIconRef(icon);
  // The test's own reference was the last, so the icon is gone.
  EXPECT_FALSE(IsValidIconRef(icon));
}

}  // namespace
