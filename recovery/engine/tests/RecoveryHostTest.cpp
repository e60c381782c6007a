/*
 * Checks how engine prompts and the recovery host behave with no host installed, and with a
 * scripted test host that lives only as long as its scope.
 */
#include <gtest/gtest.h>

#include "platform/toolbox/Clock.h"
#include "platform/toolbox/tests/support/DrivenClock.h"
#include "recovery/engine/EnginePrompts.h"
#include "recovery/engine/tests/support/TestRecoveryHost.h"

TEST(EnginePrompts, WithoutAHostEveryPromptIsCancelled) {
  EXPECT_EQ(GetRecoveryHost().program, nullptr);
  EXPECT_EQ(RunEnginePrompt(2013), kPromptCancel);
}

TEST(EnginePrompts, TheTestHostAnswersFromItsScriptAndOnlyOKGoesOn) {
  TestRecoveryHost host;
  host.AnswerPrompt(2013, kPromptOK);
  host.AnswerPrompt(2013, 7);  // neither OK nor Cancel
  EXPECT_EQ(RunEnginePrompt(2013, {{3, "8001"}}), kPromptOK);
  EXPECT_EQ(host.lastPromptTexts[3], "8001");
  // Takes the second scripted answer, 7: anything but OK comes back as Cancel.
  EXPECT_EQ(RunEnginePrompt(2013), kPromptCancel);
  // No answer was scripted for 2012, which also gives Cancel, yet the prompt is still recorded.
  EXPECT_EQ(RunEnginePrompt(2012), kPromptCancel);
  EXPECT_EQ(host.prompts, (std::vector<SInt16>{2013, 2013, 2012}));
}

TEST(RecoveryHost, TheTestHostIsInstalledForItsLifeAndDrivesTheClock) {
  {
    TestRecoveryHost host;
    EXPECT_EQ(GetRecoveryHost().controller, &host);
    host.ticksPerEventStep = 30;
    testsupport::DrivenClock clock;
    SetDrivenTicks(1000);
    GetRecoveryProgram().EventStep();
    GetRecoveryProgram().EventStep();
    EXPECT_EQ(host.eventSteps, 2);
    // 1000 + 2 steps of 30 ticks.
    EXPECT_EQ(TickCount(), 1060u);
  }
  EXPECT_EQ(GetRecoveryHost().program, nullptr);
}
