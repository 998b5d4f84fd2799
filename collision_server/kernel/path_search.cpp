#include "path_search.hpp"

#include "cell_node_map.hpp"
#include "navigation_open_list.hpp"

#include <algorithm>
#include <array>

namespace ostrel::kernel {

namespace {

struct Direction {
	int dx;
	int dy;
};

// The order in which neighbours are tried.
constexpr std::array<Direction, 8> DIRECTIONS = { { { -1, -1 }, { 0, -1 }, { 1, -1 }, { 1, 0 }, { 1, 1 }, { 0, 1 }, { -1, 1 }, { -1, 0 } } };

constexpr double MOVE_COST = 1.0; // orthogonal and diagonal alike

// The squared distance between two cells in cells, exact, rounded once to double. (Differences of
// 32-bit cell numbers can square beyond 63 bits.)
double squared_cell_distance(GridCell p_from, GridCell p_to) {
	const __int128 dx = static_cast<__int128>(p_to.column) - p_from.column;
	const __int128 dy = static_cast<__int128>(p_to.row) - p_from.row;
	return static_cast<double>(dx * dx + dy * dy);
}

struct NavigationNode {
	GridCell cell;
	double g = 0.0; // moves from the first cell
	double h = 0.0; // squared distance to the goal
	double f = 0.0; // g + h
	int32_t parent = -1;
	bool closed = false;
	// The neighbours met while this node was expanded, in meeting order: a range of the search's
	// link list (a node is expanded once, so its links are contiguous).
	uint32_t links_begin = 0;
	uint32_t links_end = 0;
};

// Passability of the 3 x 3 cells around a cell, indexed [dy + 1][dx + 1].
class Neighbourhood {
public:
	Neighbourhood(const NavigationGrid &p_grid, GridCell p_centre) {
		for (int dy = -1; dy <= 1; dy++) {
			for (int dx = -1; dx <= 1; dx++) {
				passable[dy + 1][dx + 1] = p_grid.is_passable({ p_centre.column + dx, p_centre.row + dy });
			}
		}
	}

	// A diagonal move needs the target and both orthogonal cells; an orthogonal move needs the
	// target and one of the two cells beside it across the direction of travel, so a one-cell gap
	// between two impassable cells is not entered.
	bool allows(Direction p_move) const {
		if (p_move.dx != 0 && p_move.dy != 0) {
			return at(p_move.dx, p_move.dy) && at(p_move.dx, 0) && at(0, p_move.dy);
		}
		if (p_move.dx == 0) {
			return at(0, p_move.dy) && (at(-1, p_move.dy) || at(1, p_move.dy));
		}
		return at(p_move.dx, 0) && (at(p_move.dx, -1) || at(p_move.dx, 1));
	}

private:
	bool at(int p_dx, int p_dy) const { return passable[p_dy + 1][p_dx + 1]; }

	bool passable[3][3];
};

// The present f of a node, as the open list reads it.
struct PresentF {
	const std::vector<NavigationNode> &nodes;

	double operator()(int32_t p_node) const { return nodes[size_t(p_node)].f; }
};

class PathSearch {
public:
	PathSearch(const NavigationGrid &p_grid, const PathSearchQuery &p_query) :
			grid(p_grid), query(p_query) {}

	PathSearchResult run() {
		add_node(query.first, 0.0, -1);
		open.insert(0, nodes[0].f, PresentF{ nodes });
		bool open_left = true;
		int64_t expanded = 0;
		for (;;) {
			int32_t current = -1;
			if (open.is_empty()) {
				open_left = false;
			} else {
				current = open.pop_front();
				nodes[current].closed = true;
			}
			if (query.unreachable && best >= 0 && nodes[best].h < 2.0) {
				return stop_short(open_left, expanded);
			}
			if (current < 0 || expanded > query.maximum_steps) {
				return stop_short(open_left, expanded);
			}
			// A goal outside the grid is never reached (no cell of the grid is that cell).
			if (nodes[current].cell == query.goal) {
				return finish(current, true, true, expanded);
			}
			expand(current);
			expanded++;
		}
	}

private:
	int64_t cell_key(GridCell p_cell) const { return p_cell.row * grid.width + p_cell.column; }

	int32_t add_node(GridCell p_cell, double p_g, int32_t p_parent) {
		NavigationNode node;
		node.cell = p_cell;
		node.g = p_g;
		node.h = squared_cell_distance(p_cell, query.goal);
		node.f = p_g + node.h;
		node.parent = p_parent;
		const int32_t index = static_cast<int32_t>(nodes.size());
		nodes.push_back(node);
		cell_nodes.insert(cell_key(p_cell), index);
		return index;
	}

	void expand(int32_t p_current) {
		const GridCell cell = nodes[p_current].cell;
		const double g = nodes[p_current].g + MOVE_COST;
		const Neighbourhood around(grid, cell);
		const auto links_begin = static_cast<uint32_t>(links.size());
		for (const Direction move : DIRECTIONS) {
			if (!around.allows(move)) {
				continue;
			}
			const GridCell target{ cell.column + move.dx, cell.row + move.dy };
			const int32_t met = cell_nodes.find(cell_key(target));
			if (met < 0) {
				generate(target, g, p_current);
			} else {
				links.push_back(met);
				improve(met, g, p_current);
			}
		}
		nodes[p_current].links_begin = links_begin;
		nodes[p_current].links_end = static_cast<uint32_t>(links.size());
	}

	void generate(GridCell p_cell, double p_g, int32_t p_parent) {
		const int32_t node = add_node(p_cell, p_g, p_parent);
		links.push_back(node);
		open.insert(node, nodes[node].f, PresentF{ nodes });
		// The earlier node keeps a tie.
		if (best < 0 || nodes[best].h > nodes[node].h) {
			best = node;
		}
	}

	// A shorter way to a node met again; it keeps its place in the open list. A closed node passes
	// the gain on through its links.
	void improve(int32_t p_node, double p_g, int32_t p_parent) {
		if (!(nodes[p_node].g > p_g)) {
			return;
		}
		lower(p_node, p_g, p_parent);
		if (nodes[p_node].closed) {
			propagate(p_node);
		}
	}

	void lower(int32_t p_node, double p_g, int32_t p_parent) {
		NavigationNode &node = nodes[p_node];
		node.parent = p_parent;
		node.g = p_g;
		node.f = p_g + node.h;
	}

	// Last in, first out over the links of every node whose g fell.
	void propagate(int32_t p_from) {
		work.clear();
		work.push_back(p_from);
		while (!work.empty()) {
			const int32_t node = work.back();
			work.pop_back();
			for (uint32_t k = nodes[node].links_begin; k < nodes[node].links_end; k++) {
				const int32_t linked = links[k];
				const double g = nodes[node].g + MOVE_COST;
				if (nodes[linked].g > g) {
					lower(linked, g, node);
					work.push_back(linked);
				}
			}
		}
	}

	// The near and fallback outcomes: the route to the best node while the open list lasted.
	PathSearchResult stop_short(bool p_open_left, int64_t p_expanded) {
		if (best < 0) {
			return finish(-1, true, false, p_expanded);
		}
		return finish(best, false, p_open_left, p_expanded);
	}

	PathSearchResult finish(int32_t p_end, bool p_perfect, bool p_valid, int64_t p_expanded) const {
		PathSearchResult result;
		result.perfect = p_perfect;
		result.valid = p_valid;
		result.expanded = p_expanded;
		if (p_valid) {
			// Every node's g is its parent's plus one, so the walk ends at node 0; the bound is only
			// a guard.
			for (int32_t node = p_end; node >= 0 && result.route.size() <= nodes.size(); node = nodes[node].parent) {
				result.route.push_back(nodes[node].cell);
			}
			std::reverse(result.route.begin(), result.route.end());
		}
		return result;
	}

	const NavigationGrid &grid;
	const PathSearchQuery &query;
	std::vector<NavigationNode> nodes;
	CellNodeMap cell_nodes;
	NavigationOpenList open;
	std::vector<int32_t> links;
	std::vector<int32_t> work;
	int32_t best = -1; // the generated node nearest the goal by h; node 0 never becomes best
};

PathSearchResult refused() {
	PathSearchResult result;
	result.refused = true;
	return result;
}

} // namespace

PathSearchResult search_navigation_path(const GridArguments &p_arguments, const PathSearchQuery &p_query) {
	if (!p_arguments.arrays_fit()) {
		return refused();
	}
	const NavigationGrid grid = p_arguments.grid();
	if (!grid.is_passable(p_query.first)) {
		return refused();
	}
	return PathSearch(grid, p_query).run();
}

} // namespace ostrel::kernel
