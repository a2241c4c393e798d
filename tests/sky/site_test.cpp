#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "shower/sky.hpp"

namespace shower {
namespace {

TEST(Site, LongitudeNormalised) {
  struct Case {
    double given, kept;
  };
  const Case cases[] = {{180.0, 180.0}, {-180.0, 180.0}, {270.0, -90.0}, {-270.0, 90.0},
                        {360.0, 0.0},   {-360.0, 0.0},   {-179.5, -179.5}, {0.0, 0.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    const Site s = make_site(10.0, c.given, 100.0);
    EXPECT_EQ(s.longitude, c.kept);
    if (c.kept == 0.0) {
      EXPECT_FALSE(std::signbit(s.longitude));  // 0, never -0
    }
  }
}

TEST(Site, RefusedNamingTheField) {
  struct Case {
    double lat, lon, height;
    SiteField field;
    const char* message;
  };
  const Case cases[] = {
      {90.5, 0.0, 0.0, SiteField::Latitude, "latitude 90.5 is out of range: accepted is -90 to 90 degrees"},
      {-91.0, 0.0, 0.0, SiteField::Latitude, "latitude -91 is out of range: accepted is -90 to 90 degrees"},
      {NAN, 0.0, 0.0, SiteField::Latitude, "latitude nan is out of range: accepted is -90 to 90 degrees"},
      {0.0, 360.5, 0.0, SiteField::Longitude, "longitude 360.5 is out of range: accepted is -360 to 360 degrees"},
      {0.0, -INFINITY, 0.0, SiteField::Longitude, "longitude -inf is out of range: accepted is -360 to 360 degrees"},
      {0.0, 0.0, -401.0, SiteField::Height, "height -401 is out of range: accepted is -400 to 9000 m"},
      {0.0, 0.0, 9000.5, SiteField::Height, "height 9000.5 is out of range: accepted is -400 to 9000 m"},
  };
  for (const Case& c : cases) {
    try {
      make_site(c.lat, c.lon, c.height);
      ADD_FAILURE() << c.message;
    } catch (const SiteError& e) {
      EXPECT_EQ(e.field(), c.field);
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
  EXPECT_NO_THROW(make_site(-90.0, -360.0, -400.0));
  EXPECT_NO_THROW(make_site(90.0, 360.0, 9000.0));
}

TEST(Darkness, NamesAndLimits) {
  EXPECT_EQ(darkness_from_name("nautical"), Darkness::Nautical);
  EXPECT_EQ(darkness_from_name("astronomical"), Darkness::Astronomical);
  EXPECT_FALSE(darkness_from_name("Nautical"));
  EXPECT_EQ(darkness_sun_altitude(Darkness::Nautical), -12.0);
  EXPECT_EQ(darkness_sun_altitude(Darkness::Astronomical), -18.0);
}

}  // namespace
}  // namespace shower
