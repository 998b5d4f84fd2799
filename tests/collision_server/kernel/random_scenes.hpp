#pragma once

// Random scenes for comparing the queries with the reference: small face sets, segments through
// them and index lists with repeats and out-of-range values. Half of the scenes put every
// coordinate on a coarse grid, so that exact ties, on-plane points and shared edges occur.

#include "test_faces.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace kernel_test {

class RandomScenes {
public:
	explicit RandomScenes(uint32_t p_seed) :
			random(p_seed) {}

	void next_scene(int p_scene) {
		on_grid = (p_scene % 2) == 1;
		faces.clear();
		const int count = 8 + static_cast<int>(random() % 24);
		for (int i = 0; i < count; i++) {
			const Float3 centre = point(3.0f);
			CollisionFace face = make_face(centre + point(1.5f), centre + point(1.5f), centre + point(1.5f), i);
			if (!face_values_are_finite(face)) {
				continue; // a degenerate triangle
			}
			if (random() % 8 == 0) {
				face.normal = face.normal * 2.5f; // the kernel never normalises a script's normal
			}
			faces.push_back(face);
		}
	}

	Float3 point(float p_extent) {
		std::uniform_real_distribution<float> coordinate(-p_extent, p_extent);
		Float3 p{ coordinate(random), coordinate(random), coordinate(random) };
		if (on_grid) {
			p = { std::round(p.x * 2.0f) * 0.5f, std::round(p.y * 2.0f) * 0.5f, std::round(p.z * 2.0f) * 0.5f };
		}
		return p;
	}

	double radius() {
		std::uniform_real_distribution<double> r(0.0, 1.5);
		return on_grid ? std::round(r(random) * 4.0) * 0.25 : r(random);
	}

	// Every face once in a random order, some twice, and a few indices that must be skipped.
	std::vector<int64_t> indices() {
		std::vector<int64_t> list;
		for (int64_t i = 0; i < static_cast<int64_t>(faces.size()); i++) {
			list.push_back(i);
			if (random() % 6 == 0) {
				list.push_back(i);
			}
		}
		list.push_back(-1);
		list.push_back(static_cast<int64_t>(faces.size()));
		std::shuffle(list.begin(), list.end(), random);
		return list;
	}

	std::vector<CollisionFace> faces;

private:
	std::mt19937 random;
	bool on_grid = false;
};

} // namespace kernel_test
