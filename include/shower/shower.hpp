// shower: the prediction of meteor showers from the orbits of their parent
// bodies. This header brings in the whole public interface.
#pragma once

#include "shower/catalogue.hpp"
#include "shower/json.hpp"
#include "shower/orbit.hpp"
#include "shower/predict.hpp"
#include "shower/scan.hpp"
#include "shower/sky.hpp"
#include "shower/time.hpp"
#include "shower/version.hpp"
