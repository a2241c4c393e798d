#include "constants.hpp"
#include "methods/contract.hpp"

namespace shower {

// nodeOfArc - the node of the parent orbit that lies on an arc.
//
// Given:    OMEGA   argument of perihelion [degrees, 0..360)
//           NODE    longitude of the ascending node [degrees, 0..360)
//           post    true for the post-perihelion arc (true anomaly 0..180),
//                   false for the pre-perihelion arc (180..360)
// Returned: LAMBDA  ecliptic longitude of that node [degrees, 0..360)
//           VN      its true anomaly on the parent orbit [degrees]
// Notes:
//  1. The ascending node lies at true anomaly 360 - OMEGA, the descending node
//     at 180 - OMEGA (or 540 - OMEGA); for OMEGA <= 180 the descending node is
//     on the post-perihelion arc, for OMEGA > 180 the ascending one.
void nodeOfArc(double OMEGA, double NODE, bool post, double& LAMBDA, double& VN) {
  const bool descending = post == (OMEGA <= 180.0);
  if (descending) {
    LAMBDA = NODE + 180.0;
    if (LAMBDA >= 360.0) LAMBDA = LAMBDA - 360.0;
    VN = post ? 180.0 - OMEGA : 540.0 - OMEGA;
  } else {
    LAMBDA = NODE;
    VN = 360.0 - OMEGA;
  }
}

// nodeAtInfinity - the arc's node at true anomaly 180 degrees of an orbit that
// is parabolic or hyperbolic (to within 1e-7): that point is at infinity or
// does not exist, and methods Q and B cannot place a node there.
//
// Given:    EB    parent orbit (EB(2) = e, EB(3) = omega [degrees])
//           post  the arc, as for nodeOfArc
//           VN    the node's true anomaly from nodeOfArc [degrees]
// Returned: true when the node is at infinity. There is no such case for
//           omega > 180 degrees.
bool nodeAtInfinity(const Orbit& EB, bool post, double VN) {
  if (EB[orb::PERI] <= 180.0 && EB[orb::E] > 0.9999999) {
    if (post) return VN > 179.9999999;
    return VN < 180.0000001;
  }
  return false;
}

// beginArc - the node of an arc and the Earth's passage of its longitude.
//
// Given:    TBEG, TEND       the year of investigation [Julian centuries from J2000.0]
//           EB               parent orbit
//           post             the arc, as for nodeOfArc
//           atInfinityTest   whether a node at infinity makes the arc not
//                            applicable (methods Q and B)
//           year             the Earth along this year's grids, or null
// Returned: VN               the node's true anomaly on the parent orbit [degrees]
//           GEO, EM          as nodePassage returns them
//           false for a node at infinity: nothing is searched or written.
bool beginArc(double TBEG, double TEND, const Orbit& EB, bool post, bool atInfinityTest, Geo& GEO,
              EarthAtMax& EM, double& VN, const EarthGrids& year) {
  const double RAD = degree();
  double LAMBDA;
  nodeOfArc(EB[orb::PERI], EB[orb::NODE], post, LAMBDA, VN);
  if (atInfinityTest && nodeAtInfinity(EB, post, VN)) return false;
  nodePassage(TBEG, TEND, LAMBDA * RAD, false, GEO, EM, year);
  return true;
}

// toSolarLongitude - solar longitude from the Earth's heliocentric longitude.
//
// Given and returned: GEO(1), the Earth's heliocentric longitude [degrees],
//           replaced by the Sun's geocentric longitude, GEO(1) - 180, plus 360
//           if that is negative.
void toSolarLongitude(Geo& GEO) {
  GEO[geo::L] = GEO[geo::L] - 180.0;
  if (GEO[geo::L] < 0.0) GEO[geo::L] = GEO[geo::L] + 360.0;
}

}  // namespace shower
