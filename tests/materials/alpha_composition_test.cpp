// Composing an RGBA8 image's alpha bytes from a separate mask image.

#include "material_binding.hpp"

#include <godot_cpp/variant/packed_byte_array.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

using namespace godot;

namespace {

// Bytes 0, 1, 2, ... from p_first, wrapping at 256.
PackedByteArray counting_bytes(int64_t p_size, uint8_t p_first) {
	PackedByteArray bytes;
	bytes.resize(p_size);
	// The conversion keeps the low eight bits of the sum, so a first byte of 200 would give 4 at
	// index 60.
	for (int64_t i = 0; i < p_size; i++) {
		bytes.set(i, uint8_t(p_first + i));
	}
	return bytes;
}

// The test framework builds a new fixture per test, so no binding is shared between tests.
class MaterialsAlphaCompositionTest : public testing::Test {
public:
	Ref<ostrel::OstrelMaterialBinding> binding = memnew(ostrel::OstrelMaterialBinding);
};

TEST_F(MaterialsAlphaCompositionTest, EveryStrideAndOffsetTakesItsMaskByte) {
	constexpr int64_t PIXELS = 7; // not a multiple of any vector width
	const PackedByteArray image = counting_bytes(4 * PIXELS, 0);
	for (int64_t stride = 1; stride <= 4; stride++) {
		// The mask ends exactly where the last offset reads. At stride 3 and offset 2, pixel 6
		// takes byte 2 + 3 * 6 = 20, the last of 21. Its values run from 100 up while the image's
		// stay below 28, so a byte taken from the wrong buffer shows.
		const PackedByteArray mask = counting_bytes(stride * PIXELS, 100);
		for (int64_t offset = 0; offset < stride; offset++) {
			SCOPED_TRACE(testing::Message() << "stride " << stride << ", offset " << offset);
			const PackedByteArray composed = binding->compose_rgba8_alpha(image, mask, PIXELS, stride, offset);
			// A refused call returns an empty array, and the indexing below would then run out of
			// range, so a wrong size ends the test here.
			ASSERT_EQ(composed.size(), image.size());
			for (int64_t k = 0; k < PIXELS; k++) {
				for (int64_t channel = 0; channel < 3; channel++) {
					EXPECT_EQ(composed[4 * k + channel], image[4 * k + channel]);
				}
				EXPECT_EQ(composed[4 * k + 3], mask[offset + stride * k]) << "pixel " << k;
			}
		}
	}
	// Packed arrays share storage until written, so a write that skipped the copy would show in
	// the caller's image.
	EXPECT_EQ(image, counting_bytes(4 * PIXELS, 0));
}

TEST_F(MaterialsAlphaCompositionTest, PixelsBeyondTheCountAndTrailingBytesPassThrough) {
	// 10 bytes hold two whole pixels; the mask is exactly two RGB8 pixels, its last byte read.
	const PackedByteArray image = counting_bytes(10, 0);
	const PackedByteArray mask = counting_bytes(6, 200);
	const PackedByteArray both = binding->compose_rgba8_alpha(image, mask, 2, 3, 2);
	// Pixel 0 takes mask byte 2 + 3 * 0, which is 202, and pixel 1 takes byte 2 + 3 * 1, which is
	// 205. Bytes 8 and 9 belong to no whole pixel and are kept.
	EXPECT_EQ(both, PackedByteArray({ 0, 1, 2, 202, 4, 5, 6, 205, 8, 9 }));
	const PackedByteArray first = binding->compose_rgba8_alpha(image, mask, 1, 3, 1);
	// With a count of one, the second pixel keeps its own alpha of 7 although both buffers could
	// supply it.
	EXPECT_EQ(first, PackedByteArray({ 0, 1, 2, 201, 4, 5, 6, 7, 8, 9 }));
	// A one-byte mask goes straight into the alpha bytes.
	EXPECT_EQ(binding->compose_rgba8_alpha(image, PackedByteArray({ 50, 60 }), 2, 1, 0), PackedByteArray({ 0, 1, 2, 50, 4, 5, 6, 60, 8, 9 }));
	EXPECT_EQ(image, counting_bytes(10, 0));
	EXPECT_EQ(mask, counting_bytes(6, 200));
}

TEST_F(MaterialsAlphaCompositionTest, ReadsOrWritesOutsideEitherBufferAreRefused) {
	constexpr int64_t MAX = std::numeric_limits<int64_t>::max();
	constexpr int64_t MIN = std::numeric_limits<int64_t>::min();
	const PackedByteArray image = counting_bytes(10, 0); // two pixels and two trailing bytes
	const PackedByteArray mask = counting_bytes(8, 100); // two RGBA8 pixels
	struct Case {
		const char *name;
		int64_t pixel_count;
		int64_t stride;
		int64_t offset;
	};
	// Some rows stay inside both buffers and are refused by the rule on the arguments alone:
	// stride 1 with offset 3 would read mask bytes 3 and 4 of 8. The overflow rows guard the size
	// check itself: MAX / 4 + 1 is 2^61, and four times that is 2^63, one more than an int64_t
	// holds, so a wrapped product would look small enough.
	const Case cases[] = {
		{ "stride 0", 2, 0, 0 },
		{ "stride 5", 1, 5, 0 },
		{ "negative stride", 1, -4, 0 },
		{ "huge stride", 1, MAX, 0 },
		{ "negative offset", 2, 4, -1 },
		{ "offset equal to the stride", 2, 4, 4 },
		{ "offset beyond the stride", 2, 1, 3 },
		{ "huge offset", 2, 4, MAX },
		{ "no pixels", 0, 4, 3 },
		{ "negative count", -1, 4, 3 },
		{ "smallest count", MIN, 4, 3 },
		{ "a third pixel the image lacks", 3, 1, 0 },
		{ "a third pixel the mask lacks", 3, 4, 0 },
		{ "a count whose byte size overflows", MAX / 4 + 1, 1, 0 },
		{ "a count whose mask size overflows", MAX / 3 + 1, 3, 0 },
		{ "largest count", MAX, 4, 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		EXPECT_TRUE(binding->compose_rgba8_alpha(image, mask, c.pixel_count, c.stride, c.offset).is_empty());
	}
	// The stride, offset and count are acceptable here, so the refusal has to come from the
	// missing bytes.
	EXPECT_TRUE(binding->compose_rgba8_alpha(PackedByteArray(), PackedByteArray(), 1, 1, 0).is_empty());
	EXPECT_EQ(image, counting_bytes(10, 0));
	EXPECT_EQ(mask, counting_bytes(8, 100));
}

} // namespace
