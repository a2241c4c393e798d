// The parts of the module shower._core, each binding one header of the library.
#pragma once

#include <pybind11/pybind11.h>

#include <string>

namespace shower::python {

void bind_orbit(pybind11::module_& m);       // ParentOrbit, CalendarDate, InputError
void bind_prediction(pybind11::module_& m);  // predict() and its result
void bind_scan(pybind11::module_& m);        // catalogues and scans

// Text of a catalogue (names of objects, reasons of problems, file names) as
// a Python str. Files come in any encoding: bytes that are not UTF-8 become
// surrogate escapes (U+DC80 to U+DCFF), as Python's own file names do, so
// that no name is refused and every one goes back to its bytes.
inline pybind11::str catalogue_text(const std::string& bytes) {
  PyObject* s = PyUnicode_DecodeUTF8(bytes.data(), static_cast<Py_ssize_t>(bytes.size()),
                                     "surrogateescape");
  if (!s) throw pybind11::error_already_set();
  return pybind11::reinterpret_steal<pybind11::str>(s);
}

// The bytes of such a text: a str encoded back (surrogate escapes to their
// bytes), or bytes as they are.
inline std::string catalogue_bytes(pybind11::handle text) {
  if (PyBytes_Check(text.ptr())) return pybind11::reinterpret_borrow<pybind11::bytes>(text);
  if (!PyUnicode_Check(text.ptr())) {
    throw pybind11::type_error(std::string("a str or bytes, not ") + Py_TYPE(text.ptr())->tp_name);
  }
  PyObject* b = PyUnicode_AsEncodedString(text.ptr(), "utf-8", "surrogateescape");
  if (!b) throw pybind11::error_already_set();
  return pybind11::reinterpret_steal<pybind11::bytes>(b);
}

}  // namespace shower::python
