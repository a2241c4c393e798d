"""The sky of a site against an independent pipeline, astropy: the radiant's
observed altitude and azimuth, the Sun's and the Moon's altitudes and the
Moon's illuminated fraction for a table of sites and moments; and the
library's illuminated fraction at the published full and new moons of a
year."""

import datetime
import math

import numpy as np
import pytest

import shower

iers = pytest.importorskip("astropy.utils.iers")
# Offline: astropy's bundled tables only; beyond them UT1 - UTC is taken as
# 0 (below a second, some 0.004 degrees of the Earth's turn at most).
iers.conf.auto_download = False
iers.conf.iers_degraded_accuracy = "ignore"

import astropy.units as u  # noqa: E402
from astropy.coordinates import AltAz, EarthLocation, SkyCoord, get_body  # noqa: E402
from astropy.time import Time  # noqa: E402

# Sites: (name, latitude, longitude [degrees], height [m]) on the equator,
# at both poles, on both sides of the date line, in the south, high and
# below the sea.
SITES = [
    ("equator", 0.0, 0.0, 0.0),
    ("north pole", 90.0, 0.0, 0.0),
    ("south pole", -90.0, 0.0, 2835.0),
    ("date line east", -16.5, 180.0, 10.0),
    ("date line west", 64.5, -180.0, 50.0),
    ("southern", -33.87, 151.21, 40.0),
    ("high", 19.82, -155.47, 4200.0),
    ("dead sea", 31.5, 35.5, -400.0),
]

# Radiants (J2000 right ascension, declination [degrees]) and moments of UTC
# spread over day and night, the seasons and the years of the bundled tables.
RADIANTS = [(48.2, 58.1), (112.3, 32.5), (275.0, -60.0)]
MOMENTS = [datetime.datetime(*t, tzinfo=datetime.timezone.utc) for t in [
    (2001, 11, 18, 10, 1), (2012, 3, 20, 4, 30), (2019, 6, 21, 0, 0), (2020, 12, 14, 18, 45),
    (2024, 8, 12, 22, 15), (2026, 1, 3, 12, 0)]]


def standard_atmosphere(height):
    """Pressure [hPa] and temperature [deg C] of the International Standard
    Atmosphere at a height [m] (T = 288.15 K - 6.5 K/km, p = 1013.25 hPa
    (T / 288.15 K)^(g M / (R L)))."""
    t = 288.15 - 0.0065 * height
    return 1013.25 * (t / 288.15) ** (9.80665 * 0.0289644 / (8.3144598 * 0.0065)), t - 273.15


def astropy_sky(site, moments, radiant):
    """Observed (refracted) altitudes and azimuths by astropy for the site's
    standard atmosphere, dry air, 0.55 micrometres; the Moon's illuminated
    fraction from the topocentric angle Sun - Moon and their distances."""
    _, lat, lon, height = site
    pressure, temperature = standard_atmosphere(height)
    location = EarthLocation.from_geodetic(lon * u.deg, lat * u.deg, height * u.m)
    times = Time(moments, scale="utc")
    frame = AltAz(obstime=times, location=location, pressure=pressure * u.hPa,
                  temperature=temperature * u.deg_C, relative_humidity=0.0,
                  obswl=0.55 * u.micron)
    rad = SkyCoord(ra=radiant[0] * u.deg, dec=radiant[1] * u.deg, frame="icrs").transform_to(frame)
    sun = get_body("sun", times, location)
    moon = get_body("moon", times, location)
    # Phase angle i of the Moon: tan i = r_sun sin E / (r_moon - r_sun cos E),
    # E the elongation; illuminated fraction (1 + cos i) / 2.
    elongation = sun.separation(moon).rad
    r_sun, r_moon = sun.distance.to(u.km).value, moon.distance.to(u.km).value
    phase = np.arctan2(r_sun * np.sin(elongation), r_moon - r_sun * np.cos(elongation))
    return dict(radiant_alt=rad.alt.deg, radiant_az=rad.az.deg,
                sun_alt=sun.transform_to(frame).alt.deg, moon_alt=moon.transform_to(frame).alt.deg,
                moon_illum=(1.0 + np.cos(phase)) / 2.0, jd_tt=times.tt.jd)


def angle_difference(a, b):
    return (a - b + 180.0) % 360.0 - 180.0


@pytest.mark.parametrize("site", SITES, ids=[s[0] for s in SITES])
def test_the_sky_of_a_site_agrees_with_astropy(site):
    place = shower.Site(*site[1:])
    for radiant in RADIANTS:
        expected = astropy_sky(site, MOMENTS, radiant)
        for k, moment in enumerate(MOMENTS):
            sky = shower.sky_at(place, radiant[0], radiant[1], moment)
            what = (site[0], radiant, moment.isoformat())
            assert sky.jd_tt == pytest.approx(expected["jd_tt"][k], abs=1e-8), what
            assert abs(sky.radiant_alt - expected["radiant_alt"][k]) < 0.05, what
            # The azimuth as an angle on the sky: near the zenith, and at a
            # pole where every direction is south (or north), its value
            # means little.
            az = angle_difference(sky.radiant_az, expected["radiant_az"][k])
            assert abs(az) * math.cos(math.radians(sky.radiant_alt)) < 0.05, what
            assert 0.0 <= sky.radiant_az < 360.0
            assert abs(sky.sun_alt - expected["sun_alt"][k]) < 0.1, what
            assert abs(sky.moon_alt - expected["moon_alt"][k]) < 0.1, what
            assert abs(sky.moon_illum - expected["moon_illum"][k]) < 0.01, what


# The new and full moons of 2019, UT1 (within 0.9 s of UTC), from the table
# "Moon phases 2019" of http://celnav.nl/index.php?page=moon (with the
# angle Sun - Moon at each phase: 0.6 to 5 degrees at the new moons, 175 to
# 179.6 degrees at the full moons).
NEW_MOONS_2019 = ["01-06 01:41", "02-04 20:41", "03-06 15:31", "04-05 08:42", "05-04 23:07",
                  "06-03 10:28", "07-02 19:22", "08-01 02:54", "08-30 10:12", "09-28 18:19",
                  "10-28 03:56", "11-26 15:31", "12-26 05:17"]
FULL_MOONS_2019 = ["01-21 05:12", "02-19 15:29", "03-21 01:24", "04-19 11:18", "05-18 21:38",
                   "06-17 08:52", "07-16 21:30", "08-15 11:57", "09-14 04:08", "10-13 21:16",
                   "11-12 14:04", "12-12 05:30"]


def moment_2019(text):
    return datetime.datetime.strptime(f"2019-{text}", "%Y-%m-%d %H:%M").replace(
        tzinfo=datetime.timezone.utc)


@pytest.mark.parametrize("phases, full", [(NEW_MOONS_2019, False), (FULL_MOONS_2019, True)],
                         ids=["new", "full"])
def test_the_illuminated_fraction_at_the_published_phases(phases, full):
    site = shower.Site(0.0, 0.0)
    for text in phases:
        moment = moment_2019(text)
        lit = shower.sky_at(site, 0.0, 0.0, moment).moon_illum
        assert (lit > 0.99) if full else (lit < 0.01), (text, lit)
        # The fraction's extreme, sought hour by hour over two days either
        # side, lies within a few hours of the published phase (the Moon's
        # parallax shifts the topocentric phase by up to about 2 hours).
        hours = list(range(-48, 49))
        series = [shower.sky_at(site, 0.0, 0.0, moment + datetime.timedelta(hours=h)).moon_illum
                  for h in hours]
        extreme = hours[int(np.argmax(series) if full else np.argmin(series))]
        assert abs(extreme) <= 4, (text, extreme)
