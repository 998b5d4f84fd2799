#include "alpha_composition.hpp"

using namespace godot;

namespace ostrel {

namespace {

constexpr int64_t IMAGE_STRIDE = 4;
constexpr int64_t ALPHA_BYTE = 3;

// The stride is a constant of each instance, so the loop's addressing is fixed at compile time.
template <int64_t MASK_STRIDE>
void copy_mask_bytes(uint8_t *r_alpha, const uint8_t *p_source, int64_t p_pixel_count) {
	for (int64_t k = 0; k < p_pixel_count; k++) {
		r_alpha[IMAGE_STRIDE * k] = p_source[MASK_STRIDE * k];
	}
}

} // namespace

PackedByteArray compose_rgba8_alpha(const PackedByteArray &p_image, const PackedByteArray &p_mask, int64_t p_pixel_count, int64_t p_mask_stride, int64_t p_green_offset) {
	// Divisions, not products, bound the count: neither size can overflow.
	if (p_mask_stride < 1 || p_mask_stride > 4 || p_green_offset < 0 || p_green_offset >= p_mask_stride) {
		return PackedByteArray();
	}
	if (p_pixel_count <= 0 || p_pixel_count > p_image.size() / IMAGE_STRIDE || p_pixel_count > p_mask.size() / p_mask_stride) {
		return PackedByteArray();
	}

	// The copy shares the caller's buffer until ptrw takes a private one.
	PackedByteArray composed = p_image;
	uint8_t *alpha = composed.ptrw() + ALPHA_BYTE;
	const uint8_t *source = p_mask.ptr() + p_green_offset;
	switch (p_mask_stride) {
		case 1:
			copy_mask_bytes<1>(alpha, source, p_pixel_count);
			break;
		case 2:
			copy_mask_bytes<2>(alpha, source, p_pixel_count);
			break;
		case 3:
			copy_mask_bytes<3>(alpha, source, p_pixel_count);
			break;
		default:
			copy_mask_bytes<4>(alpha, source, p_pixel_count);
			break;
	}
	return composed;
}

} // namespace ostrel
