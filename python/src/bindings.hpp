// The parts of the module shower._core, each binding one header of the library.
#pragma once

#include <pybind11/pybind11.h>

#include <cstddef>
#include <string>

#include "shower/sky.hpp"

namespace shower::python {

void bind_orbit(pybind11::module_& m);       // ParentOrbit, CalendarDate, InputError
void bind_prediction(pybind11::module_& m);  // predict() and its result
void bind_scan(pybind11::module_& m);        // catalogues and scans
void bind_showers(pybind11::module_& m);     // the list of known showers and the matching
void bind_sky(pybind11::module_& m);         // Site, the sky of a site, TT and UTC
void bind_clones(pybind11::module_& m);   // clones of an uncertain orbit

// The darkness of its name, "nautical" or "astronomical" (ValueError
// naming the argument otherwise).
Darkness darkness_argument(const std::string& name);
// The UTC of a moment in TT [Julian date] as the tuple (year, month, day,
// hour, minute, second) of the library's calendar.
pybind11::tuple utc_fields(double jd_tt);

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

// A pickled state: a tuple of n values (ValueError otherwise), each of the
// type its class holds (TypeError otherwise).
inline void check_state(const pybind11::tuple& state, size_t n, const char* cls) {
  if (state.size() != n) {
    throw pybind11::value_error(std::string("shower.") + cls + ": a state of " + std::to_string(n) +
                                " values expected, got " + std::to_string(state.size()));
  }
}

template <typename T>
T state_value(const pybind11::tuple& state, size_t k, const char* cls) {
  try {
    return state[k].cast<T>();
  } catch (const pybind11::cast_error&) {
    throw pybind11::type_error(std::string("shower.") + cls + ": value " + std::to_string(k) +
                               " of the state is " + Py_TYPE(state[k].ptr())->tp_name);
  }
}

// A Python object taken as it is, checked by the function that takes it, and
// shown in signatures (help(), the stubs) as the types it accepts (Name::name).
template <typename Name>
struct AnyOf {
  pybind11::object value;
};

// The names of such objects in signatures.
struct AnyName {
  static constexpr auto name = pybind11::detail::const_name("object");
};
struct BoolName {
  static constexpr auto name = pybind11::detail::const_name("bool");
};
struct TextName {
  static constexpr auto name = pybind11::detail::const_name("str | bytes");
};

// The result of __eq__: a bool, or NotImplemented for an object of another
// type (Python then asks the other object, and finally compares identity).
template <typename T>
AnyOf<BoolName> equal_if(const pybind11::object& other, bool (*same)(const T&, const T&), const T& self) {
  if (!pybind11::isinstance<T>(other)) return {pybind11::reinterpret_borrow<pybind11::object>(Py_NotImplemented)};
  return {pybind11::bool_(same(self, other.cast<const T&>()))};
}

}  // namespace shower::python

namespace pybind11::detail {

template <typename Name>
struct type_caster<shower::python::AnyOf<Name>> {
  PYBIND11_TYPE_CASTER(shower::python::AnyOf<Name>, Name::name);
  bool load(handle source, bool) {
    value.value = reinterpret_borrow<object>(source);
    return true;
  }
  static handle cast(const shower::python::AnyOf<Name>& v, return_value_policy, handle) {
    return v.value.inc_ref();
  }
};

}  // namespace pybind11::detail
