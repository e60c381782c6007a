// Commanders: keys and commands up the chain from the target, the latent
// sub restored, tab groups, synthetic commands, the target leaving a
// deleted branch.
#include <gtest/gtest.h>

#include "platform/events/EventModifiers.h"
#include "platform/ui/core/LStandardAttachments.h"
#include "platform/ui/core/tests/ModelTestSupport.h"

namespace {

using namespace modeltest;

// Handles the keys and commands whose numbers equal its own character;
// logs duty changes; answers the tab-select question by `tabbable`.
class Cmdr : public LCommander {
 public:
  Cmdr(char name, LCommander* super, bool tabbable = true) : LCommander(super), fName(name), fTabbable(tabbable) {}
  // The character is the low byte of the message. A key that is not this commander's goes to the
  // inherited method, which passes it to the super; that is how it climbs the chain.
  Boolean HandleKeyPress(const EventRecord& key) override {
    if (char(key.message & charCodeMask) == fName) {
      Log().push_back(std::string("key:") + fName);
      return true;
    }
    return LCommander::HandleKeyPress(key);
  }
  Boolean ObeyCommand(CommandT command, void* ioParam) override {
    // The answer travels through ioParam, while the return value says that the question was
    // understood. A commander that refuses tabs therefore still returns true, with false stored
    // behind the pointer.
    if (command == msg_TabSelect) {
      *static_cast<Boolean*>(ioParam) = fTabbable;
      return true;
    }
    if (command == fName) {
      Log().push_back(std::string("cmd:") + fName);
      return true;
    }
    return LCommander::ObeyCommand(command, ioParam);
  }
  void FindCommandStatus(CommandT command, Boolean& enabled, Boolean& usesMark, UInt16& mark,
                         StringPtr name) override {
    if (command == fName) {
      enabled = true;
      return;
    }
    LCommander::FindCommandStatus(command, enabled, usesMark, mark, name);
  }
  // The four duty hooks only log, so a test can check the exact order in which a switch calls
  // them.
  void BeTarget() override { Log().push_back(std::string("be:") + fName); }
  void DontBeTarget() override { Log().push_back(std::string("dont:") + fName); }
  void PutOnDuty(LCommander*) override { Log().push_back(std::string("on:") + fName); }
  void TakeOffDuty() override { Log().push_back(std::string("off:") + fName); }
  char fName;
  bool fTabbable;
};

EventRecord Key(char c, UInt16 modifiers = 0) {
  EventRecord e{};
  e.what = keyDown;
  // The cast to UInt8 keeps a character above 127 from being sign-extended into the upper bits of
  // the message.
  e.message = UInt8(c);
  e.modifiers = modifiers;
  return e;
}

class ModelCommander : public ::testing::Test {
 protected:
  void SetUp() override { Log().clear(); }
  // Only fApp is deleted because supers own their subs: the windows and fields go with it.
  void TearDown() override {
    LCommander::SwitchTarget(nullptr);
    delete fApp;
  }
  // app 'x' > window 'w' > fields 'a', 'b'; window 'v' > field 'c'
  Cmdr* fApp = new Cmdr('x', nullptr);
  // Members are initialised in the order of declaration, so each super has to stand above the subs
  // that are built with it.
  Cmdr* fWin = new Cmdr('w', fApp);
  Cmdr* fA = new Cmdr('a', fWin);
  Cmdr* fB = new Cmdr('b', fWin);
  Cmdr* fWin2 = new Cmdr('v', fApp);
  Cmdr* fC = new Cmdr('c', fWin2);
};

// With 'b' as the target the chain is b, w, x. A 'w' is declined by b and taken by w; 'a' is a
// sibling and 'c' sits in the other window, so neither is reached.
TEST_F(ModelCommander, KeysAndCommandsGoToTheTargetThenUpTheChain) {
  ASSERT_TRUE(LCommander::SwitchTarget(fB));
  struct Case {
    char key;
    const char* handled;  // "" none
  } cases[] = {{'b', "b"}, {'a', ""}, {'w', "w"}, {'x', "x"}, {'c', ""}, {'q', ""}};
  for (const Case& c : cases) {
    Log().clear();
    const bool keyTaken = LCommander::GetTarget()->ProcessKeyPress(Key(c.key));
    const bool cmdTaken = LCommander::GetTarget()->ProcessCommand(c.key);
    const std::string want = *c.handled ? std::string(c.handled) : "";
    EXPECT_EQ(keyTaken, !want.empty()) << c.key;
    EXPECT_EQ(cmdTaken, !want.empty()) << c.key;
    std::vector<std::string> logged;
    if (!want.empty()) logged = {"key:" + want, "cmd:" + want};
    EXPECT_EQ(Log(), logged) << c.key;
    Boolean enabled = false, usesMark = false;
    UInt16 mark = 0;
    // `enabled` starts out false and is set only by a commander that knows the command, so it
    // stays false when the question runs off the top of the chain.
    LCommander::GetTarget()->ProcessCommandStatus(c.key, enabled, usesMark, mark, nullptr);
    EXPECT_EQ(enabled, !want.empty()) << c.key;
  }
  // A key attachment on the target takes the key before the target sees it.
  class Eat : public LAttachment {
   public:
    // The false for executeHost keeps the key from the host. ProcessKeyPress still answers true,
    // as the key has been used.
    Eat() : LAttachment(msg_KeyPress, false) {}
    void ExecuteSelf(MessageT, void*) override { Log().push_back("eaten"); }
  };
  fB->AddAttachment(new Eat);
  Log().clear();
  EXPECT_TRUE(fB->ProcessKeyPress(Key('b')));
  EXPECT_EQ(Log(), std::vector<std::string>{"eaten"});
  // An enabler attachment answers a command the chain does not know.
  fWin->AddAttachment(new LCmdEnablerAttachment(777));
  Boolean enabled = false, usesMark = false;
  UInt16 mark = 0;
  // The question starts at fB, but the enabler sits on fWin: attachments are consulted at each
  // super on the way up, not just at the target.
  fB->ProcessCommandStatus(777, enabled, usesMark, mark, nullptr);
  EXPECT_TRUE(enabled);
}

// Going from a to c, the shared super is x, which stays on duty. The old branch is taken off from
// the bottom up, the new one is put on from the top down, and only then does c become the target.
TEST_F(ModelCommander, SwitchingTargetsMovesDutyAndTheLatentSubIsRestored) {
  LCommander::SwitchTarget(fA);
  Log().clear();
  LCommander::SwitchTarget(fC);
  // Only the branch below the shared super changes duty.
  EXPECT_EQ(Log(), (std::vector<std::string>{"dont:a", "off:a", "off:w", "on:v", "on:c", "be:c"}));
  EXPECT_TRUE(fApp->IsOnDuty());
  EXPECT_FALSE(fWin->IsOnDuty());
  LCommander::SwitchTarget(fB);
  // Making the window itself the target does not lose what it remembers: fWin2 still has fC as its
  // latent sub, so its RestoreTarget further down goes back to fC.
  LCommander::SwitchTarget(fWin2);
  EXPECT_EQ(fWin->GetLatentSub(), fB);
  fWin->RestoreTarget();  // the window comes to the front again
  EXPECT_EQ(LCommander::GetTarget(), fB);
  fWin2->RestoreTarget();
  EXPECT_EQ(LCommander::GetTarget(), fC);
  // A target that refuses to let go keeps the target.
  class Sticky : public Cmdr {
   public:
    using Cmdr::Cmdr;
    Boolean AllowTargetSwitch(LCommander*) override { return false; }
  };
  auto* sticky = new Sticky('s', fWin);
  LCommander::SwitchTarget(sticky);
  EXPECT_FALSE(LCommander::SwitchTarget(fA));
  EXPECT_EQ(LCommander::GetTarget(), sticky);
  // Deleting the target's window moves the target to the application.
  delete fWin;
  // AllowTargetSwitch has no say when the target is destroyed: sticky goes with fWin and the
  // application takes over. That leaves fWin2 as the application's one sub.
  EXPECT_EQ(LCommander::GetTarget(), fApp);
  EXPECT_EQ(fApp->GetSubCommanderList().size(), 1u);
}

TEST_F(ModelCommander, TheTargetsSupersHaveTheirSayOnASwitch) {
  // A super that keeps the target among its own subs.
  class Gate : public Cmdr {
   public:
    using Cmdr::Cmdr;
    // Walks up from the proposed target and agrees only if it meets this gate on the way. For 'o'
    // the walk is o, g, so yes; for 'a' it is a, w, x, so no. A null target never enters the loop
    // and is refused as well.
    Boolean AllowTargetSwitch(LCommander* newTarget) override {
      for (LCommander* c = newTarget; c; c = c->GetSuperCommander())
        if (c == this) return true;
      return false;
    }
  };
  auto* gate = new Gate('g', fWin2);
  auto* inner = new Cmdr('i', gate);
  auto* other = new Cmdr('o', gate);
  ASSERT_TRUE(LCommander::SwitchTarget(inner));
  EXPECT_TRUE(LCommander::SwitchTarget(other));
  EXPECT_FALSE(LCommander::SwitchTarget(fA));
  EXPECT_EQ(LCommander::GetTarget(), other);
}

TEST_F(ModelCommander, TabMovesAmongTheGroupsSubsThatAccept) {
  auto* group = new LTabGroup(fWin2);
  auto* f1 = new Cmdr('1', group);
  // No pointer is kept, since the constructor hands the new commander to its super.
  new Cmdr('2', group, false);  // refuses the tab-select question
  auto* f3 = new Cmdr('3', group);
  LCommander::SwitchTarget(f1);
  struct Step {
    UInt16 modifiers;
    // From f1, Tab skips the refusing '2' and lands on f3, then wraps round to f1. Shift-Tab goes
    // backwards, wrapping from f1 to f3 and then skipping '2' again. Each step starts from the
    // target the last one left.
    LCommander* target;
  } steps[] = {{0, f3}, {0, f1}, {shiftKey, f3}, {shiftKey, f1}};
  for (const Step& s : steps) {
    // The fields do not handle a tab character themselves, so it climbs to the group, which moves
    // the target.
    EXPECT_TRUE(LCommander::GetTarget()->ProcessKeyPress(Key('\t', s.modifiers)));
    EXPECT_EQ(LCommander::GetTarget(), s.target);
  }
  // Command-Tab is not the group's.
  EXPECT_FALSE(LCommander::GetTarget()->ProcessKeyPress(Key('\t', cmdKey)));
}

TEST_F(ModelCommander, SyntheticCommandsCarryMenuAndItem) {
  // The pairs try the awkward ranges: item 0, an item number too large for one byte, negative menu
  // IDs and the largest SInt16 in both halves. Each must come back unchanged.
  struct Case {
    SInt16 menu, item;
  } round[] = {{128, 1}, {128, 0}, {5, 300}, {-16490, 0}, {-16490, 4}, {32767, 32767}};
  for (const Case& c : round) {
    SInt16 menu = 0, item = 0;
    const CommandT command = LCommander::SyntheticCommandForMenuItem(c.menu, c.item);
    ASSERT_TRUE(LCommander::IsSyntheticCommand(command, menu, item)) << c.menu << "/" << c.item;
    EXPECT_EQ(menu, c.menu);
    EXPECT_EQ(item, c.item);
  }
  // Ordinary command numbers, small negative ones and four-character codes must not be mistaken
  // for a menu and an item.
  for (CommandT plain : {0, 1, 27, 0xFFFF, -1, -2, CommandT(FourCC("AdDk")), CommandT(FourCC("ShDk"))}) {
    SInt16 menu = 0, item = 0;
    EXPECT_FALSE(LCommander::IsSyntheticCommand(plain, menu, item)) << plain;
  }
}

TEST_F(ModelCommander, QuitAsksEverySubFirstAndStopsAtARefusal) {
  class Refuses : public Cmdr {
   public:
    using Cmdr::Cmdr;
    Boolean AttemptQuitSelf(SInt32) override {
      Log().push_back("refused");
      return false;
    }
  };
  EXPECT_TRUE(fApp->AttemptQuit(0));
  // The refusing commander sits two levels below the application, so its answer has to travel
  // through fWin before fApp's AttemptQuit can fail.
  new Refuses('r', fWin);
  EXPECT_FALSE(fApp->AttemptQuit(0));
  EXPECT_EQ(Log(), std::vector<std::string>{"refused"});
}

}  // namespace
