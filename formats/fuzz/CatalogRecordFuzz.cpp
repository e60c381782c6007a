// Feeds arbitrary bytes to the catalog key and record decoders. The first
// byte picks the decoder, the rest is the record in a buffer of exactly its
// size: a decoder must never read past it, and a record it accepts must
// encode to bytes that decode to the same record and encode alike again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "formats/HFSFormat.h"

namespace {

// Decode, encode, decode the encoding, encode again: both encodings agree.
template <typename Record>
void RoundTrip(const std::vector<uint8_t>& bytes, bool (*decode)(const UInt8*, size_t, Record*),
               UInt32 (*encode)(const Record&, UInt8*)) {
  Record record;
  if (!decode(bytes.data(), bytes.size(), &record)) return;
  std::vector<uint8_t> first(600, 0xA5), second(600, 0x5A);
  const UInt32 n = encode(record, first.data());
  if (n > first.size()) std::abort();
  Record again;
  if (!decode(first.data(), n, &again)) std::abort();
  if (encode(again, second.data()) != n || std::memcmp(first.data(), second.data(), n) != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::vector<uint8_t> bytes(data + 1, data + size);
  switch (data[0] % 8) {
    case 0: RoundTrip<HFSCatalogKey>(bytes, DecodeHFSCatalogKey, EncodeHFSCatalogKey); break;
    case 1: RoundTrip<HFSPlusCatalogKey>(bytes, DecodeHFSPlusCatalogKey, EncodeHFSPlusCatalogKey); break;
    case 2: RoundTrip<HFSCatalogFolder>(bytes, DecodeHFSCatalogFolder, EncodeHFSCatalogFolder); break;
    case 3: RoundTrip<HFSCatalogFile>(bytes, DecodeHFSCatalogFile, EncodeHFSCatalogFile); break;
    case 4: RoundTrip<HFSCatalogThread>(bytes, DecodeHFSCatalogThread, EncodeHFSCatalogThread); break;
    case 5: RoundTrip<HFSPlusCatalogFolder>(bytes, DecodeHFSPlusCatalogFolder, EncodeHFSPlusCatalogFolder); break;
    case 6: RoundTrip<HFSPlusCatalogFile>(bytes, DecodeHFSPlusCatalogFile, EncodeHFSPlusCatalogFile); break;
    default: RoundTrip<HFSPlusCatalogThread>(bytes, DecodeHFSPlusCatalogThread, EncodeHFSPlusCatalogThread); break;
  }
  return 0;
}
