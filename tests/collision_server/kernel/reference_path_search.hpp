/*
 * Searches a grid for a route from one cell to another, best first, and returns the route with its
 * flags in a dictionary. The grid type only answers whether a cell can be entered; the move rules
 * build on that, and the search builds on the move rules. Nodes are appended and never removed, so
 * their positions in the node list serve as lasting names in the open list, the links, the parents
 * and the cell map. After the loop the parents are followed back from the chosen end to build the
 * route.
 */
#pragma once

// The path search written plainly from its definition, to compare the kernel's search with: a
// linear open list kept by insertion, a node per cell with its own list of links, an ordered map
// from cell to node. Slow on purpose; nothing here is shared with the kernel.

#include "reference_moves.hpp"

#include <godot_cpp/variant/array.hpp>
#include <godot_cpp/variant/dictionary.hpp>
#include <godot_cpp/variant/typed_array.hpp>
#include <godot_cpp/variant/vector2i.hpp>

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace kernel_test {

struct ReferenceGrid {
	int64_t width = 0;
	int64_t height = 0;
	std::vector<int32_t> terrain;
	std::vector<int32_t> objects;

	// Cells outside the grid count as blocked, which lets the move rules ask about neighbours
	// beyond the border. A terrain value of 1 or an object value above 0 blocks a cell.
	bool passable(int64_t p_x, int64_t p_y) const {
		if (p_x < 0 || p_y < 0 || p_x >= width || p_y >= height) {
			return false;
		}
		// Cells lie row by row: with a width of 10, cell (3, 2) is entry 2 * 10 + 3 = 23.
		const int64_t i = p_y * width + p_x;
		return terrain[size_t(i)] != 1 && objects[size_t(i)] <= 0;
	}
};

inline godot::Dictionary reference_find_navigation_path(const ReferenceGrid &p_grid, godot::Vector2i p_first, godot::Vector2i p_goal, int64_t p_maximum_steps, bool p_unreachable) {
	struct Node {
		int64_t x, y;
		double g, h, f;
		int parent;
		bool closed;
		std::vector<int> links;
	};
	const int64_t size = int64_t(p_grid.terrain.size());
	// Dividing avoids the overflow that width * height could bring, and the height test before it
	// rules out division by zero. For 4 by 3 cells, 11 entries give 11 / 3 = 3 < 4 and are
	// refused. A refusal is an empty dictionary, not one with valid set to false.
	if (p_grid.width < 1 || p_grid.height < 1 || size / p_grid.height < p_grid.width || p_grid.objects.size() != p_grid.terrain.size()) {
		return {};
	}
	if (!p_grid.passable(p_first.x, p_first.y)) {
		return {};
	}
	auto heuristic = [&](int64_t p_x, int64_t p_y) {
		const int64_t dx = p_goal.x - p_x;
		const int64_t dy = p_goal.y - p_y;
		// The squared distance, so an offset of (3, 4) gives 25 while steps cost 1. It outweighs
		// the steps taken, so the route found need not be the shortest.
		return double(dx * dx + dy * dy);
	};

	std::vector<Node> nodes;
	std::map<std::pair<int64_t, int64_t>, int> cell_map;
	std::vector<int> open;
	nodes.push_back({ p_first.x, p_first.y, 0.0, heuristic(p_first.x, p_first.y), heuristic(p_first.x, p_first.y), -1, false, {} });
	cell_map[{ p_first.x, p_first.y }] = 0;
	open.push_back(0);
	// The start is never entered here; best names only cells discovered during the search.
	int best = -1;
	int64_t expanded = 0;
	bool open_flag = true;

	enum Outcome { GOAL, NEAR, FALLBACK } outcome;
	int current = -1;
	for (;;) {
		// 2.1
		current = -1;
		// Taking the next node comes before the stop tests, so emptying the list is noticed even
		// when the near test then ends the search, and valid becomes false.
		if (open.empty()) {
			open_flag = false;
		} else {
			current = open.front();
			open.erase(open.begin());
			nodes[size_t(current)].closed = true;
		}
		// 2.2 to 2.5
		if (p_unreachable && best >= 0 && nodes[size_t(best)].h < 2) {
			outcome = NEAR;
			break;
		}
		if (current < 0) {
			outcome = FALLBACK;
			break;
		}
		// A limit of 0 still lets one node be expanded, since the count is raised only after the
		// work.
		if (expanded > p_maximum_steps) {
			outcome = FALLBACK;
			break;
		}
		if (nodes[size_t(current)].x == p_goal.x && nodes[size_t(current)].y == p_goal.y) {
			outcome = GOAL;
			break;
		}
		// 2.6
		const int64_t x = nodes[size_t(current)].x;
		const int64_t y = nodes[size_t(current)].y;
		for (const auto &d : REFERENCE_DIRECTIONS) {
			const int dx = d[0];
			const int dy = d[1];
			if (!reference_move_allowed(p_grid, x, y, dx, dy)) {
				continue;
			}
			const double g2 = nodes[size_t(current)].g + 1.0;
			const auto found = cell_map.find({ x + dx, y + dy });
			if (found == cell_map.end()) {
				const double h = heuristic(x + dx, y + dy);
				const int index = int(nodes.size());
				nodes.push_back({ x + dx, y + dy, g2, h, g2 + h, current, false, {} });
				cell_map[{ x + dx, y + dy }] = index;
				nodes[size_t(current)].links.push_back(index);
				size_t position = 0;
				// Goes before the first entry whose f is not smaller, so among equals the newest
				// is taken first: 5 put into 3, 5, 7 lands right after the 3.
				while (position < open.size() && !(nodes[size_t(open[position])].f >= nodes[size_t(index)].f)) {
					position++;
				}
				open.insert(open.begin() + std::ptrdiff_t(position), index);
				if (best == -1 || nodes[size_t(best)].h > h) {
					best = index;
				}
			} else {
				const int n = found->second;
				nodes[size_t(current)].links.push_back(n);
				// A cheaper way to a known cell rewrites its parent and cost, but an open node
				// keeps its place in the list.
				if (nodes[size_t(n)].g > g2) {
					nodes[size_t(n)].parent = current;
					nodes[size_t(n)].g = g2;
					nodes[size_t(n)].f = g2 + nodes[size_t(n)].h;
					if (nodes[size_t(n)].closed) {
						// A closed node has already passed its old cost on, so the saving is
						// pushed along the links: if its g falls from 5 to 3, a linked node at 6
						// becomes 4. Each push needs a strictly smaller g, which ends the loop.
						std::vector<int> work{ n };
						while (!work.empty()) {
							const int i = work.back();
							work.pop_back();
							for (const int l : nodes[size_t(i)].links) {
								if (nodes[size_t(l)].g > nodes[size_t(i)].g + 1.0) {
									nodes[size_t(l)].g = nodes[size_t(i)].g + 1.0;
									nodes[size_t(l)].f = nodes[size_t(l)].g + nodes[size_t(l)].h;
									nodes[size_t(l)].parent = i;
									work.push_back(l);
								}
							}
						}
					}
				}
			}
		}
		// 2.7
		expanded++;
	}

	int end = -1;
	bool perfect;
	bool valid;
	if (outcome == GOAL) {
		end = current;
		perfect = true;
		valid = true;
	} else if (best >= 0) {
		end = best;
		perfect = false;
		// Stopping at the step limit leaves the flag true and gives a route to the best cell;
		// running out of open cells does not.
		valid = open_flag;
	} else {
		perfect = true;
		valid = false;
	}
	godot::TypedArray<godot::Vector2i> route;
	if (valid) {
		std::vector<godot::Vector2i> reversed;
		// The parent of the start is -1, which ends the walk, so the route includes both the start
		// and the end cell.
		for (int node = end; node >= 0; node = nodes[size_t(node)].parent) {
			reversed.push_back(godot::Vector2i(int32_t(nodes[size_t(node)].x), int32_t(nodes[size_t(node)].y)));
		}
		for (auto it = reversed.rbegin(); it != reversed.rend(); ++it) {
			route.append(*it);
		}
	}
	godot::Dictionary result;
	result["route"] = route;
	result["perfect"] = perfect;
	result["valid"] = valid;
	result["expanded"] = expanded;
	return result;
}

} // namespace kernel_test
