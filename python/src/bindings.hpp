// The parts of the module shower._core, each binding one header of the library.
#pragma once

#include <pybind11/pybind11.h>

namespace shower::python {

void bind_orbit(pybind11::module_& m);       // ParentOrbit, CalendarDate, InputError
void bind_prediction(pybind11::module_& m);  // predict() and its result
void bind_scan(pybind11::module_& m);        // catalogues and scans

}  // namespace shower::python
