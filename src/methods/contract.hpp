// Building blocks shared by the prediction methods: the node that lies on each
// arc, the node at infinity, the node-passage search through the year of
// investigation, the solar longitude, and (for methods A and H) the first scan
// for a reachable Earth distance and the true anomaly from its cosine.
#pragma once

#include "orbit/earthyear.hpp"
#include "records.hpp"

namespace shower {

// The Earth's state at the predicted maximum, as recorded by the node-passage
// search: EARTH = a [AU], e, argument of perihelion (brought to 0 or more),
// node, inclination [radians]; VEARTH the true anomaly [radians]; R the
// heliocentric distance [AU].
struct EarthAtMax {
  Earth EARTH{};
  double VEARTH = 0.0;
  double R = 0.0;
};

// Node of the arc (post = true: post-perihelion arc, true anomaly 0..180
// degrees; false: pre-perihelion arc, 180..360 degrees). From the parent's
// argument of perihelion OMEGA and node NODE [degrees]: LAMBDA, the ecliptic
// longitude of the node that lies on the arc [degrees, 0..360), and VN, its
// true anomaly on the parent orbit [degrees].
void nodeOfArc(double OMEGA, double NODE, bool post, double& LAMBDA, double& VN);

// True when the arc's node lies at a true anomaly of 180 degrees (within
// 1e-7 degree) on an orbit with e > 0.9999999, a point at infinity or beyond
// reach; only possible for OMEGA <= 180 degrees.
bool nodeAtInfinity(const Orbit& EB, bool post, double VN);

// Node-passage search: the time within TBEG..TEND [Julian centuries from
// J2000.0] at which the Earth's heliocentric longitude comes closest to
// LAMBDA [radians]. Sets GEO(1) to the Earth's heliocentric longitude
// [degrees] and GEO(6) to that time, and EM to the Earth's state then.
// resetBeforeFine: the best difference starts again at 4pi before the fine
// pass (method A); the other methods carry it over. year: the Earth along
// this year's grids, kept for the run or shared by many (or none); the
// results do not depend on it.
void nodePassage(double TBEG, double TEND, double LAMBDA, bool resetBeforeFine, Geo& GEO,
                 EarthAtMax& EM, const EarthGrids& year = EarthGrids());

// How methods Q, B and W begin an arc: the node of the arc (nodeOfArc), for
// Q and B the node at infinity (atInfinityTest), and the node-passage search
// for the node's longitude through the year (nodePassage). Returns false when
// the node is at infinity, and then does nothing else; otherwise VN, the
// node's true anomaly on the parent orbit [degrees], GEO(1), GEO(6) and EM.
bool beginArc(double TBEG, double TEND, const Orbit& EB, bool post, bool atInfinityTest, Geo& GEO,
              EarthAtMax& EM, double& VN, const EarthGrids& year);

// Turns the Earth's heliocentric longitude in GEO(1) [degrees] into the solar
// longitude: GEO(1) - 180, plus 360 if negative.
void toSolarLongitude(Geo& GEO);

// First scan of methods A and H: T runs over the year TBEG..TEND in steps of
// half a day (one 730.5th of the year); at each T the Earth's distance r [AU]
// and c = ((1 + e) q / r - 1)/e, the cosine of the true anomaly at which the
// parent's conic (q [AU], e) reaches r, are formed. Returns true at the first T
// with |c| <= 1, with that r and c; false when no T qualifies.
bool firstScan(double TBEG, double TEND, double q, double e, double& r, double& c,
               const EarthGrids& year = EarthGrids());

// True anomaly v [radians, 0..pi] from its cosine c (methods A and H): pi/2
// when |c| < 1e-9; false (arc abandoned) when |c| > 1.000000001; otherwise c
// is clamped into [-1, 1] in place and v = arccos c in its arc-tangent form.
bool trueAnomalyFromCosine(double& c, double& v);

}  // namespace shower
