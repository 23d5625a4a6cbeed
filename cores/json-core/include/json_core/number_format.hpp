#pragma once
// Float texts: the shortest digits that read back at the given width.
#include <string>

namespace json_core {

// Document form: "106.0", "0.62", "1e-7", "1.5e20"; plain decimal within the usual range.
// Only finite values have a form; the caller writes null for the others.
std::string format_f64(double x);
std::string format_f32(float x);
// The same, appended to out.
void append_f64(std::string& out, double x);
void append_f32(std::string& out, float x);
// Message form, always plain decimal with a decimal point: "1.5", "1.0", "100000000000000000000.0";
// "inf", "-inf", "NaN" for the non-finite values.
std::string display_f64(double x);

}  // namespace json_core
