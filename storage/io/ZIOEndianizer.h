// A forwarding store that only carries two byte-order flags for its users.
// A clone is a plain forwarding store without them.
#pragma once

#include "storage/io/ZUsesProxyIO.h"

class ZIOEndianizer : public ZUsesProxyIO {
 public:
  ZIOEndianizer() : fFirstFlag(1), fSecondFlag(1) {}
  ZIOEndianizer(ZIO* proxy, UInt8 secondFlag)
      : ZUsesProxyIO(proxy), fFirstFlag(1), fSecondFlag(secondFlag) {}

  UInt8 GetFirstFlag() const { return fFirstFlag; }
  UInt8 GetSecondFlag() const { return fSecondFlag; }

 protected:
  ZIO* NewCopy() override { return new ZUsesProxyIO(); }

 private:
  UInt8 fFirstFlag;
  UInt8 fSecondFlag;
};

class ZIOEndianizerRef : public TSharedRef<ZIOEndianizer> {
 public:
  ZIOEndianizerRef(ZIO* proxy, UInt8 secondFlag)
      : TSharedRef<ZIOEndianizer>(new ZIOEndianizer(proxy, secondFlag), false) {}
};
