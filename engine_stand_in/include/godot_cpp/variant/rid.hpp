#pragma once

// The engine's RID: an opaque handle to a server-side resource. 0 is the empty RID.

#include <cstdint>

namespace godot {

class RID {
	uint64_t _id = 0;

public:
	RID() = default;
	explicit RID(uint64_t p_id) :
			_id(p_id) {}

	bool is_valid() const { return _id != 0; }
	bool is_null() const { return _id == 0; }
	int64_t get_id() const { return int64_t(_id); }

	bool operator==(const RID &p_other) const { return _id == p_other._id; }
	bool operator!=(const RID &p_other) const { return _id != p_other._id; }
	bool operator<(const RID &p_other) const { return _id < p_other._id; }
};

} // namespace godot
