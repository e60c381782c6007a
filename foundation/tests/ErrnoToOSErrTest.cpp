/*
 * Checks the errno conversion for each value from 0 to 88 and for some outside that range. The map
 * lists the special answers; the other values must follow -3199 - e.
 */
#include <gtest/gtest.h>

#include <map>

#include "foundation/ErrnoToOSErr.h"
#include "platform/posix/DarwinErrno.h"

TEST(ErrnoToOSErr, EveryValueOfTheTable) {
  using namespace darwin;
  const std::map<int, OSErr> mapped = {
      {0, 0},          {kENOENT, -43},      {kESRCH, -600},         {kEINTR, -27},
      {kEIO, -36},     {kE2BIG, -50},       {kEBADF, -51},          {kENOMEM, -108},
      {kEACCES, -5000}, {kEBUSY, -46},      {kEEXIST, -48},         {kENODEV, -36},
      {kENOTDIR, -120}, {kEISDIR, -1302},   {kEINVAL, -50},         {kENFILE, -42},
      {kEMFILE, -42},  {kENOTTY, -50},      {kETXTBSY, -47},        {kEFBIG, -1309},
      {kENOSPC, -34},  {kESPIPE, -52},      {kEROFS, -46},          {kEAGAIN, -3210},
      {kEINPROGRESS, -3276}, {kENOTSUP, -50}, {kEPFNOSUPPORT, -50}, {kEAFNOSUPPORT, -50},
      {kENOTEMPTY, -47},
  };
  // A std::map drops repeated keys, so the size shows that no two of the constants share a number.
  ASSERT_EQ(mapped.size(), 29u);
  // Darwin numbers, not Linux's: 35 is EAGAIN, 11 is EDEADLK.
  EXPECT_EQ(kEAGAIN, 35);
  EXPECT_EQ(kENOTEMPTY, 66);
  for (int e = 0; e <= 88; ++e) {
    auto it = mapped.find(e);
    OSErr expected = it != mapped.end() ? it->second : OSErr(-3199 - e);
    EXPECT_EQ(ErrnoToOSErr(e), expected) << "errno " << e;
  }
  EXPECT_EQ(ErrnoToOSErr(1), -3200);
  // 11 follows the formula, -3199 - 11 = -3210, which is also the answer for kEAGAIN, so a result
  // cannot be turned back into one errno.
  EXPECT_EQ(ErrnoToOSErr(kEDEADLK), -3210);
  EXPECT_EQ(ErrnoToOSErr(88), -3287);
}

TEST(ErrnoToOSErr, OutsideTheTableIsParamErr) {
  for (int e : {-1, -35, 89, 90, 100, 1000}) EXPECT_EQ(ErrnoToOSErr(e), -50) << e;
}
