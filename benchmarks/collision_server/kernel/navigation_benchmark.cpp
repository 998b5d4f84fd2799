// The navigation methods on plain data: path search on open, obstructed and maze grids of 64, 256
// and 1024 cells a side, with Boost.Graph's astar_search over the same 8-connected grid, the same
// move rules and the same heuristic beside it (when Boost.Graph was found); then segment clearance
// and route smoothing.
//
// Each search runs from the corner cell (0, 0) to the far corner with no step limit; "expanded"
// counts the nodes taken from the open list per call.

#include "reference_moves.hpp"

#include "kernel/navigation_arguments.hpp"
#include "kernel/navigation_segment.hpp"
#include "kernel/path_search.hpp"
#include "kernel/route_smoothing.hpp"

#include <benchmark/benchmark.h>

#if OSTREL_HAVE_BOOST_GRAPH
#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/astar_search.hpp>
#endif

#include <array>
#include <cstdint>
#include <map>
#include <random>
#include <utility>
#include <vector>

namespace {

using ostrel::kernel::GridArguments;
using ostrel::kernel::GridCell;

enum class Map {
	OPEN,
	OBSTACLES, // 30 % of the cells walls, in blocks of 2 x 2 cells at random
	MAZE, // corridors two cells wide between walls one cell thick, one way between any two rooms
};

struct BenchmarkGrid {
	int64_t size = 0;
	std::vector<int32_t> terrain;
	std::vector<int32_t> objects;

	GridArguments arguments() const {
		GridArguments result;
		result.width = size;
		result.height = size;
		result.terrain = terrain;
		result.objects = objects;
		result.cell_width = 1.0;
		return result;
	}

	bool passable(int64_t p_x, int64_t p_y) const {
		return p_x >= 0 && p_y >= 0 && p_x < size && p_y < size && terrain[size_t(p_y * size + p_x)] != 1;
	}

	GridCell first() const { return { 0, 0 }; }
	// The maze's last room, and the corner of the other maps.
	GridCell goal() const { return { 3 * ((size + 1) / 3 - 1), 3 * ((size + 1) / 3 - 1) }; }
};

// Rooms of 2 x 2 cells at a pitch of 3, joined by a random depth-first spanning tree.
void carve_maze(BenchmarkGrid &r_grid, std::mt19937 &p_random) {
	const int64_t rooms = (r_grid.size + 1) / 3;
	std::fill(r_grid.terrain.begin(), r_grid.terrain.end(), 1);
	auto open_cell = [&](int64_t p_x, int64_t p_y) {
		if (p_x < r_grid.size && p_y < r_grid.size) {
			r_grid.terrain[size_t(p_y * r_grid.size + p_x)] = 0;
		}
	};
	auto open_block = [&](int64_t p_x, int64_t p_y) {
		open_cell(p_x, p_y);
		open_cell(p_x + 1, p_y);
		open_cell(p_x, p_y + 1);
		open_cell(p_x + 1, p_y + 1);
	};
	std::vector<bool> visited(size_t(rooms * rooms), false);
	std::vector<std::pair<int64_t, int64_t>> stack{ { 0, 0 } };
	visited[0] = true;
	open_block(0, 0);
	while (!stack.empty()) {
		const auto [rx, ry] = stack.back();
		std::array<std::pair<int64_t, int64_t>, 4> next;
		size_t count = 0;
		for (const auto &[dx, dy] : { std::pair<int64_t, int64_t>{ 1, 0 }, { -1, 0 }, { 0, 1 }, { 0, -1 } }) {
			const int64_t nx = rx + dx;
			const int64_t ny = ry + dy;
			if (nx >= 0 && ny >= 0 && nx < rooms && ny < rooms && !visited[size_t(ny * rooms + nx)]) {
				next[count++] = { nx, ny };
			}
		}
		if (count == 0) {
			stack.pop_back();
			continue;
		}
		const auto [nx, ny] = next[p_random() % count];
		visited[size_t(ny * rooms + nx)] = true;
		open_block(3 * nx, 3 * ny);
		open_block(3 * std::min(rx, nx) + (nx != rx ? 2 : 0), 3 * std::min(ry, ny) + (ny != ry ? 2 : 0)); // the doorway
		stack.push_back({ nx, ny });
	}
}

const BenchmarkGrid &benchmark_grid(Map p_map, int64_t p_size) {
	static std::map<std::pair<Map, int64_t>, BenchmarkGrid> grids;
	BenchmarkGrid &grid = grids[{ p_map, p_size }];
	if (grid.size == 0) {
		grid.size = p_size;
		grid.terrain.assign(size_t(p_size * p_size), 0);
		grid.objects.assign(size_t(p_size * p_size), 0);
		std::mt19937 random{ uint32_t(p_size) };
		if (p_map == Map::OBSTACLES) {
			// Blocks of 2 x 2 cells: single walls at this density leave almost no cell that the
			// move rules can enter (a one-cell gap is never entered).
			int64_t walls = 0;
			while (walls * 10 < p_size * p_size * 3) {
				const int64_t x = int64_t(random() % uint32_t(p_size - 1));
				const int64_t y = int64_t(random() % uint32_t(p_size - 1));
				for (const int64_t cell : { y * p_size + x, y * p_size + x + 1, (y + 1) * p_size + x, (y + 1) * p_size + x + 1 }) {
					walls += grid.terrain[size_t(cell)] == 0;
					grid.terrain[size_t(cell)] = 1;
				}
			}
		} else if (p_map == Map::MAZE) {
			carve_maze(grid, random);
		}
		// 2 x 2 cells free at both ends.
		for (const GridCell end : { grid.first(), grid.goal() }) {
			for (int64_t dy = 0; dy < 2; dy++) {
				for (int64_t dx = 0; dx < 2; dx++) {
					grid.terrain[size_t((end.row + dy) * p_size + end.column + dx)] = 0;
				}
			}
		}
	}
	return grid;
}

void BM_find_navigation_path(benchmark::State &p_state, Map p_map) {
	const BenchmarkGrid &grid = benchmark_grid(p_map, p_state.range(0));
	const ostrel::kernel::PathSearchQuery query{ grid.first(), grid.goal(), int64_t(1) << 40, false };
	int64_t expanded = 0;
	int64_t route = 0;
	for (auto _ : p_state) {
		const ostrel::kernel::PathSearchResult result = ostrel::kernel::search_navigation_path(grid.arguments(), query);
		expanded = result.expanded;
		route = int64_t(result.route.size());
		benchmark::DoNotOptimize(result);
	}
	p_state.counters["expanded"] = double(expanded);
	p_state.counters["route"] = double(route);
	p_state.counters["per_expansion"] = benchmark::Counter(double(expanded), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

#if OSTREL_HAVE_BOOST_GRAPH

using Graph = boost::adjacency_list<boost::vecS, boost::vecS, boost::directedS, boost::no_property, boost::property<boost::edge_weight_t, double>>;
using Vertex = boost::graph_traits<Graph>::vertex_descriptor;

// The kernel's move rules as edges: a diagonal needs the target and both orthogonal cells, an
// orthogonal step the target and one of the two cells beside it.
Graph grid_graph(const BenchmarkGrid &p_grid) {
	Graph graph(size_t(p_grid.size * p_grid.size));
	for (int64_t y = 0; y < p_grid.size; y++) {
		for (int64_t x = 0; x < p_grid.size; x++) {
			if (!p_grid.passable(x, y)) {
				continue;
			}
			for (const auto &d : kernel_test::REFERENCE_DIRECTIONS) {
				if (kernel_test::reference_move_allowed(p_grid, x, y, d[0], d[1])) {
					boost::add_edge(Vertex(y * p_grid.size + x), Vertex((y + d[1]) * p_grid.size + x + d[0]), 1.0, graph);
				}
			}
		}
	}
	return graph;
}

struct GoalFound {};

class SquaredDistance : public boost::astar_heuristic<Graph, double> {
public:
	SquaredDistance(int64_t p_size, GridCell p_goal) :
			size(p_size), goal(p_goal) {}
	double operator()(Vertex p_vertex) const {
		const int64_t dx = goal.column - int64_t(p_vertex) % size;
		const int64_t dy = goal.row - int64_t(p_vertex) / size;
		return double(dx * dx + dy * dy);
	}

private:
	int64_t size;
	GridCell goal;
};

class CountingVisitor : public boost::default_astar_visitor {
public:
	CountingVisitor(Vertex p_goal, int64_t &r_expanded) :
			goal(p_goal), expanded(&r_expanded) {}
	void examine_vertex(Vertex p_vertex, const Graph &) const {
		if (p_vertex == goal) {
			throw GoalFound();
		}
		++*expanded;
	}

private:
	Vertex goal;
	int64_t *expanded;
};

void BM_boost_astar_search(benchmark::State &p_state, Map p_map) {
	const BenchmarkGrid &grid = benchmark_grid(p_map, p_state.range(0));
	const Graph graph = grid_graph(grid);
	const Vertex first = Vertex(grid.first().row * grid.size + grid.first().column);
	const Vertex goal = Vertex(grid.goal().row * grid.size + grid.goal().column);
	std::vector<Vertex> parents(boost::num_vertices(graph));
	std::vector<double> distances(boost::num_vertices(graph));
	int64_t expanded = 0;
	for (auto _ : p_state) {
		expanded = 0;
		try {
			boost::astar_search(graph, first, SquaredDistance(grid.size, grid.goal()),
					boost::predecessor_map(boost::make_iterator_property_map(parents.begin(), boost::get(boost::vertex_index, graph)))
							.distance_map(boost::make_iterator_property_map(distances.begin(), boost::get(boost::vertex_index, graph)))
							.visitor(CountingVisitor(goal, expanded)));
		} catch (const GoalFound &) {
		}
		benchmark::DoNotOptimize(parents.data());
	}
	p_state.counters["expanded"] = double(expanded);
	p_state.counters["per_expansion"] = benchmark::Counter(double(expanded), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

#endif

void grid_sizes(benchmark::internal::Benchmark *p_benchmark) {
	p_benchmark->Arg(64)->Arg(256)->Arg(1024)->Unit(benchmark::kMicrosecond);
}

BENCHMARK_CAPTURE(BM_find_navigation_path, open, Map::OPEN)->Apply(grid_sizes);
#if OSTREL_HAVE_BOOST_GRAPH
BENCHMARK_CAPTURE(BM_boost_astar_search, open, Map::OPEN)->Apply(grid_sizes);
#endif
BENCHMARK_CAPTURE(BM_find_navigation_path, obstacles, Map::OBSTACLES)->Apply(grid_sizes);
#if OSTREL_HAVE_BOOST_GRAPH
BENCHMARK_CAPTURE(BM_boost_astar_search, obstacles, Map::OBSTACLES)->Apply(grid_sizes);
#endif
BENCHMARK_CAPTURE(BM_find_navigation_path, maze, Map::MAZE)->Apply(grid_sizes);
#if OSTREL_HAVE_BOOST_GRAPH
BENCHMARK_CAPTURE(BM_boost_astar_search, maze, Map::MAZE)->Apply(grid_sizes);
#endif

// A clear segment range(0) cells long on an open grid (a Manhattan walk of 1.4 times as many
// cells): time per half-cell sample.
void BM_navigation_segment_clear(benchmark::State &p_state) {
	const BenchmarkGrid &grid = benchmark_grid(Map::OPEN, 256);
	const float cells = float(p_state.range(0));
	const ostrel::kernel::Float3 start{ 0.5f, 0.0f, 0.5f };
	const ostrel::kernel::Float3 end{ 0.5f + cells * 0.8f, 0.0f, 0.5f + cells * 0.6f };
	for (auto _ : p_state) {
		benchmark::DoNotOptimize(ostrel::kernel::navigation_segment_clear(grid.arguments(), start, end));
	}
	const double samples = double(int64_t(cells / 0.5f)) + 1.0;
	p_state.counters["per_sample"] = benchmark::Counter(samples, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_navigation_segment_clear)->Arg(8)->Arg(64)->Arg(150);

// Smoothing the maze route that the search finds: time per call and per route cell.
void BM_prepare_navigation_route(benchmark::State &p_state) {
	const BenchmarkGrid &grid = benchmark_grid(Map::MAZE, p_state.range(0));
	const ostrel::kernel::PathSearchQuery query{ grid.first(), grid.goal(), int64_t(1) << 40, false };
	const std::vector<GridCell> cells = ostrel::kernel::search_navigation_path(grid.arguments(), query).route;
	const ostrel::kernel::Float3 start{ 0.5f, 0.0f, 0.5f };
	const ostrel::kernel::Float3 target{ float(grid.goal().column) + 0.5f, 0.0f, float(grid.goal().row) + 0.5f };
	size_t points = 0;
	for (auto _ : p_state) {
		const ostrel::kernel::SmoothedRoute route = ostrel::kernel::smooth_navigation_route(grid.arguments(), cells, start, target);
		points = route.points.size();
		benchmark::DoNotOptimize(route);
	}
	p_state.counters["cells"] = double(cells.size());
	p_state.counters["points"] = double(points);
	p_state.counters["per_cell"] = benchmark::Counter(double(cells.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_prepare_navigation_route)->Arg(64)->Arg(256)->Unit(benchmark::kMicrosecond);

} // namespace
