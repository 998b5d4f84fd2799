#include "fog_of_war.hpp"

#include <godot_cpp/core/math.hpp>
#include <godot_cpp/variant/array.hpp>
#include <godot_cpp/variant/packed_float32_array.hpp>
#include <godot_cpp/variant/packed_int32_array.hpp>
#include <godot_cpp/variant/string.hpp>
#include <godot_cpp/variant/variant.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

using namespace godot;

namespace ostrel {

namespace {

constexpr float FULL_FOG = 255.0f;
constexpr uint8_t FULL_FOG_BYTE = 255;
constexpr int NEIGHBOURHOOD_CELLS = 9;

// The grid and the mask it lies over: mask cell (x, y) is grid cell (x, y).
struct FogGrid {
	int64_t mask_width = 0;
	int64_t mask_height = 0;
	int64_t width = 0;
	int64_t height = 0;
	int64_t cell_count = 0;

	// The first row and column, and every cell outside the mask.
	bool is_border(int64_t p_cell) const {
		const int64_t x = p_cell % width;
		const int64_t y = p_cell / width;
		return x == 0 || y == 0 || x >= mask_width || y >= mask_height;
	}
};

// The packet's arrays: each written one is a private copy, taken at its first write.
struct FogState {
	PackedFloat32Array alpha;
	PackedFloat32Array quantized;
	PackedByteArray bytes;
	PackedFloat32Array targets;
	PackedInt32Array indices;
	Dictionary active;
};

struct FogKeys {
	const Variant alpha = String("alpha");
	const Variant quantized = String("quantized");
	const Variant bytes = String("bytes");
	const Variant targets = String("targets");
	const Variant indices = String("indices");
	const Variant active = String("active");
	const Variant changed = String("changed");
};

bool read_grid(const Vector2i &p_dimensions, const Vector2i &p_size, FogGrid &r_grid) {
	if (p_size.x <= 0 || p_size.y <= 0 || p_dimensions.x <= 0 || p_dimensions.y <= 0 || p_dimensions.x > p_size.x || p_dimensions.y > p_size.y) {
		return false;
	}
	r_grid = FogGrid{ p_dimensions.x, p_dimensions.y, p_size.x, p_size.y, int64_t(p_size.x) * int64_t(p_size.y) };
	return true;
}

// The packet value, when it is of that engine type.
template <class T>
bool read_typed(const Dictionary &p_packet, const Variant &p_key, Variant::Type p_type, T &r_value) {
	const Variant value = p_packet.get(p_key, Variant());
	if (value.get_type() != p_type) {
		return false;
	}
	r_value = value;
	return true;
}

bool is_opacity(float p_value) {
	return Math::is_finite(p_value) && p_value >= 0.0f && p_value <= FULL_FOG;
}

// Every active key an integer cell whose opacity and target are finite opacities.
bool are_valid_active_cells(const FogState &p_state, int64_t p_cell_count) {
	const Array keys = p_state.active.keys();
	const float *alpha = p_state.alpha.ptr();
	const float *targets = p_state.targets.ptr();
	for (int64_t i = 0; i < keys.size(); i++) {
		const Variant &key = keys[i];
		if (key.get_type() != Variant::INT) {
			return false;
		}
		const int64_t cell = key;
		if (cell < 0 || cell >= p_cell_count || !is_opacity(alpha[cell]) || !is_opacity(targets[cell])) {
			return false;
		}
	}
	return true;
}

bool read_state(const FogKeys &p_keys, const Dictionary &p_packet, const FogGrid &p_grid, FogState &r_state) {
	if (!read_typed(p_packet, p_keys.alpha, Variant::PACKED_FLOAT32_ARRAY, r_state.alpha) ||
			!read_typed(p_packet, p_keys.quantized, Variant::PACKED_FLOAT32_ARRAY, r_state.quantized) ||
			!read_typed(p_packet, p_keys.bytes, Variant::PACKED_BYTE_ARRAY, r_state.bytes) ||
			!read_typed(p_packet, p_keys.targets, Variant::PACKED_FLOAT32_ARRAY, r_state.targets) ||
			!read_typed(p_packet, p_keys.indices, Variant::PACKED_INT32_ARRAY, r_state.indices) ||
			!read_typed(p_packet, p_keys.active, Variant::DICTIONARY, r_state.active)) {
		return false;
	}
	// "active" is updated in place, which a read-only Dictionary refuses.
	if (r_state.active.is_read_only()) {
		return false;
	}
	const int64_t cells = p_grid.cell_count;
	if (r_state.alpha.size() != cells || r_state.quantized.size() != cells || r_state.targets.size() != cells || r_state.bytes.size() != cells) {
		return false;
	}
	if (!are_valid_active_cells(r_state, cells)) {
		return false;
	}
	const int32_t *indices = r_state.indices.ptr();
	return std::all_of(indices, indices + r_state.indices.size(), [cells](int32_t p_cell) { return p_cell >= 0 && p_cell < cells; });
}

// The target opacity of a cell with n explored mask cells in its neighbourhood, n = 0..9, with
// the single-precision roundings of the fog's definition.
std::vector<float> target_table() {
	std::vector<float> table(NEIGHBOURHOOD_CELLS + 1);
	for (int n = 0; n <= NEIGHBOURHOOD_CELLS; n++) {
		const float share = float(double(n) / 9.0);
		const float clear = float(1.0 - double(share));
		const float opacity = float(double(clear) * 255.0);
		table[n] = std::clamp(std::trunc(opacity), 0.0f, FULL_FOG);
	}
	return table;
}

// Counts the explored mask cells in each grid cell's 3×3 neighbourhood; answers the cells
// reached, in the order first reached.
std::vector<int32_t> count_explored_neighbours(const PackedByteArray &p_fog, const FogGrid &p_grid, std::vector<uint8_t> &r_counts) {
	std::vector<int32_t> reached;
	const uint8_t *mask = p_fog.ptr();
	for (int64_t i = 0; i < p_fog.size(); i++) {
		if (mask[i] == 0) {
			continue;
		}
		const int64_t x = i % p_grid.mask_width;
		const int64_t y = i / p_grid.mask_width;
		for (int64_t gx = std::max<int64_t>(x - 1, 0); gx < std::min<int64_t>(x + 2, p_grid.width); gx++) {
			for (int64_t gy = std::max<int64_t>(y - 1, 0); gy < std::min<int64_t>(y + 2, p_grid.height); gy++) {
				const int64_t cell = gx + p_grid.width * gy;
				if (r_counts[cell] == 0) {
					reached.push_back(int32_t(cell));
				}
				r_counts[cell]++;
			}
		}
	}
	return reached;
}

// Sets each listed cell's target from its count, activating those whose opacity is not at it.
void retarget(const std::vector<int32_t> &p_cells, const std::vector<uint8_t> &p_counts, FogState &r_state) {
	const std::vector<float> table = target_table();
	const float *alpha = r_state.alpha.ptr();
	float *targets = r_state.targets.ptrw();
	for (const int32_t cell : p_cells) {
		targets[cell] = table[p_counts[cell]];
		if (!(alpha[cell] == targets[cell])) {
			r_state.active[int64_t(cell)] = true;
		}
	}
}

// Retargets every cell the mask reaches now or reached at the last rebuild, activating those whose
// opacity is not at the new target; the reached cells become the new indices.
void rebuild_targets(const PackedByteArray &p_fog, const FogGrid &p_grid, FogState &r_state) {
	std::vector<uint8_t> counts(size_t(p_grid.cell_count), 0);
	const std::vector<int32_t> reached = count_explored_neighbours(p_fog, p_grid, counts);

	const int32_t *previous = r_state.indices.ptr();
	std::vector<int32_t> cells(previous, previous + r_state.indices.size());
	cells.insert(cells.end(), reached.begin(), reached.end());
	std::sort(cells.begin(), cells.end());
	cells.erase(std::unique(cells.begin(), cells.end()), cells.end());

	if (!cells.empty()) {
		retarget(cells, counts, r_state);
	}

	PackedInt32Array indices;
	indices.resize(int64_t(reached.size()));
	std::copy(reached.begin(), reached.end(), indices.ptrw());
	r_state.indices = indices;
}

// The opacity one step closer to p_target; the target itself once the step reaches or passes it.
float stepped_towards(float p_alpha, float p_target, float p_attenuation) {
	if (p_alpha > p_target) {
		const float next = (p_alpha - p_target) * p_attenuation + p_target;
		return next <= p_target || std::isnan(next) ? p_target : next;
	}
	if (p_alpha < p_target) {
		const float next = p_target - (p_target - p_alpha) * p_attenuation;
		return next >= p_target || std::isnan(next) ? p_target : next;
	}
	return p_alpha;
}

// The opacity byte: truncated toward zero. An opacity outside 0..255 (possible only for a cell a
// rebuild activated with such a value) is held to the nearest byte, and one that is not a number
// shows full fog.
uint8_t opacity_byte(float p_alpha) {
	if (std::isnan(p_alpha) || p_alpha >= FULL_FOG) {
		return FULL_FOG_BYTE;
	}
	return p_alpha <= 0.0f ? 0 : uint8_t(p_alpha);
}

// Moves every active cell and stores its byte and shader value; answers whether a byte changed.
bool animate(const FogGrid &p_grid, float p_attenuation, FogState &r_state) {
	const Array keys = r_state.active.keys();
	if (keys.is_empty()) {
		return false;
	}
	float *alpha = r_state.alpha.ptrw();
	float *quantized = r_state.quantized.ptrw();
	uint8_t *bytes = r_state.bytes.ptrw();
	const float *targets = r_state.targets.ptr();
	bool changed = false;
	for (int64_t i = 0; i < keys.size(); i++) {
		const Variant &key = keys[i];
		const int64_t cell = key;
		const float target = targets[cell];
		alpha[cell] = stepped_towards(alpha[cell], target, p_attenuation);

		const bool border = p_grid.is_border(cell);
		const uint8_t byte = border ? FULL_FOG_BYTE : opacity_byte(alpha[cell]);
		const double shown = border ? 1.0 : double(byte) / 255.0;
		if (double(quantized[cell]) != shown) {
			changed = changed || byte != bytes[cell];
			quantized[cell] = float(shown);
			bytes[cell] = byte;
		}
		if (alpha[cell] == target) {
			r_state.active.erase(key);
		}
	}
	return changed;
}

} // namespace

Dictionary advance_fog(const Dictionary &p_packet, const PackedByteArray &p_fog, const Vector2i &p_dimensions, const Vector2i &p_size, bool p_rebuild, double p_attenuation) {
	const FogKeys keys;
	FogGrid grid;
	FogState state;
	if (!read_grid(p_dimensions, p_size, grid) || !Math::is_finite(p_attenuation) || p_fog.size() != grid.mask_width * grid.mask_height) {
		return Dictionary();
	}
	if (!read_state(keys, p_packet, grid, state)) {
		return Dictionary();
	}

	if (p_rebuild) {
		rebuild_targets(p_fog, grid, state);
	}
	const bool changed = animate(grid, float(p_attenuation), state);

	Dictionary result;
	result[keys.alpha] = state.alpha;
	result[keys.quantized] = state.quantized;
	result[keys.bytes] = state.bytes;
	result[keys.targets] = state.targets;
	result[keys.indices] = state.indices;
	result[keys.changed] = changed;
	return result;
}

} // namespace ostrel
