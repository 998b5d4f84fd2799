#pragma once

// Alpha composition: an RGBA8 image whose alpha bytes come from one byte of each pixel of a
// separate mask image (one to four bytes per mask pixel).

#include <godot_cpp/variant/packed_byte_array.hpp>

#include <cstdint>

namespace ostrel {

// A copy of p_image in which the alpha byte of each of the first p_pixel_count pixels is byte
// p_green_offset of the matching mask pixel; every other byte is as in p_image. Answers an empty
// array, reading nothing, when the stride or offset is not a byte of a mask pixel, the count is
// not positive, or either buffer is too short for the count.
godot::PackedByteArray compose_rgba8_alpha(const godot::PackedByteArray &p_image, const godot::PackedByteArray &p_mask, int64_t p_pixel_count, int64_t p_mask_stride, int64_t p_green_offset);

} // namespace ostrel
