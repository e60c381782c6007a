/*
 * Puts a volume's place into words: a template from a string list has its caret marks replaced by
 * node, size and drive.
 */
#include "ui/VolumeLocationText.h"

#include "foundation/NumberFormatting.h"
#include "platform/resources/TextResources.h"
#include "platform/text/ShownText.h"

namespace {

// The length byte is cleared first, so a call that leaves the buffer alone yields an empty string.
std::string ItemText(SInt16 listID, SInt16 item) {
  Str255 text;
  text[0] = 0;
  GetIndString(text, listID, item);
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

}  // namespace

std::string SizeText(UInt64 bytes) {
  Str255 text;
  text[0] = 0;
  FormatByteSize(bytes, text);
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

std::string DriveText(const VolumeLocation& place) {
  return ShownText(place.image.empty() ? place.device : place.image);
}

std::string VolumeLocationText(const VolumeLocation& place, SInt16 listID, SInt16 placeItem, SInt16 unknownItem) {
  if (place.node.empty()) return ItemText(listID, unknownItem);
  const std::string values[] = {ShownText(place.node), SizeText(place.diskBytes), DriveText(place)};
  const std::string in = ItemText(listID, placeItem);
  std::string out;
  for (size_t i = 0; i < in.size(); ++i) {
    // "^1" gives n = 1 and takes the size. "^7" gives 7, a character below '0' wraps to a huge
    // number, and both leave the caret as text.
    const size_t n = i + 1 < in.size() && in[i] == '^' ? size_t(in[i + 1] - '0') : std::size(values);
    if (n < std::size(values)) {
      out += values[n];
      ++i;
    } else {
      out += in[i];
    }
  }
  return out;
}
