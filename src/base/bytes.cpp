#include "vantil/base/bytes.h"

#include <algorithm>

namespace vtl {
namespace {

vtl_Status reverseBytes(void* value, int size) {
  if (!value) return VTL_STATUS_BAD_ARGUMENT;
  auto* bytes = static_cast<uint8_t*>(value);
  std::reverse(bytes, bytes + size);
  return VTL_STATUS_OK;
}

}  // namespace
}  // namespace vtl

using namespace vtl;

vtl_Status vtl_swapbo2(void* value) { return reverseBytes(value, 2); }
vtl_Status vtl_swapbo4(void* value) { return reverseBytes(value, 4); }
vtl_Status vtl_swapbo8(void* value) { return reverseBytes(value, 8); }

vtl_Status vtl_8bit_memcpy(void* dst, const void* src, uint32_t size) {
  for (uint32_t i = 0; i < size; ++i) static_cast<uint8_t*>(dst)[i] = static_cast<const uint8_t*>(src)[i];
  return VTL_STATUS_OK;
}

vtl_Status vtl_8bit_memset(void* dst, uint8_t value, uint32_t size) {
  std::fill_n(static_cast<uint8_t*>(dst), size, value);
  return VTL_STATUS_OK;
}
