// The Perseids of 2026 from the orbit of their parent, comet 109P/Swift-Tuttle.
#include <cstdio>

#include <shower/shower.hpp>

int main() {
  using namespace shower;
  // q [AU], e, argument of perihelion, node, inclination [degrees, J2000.0],
  // perihelion passage 1992 December 11.99978 TT.
  const ParentOrbit swiftTuttle = ParentOrbit::with_perihelion_date(
      0.95951616, 0.96322576, 152.98217, 139.38119, 113.45382, {1992, 12, 11.99978});
  const Prediction p = predict(swiftTuttle, 2026);

  for (const Arc arc : {Arc::PrePerihelion, Arc::PostPerihelion}) {
    const ArcPrediction& a = p.arc(arc);
    std::printf("%s-perihelion arc\n", arc == Arc::PrePerihelion ? "pre" : "post");
    for (const Method m : all_methods) {
      const MethodOutcome& o = a[m];
      if (o.prediction) {
        const ShowerPrediction& s = *o.prediction;
        std::printf("  %c  alpha %5.1f  delta %+5.1f  Vg %5.2f km/s  L %5.1f  %d-%02d-%04.1f  D %.3f\n",
                    method_letter(m), s.right_ascension, s.declination, s.geocentric_speed,
                    s.solar_longitude, s.date_of_maximum.year, s.date_of_maximum.month,
                    s.date_of_maximum.day, s.d);
      } else if (o.stop) {
        std::printf("  %c  stopped: %s\n", method_letter(m), o.stop->message.c_str());
      } else {
        std::printf("  %c  not applicable\n", method_letter(m));
      }
    }
    if (a.best) std::printf("  best: %c (D = %.3f)\n", method_letter(a.best->method), a.best->d);
    if (a.approach) {
      std::printf("  nearest approach to the Earth's orbit: %.4f AU\n", a.approach->min_distance);
    } else {
      std::printf("  no approach of this arc to the Earth's orbit\n");
    }
  }
}
