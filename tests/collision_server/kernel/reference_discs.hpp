#pragma once

// An independent reference of the moving-disc geometry, written straight from the rules, in the
// manner of reference_queries.hpp: every float step is computed in double and rounded once to
// float, so it equals the correctly rounded float operation; the double steps are taken as they
// stand. It shares none of the kernel's arithmetic.

#include "reference_queries.hpp"

#include <cmath>

namespace reference {

struct Planar {
	float x = 0.0f;
	float z = 0.0f;
};

inline Planar psub(Planar p, Planar q) { return { sub(p.x, q.x), sub(p.z, q.z) }; }
inline Planar padd(Planar p, Planar q) { return { add(p.x, q.x), add(p.z, q.z) }; }
inline Planar pscale(Planar p, float s) { return { mul(p.x, s), mul(p.z, s) }; }
inline float pdot(Planar p, Planar q) { return add(mul(p.x, q.x), mul(p.z, q.z)); }
inline float plength(Planar p) { return root(pdot(p, p)); }

inline Planar pnormalise(Planar p) {
	if (!std::isfinite(p.x) || !std::isfinite(p.z)) {
		return {};
	}
	const float l2 = pdot(p, p);
	if (l2 == 0.0f) {
		return {};
	}
	const float l = root(l2);
	return { div(p.x, l), div(p.z, l) };
}

struct Sweep {
	Planar o;
	Planar d;
	double r = 0.0;
	bool finite = true;
};

struct Contact {
	bool hit = false;
	double t = 0.0;
	Planar n;
};

inline bool touches(const Sweep &s, Planar p) {
	const Planar w = psub(s.o, p);
	const double a = pdot(s.d, s.d);
	if (a < 1e-8) {
		return false;
	}
	const double b = pdot(w, s.d);
	const double c = double(pdot(w, w)) - s.r * s.r;
	if (c <= 0) {
		return b < 0;
	}
	if (b >= 0) {
		return false;
	}
	const double q = b * b - a * c;
	if (q < 0) {
		return false;
	}
	const double t = (-b - std::sqrt(q)) / a;
	return 0 <= t && t <= 1;
}

// Where the rim reaches the line through a -> b: false when parallel, moving away or after the
// step; else t, the side sign, the line's left normal and the position p along the edge.
struct Line {
	double t = 0.0;
	double sigma = 1.0;
	Planar n;
	double p = 0.0;
};

inline bool line(const Sweep &s, Planar a, Planar e, double len, Line &r) {
	const float lf = static_cast<float>(len);
	const Planar u{ div(e.x, lf), div(e.z, lf) };
	r.n = { -u.z, u.x };
	const double dist = pdot(psub(s.o, a), r.n);
	const double h = pdot(s.d, r.n);
	if (std::fabs(h) < 1e-7) {
		return false;
	}
	r.sigma = dist >= 0 ? 1.0 : -1.0;
	if (r.sigma * h >= 0) {
		return false;
	}
	r.t = (r.sigma * s.r - dist) / h;
	if (!(r.t > 0)) {
		r.t = 0;
	}
	if (r.t > 1) {
		return false;
	}
	const Planar k = padd(s.o, pscale(s.d, static_cast<float>(r.t)));
	r.p = pdot(psub(k, a), u);
	return true;
}

inline bool crosses(const Sweep &s, Planar a, Planar b) {
	if (touches(s, a) || touches(s, b)) {
		return true;
	}
	const Planar e = psub(b, a);
	const double len = plength(e);
	if (len < 1e-6) {
		return false;
	}
	Line l;
	return line(s, a, e, len, l) && 0 <= l.p && l.p <= len;
}

inline Contact point_contact(Sweep &s, Planar p, double radius) {
	const Planar w = psub(s.o, p);
	const double a = pdot(s.d, s.d);
	const double b = pdot(w, s.d);
	double c = pdot(w, w);
	c = c - radius * radius;
	if (!std::isfinite(a) || !std::isfinite(b) || !std::isfinite(c)) {
		s.finite = false;
		return {};
	}
	if (a < 1e-8) {
		return {};
	}
	if (c <= 0 && b < 0) {
		if (double(pdot(w, w)) > 1e-6) {
			return { true, 0.0, pnormalise(w) };
		}
		const Planar m = pnormalise(s.d);
		return { true, 0.0, { -m.x, -m.z } };
	}
	if (c <= 0) {
		return {};
	}
	if (b >= 0) {
		return {};
	}
	const double q = b * b - c * a;
	if (q < 0) {
		return {};
	}
	const double t = (-b - std::sqrt(q)) / a;
	if (t < 0 || t > 1) {
		return {};
	}
	return { true, t, pnormalise(padd(w, pscale(s.d, static_cast<float>(t)))) };
}

inline Contact edge_contact(Sweep &s, Planar a, Planar b) {
	const Contact ca = point_contact(s, a, s.r);
	const Contact cb = point_contact(s, b, s.r);
	Contact best = ca;
	if (cb.hit && (!ca.hit || ca.t > cb.t)) {
		best = cb;
	}
	const Planar e = psub(b, a);
	const double len = plength(e);
	if (!std::isfinite(len)) {
		s.finite = false;
		return {};
	}
	if (len < 1e-6) {
		return best;
	}
	Line l;
	if (!line(s, a, e, len, l) || l.p < 0 || l.p > len) {
		return best;
	}
	if (best.hit && best.t <= l.t) {
		return best;
	}
	const float sf = static_cast<float>(l.sigma);
	return { true, l.t, { mul(l.n.x, sf), mul(l.n.z, sf) } };
}

} // namespace reference
