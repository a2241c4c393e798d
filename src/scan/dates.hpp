// Calendar dates as the outputs write them, with the rounding of the day left
// to the caller: the records and the prediction JSON round with printf's
// rounding, the text tables of `shower predict` as the screens round.
#pragma once

#include <functional>
#include <string>

#include "shower/time.hpp"

namespace shower {

// A calendar date as YYYY-MM-DD.ddd with the day rounded by roundDay to the
// given decimals (the year with a sign before year 1); a day that rounds up
// past the end of its month is written as the first day of the next month.
std::string format_date(const CalendarDate& date, int decimals,
                        const std::function<std::string(double, int)>& roundDay);

}  // namespace shower
