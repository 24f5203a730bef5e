// System properties. Off Android, "a.b.c" is read from the environment variable A_B_C.
#pragma once

namespace vtl {

/// Whether the property is set to exactly `value`.
bool propertyEquals(const char* name, const char* value);

}  // namespace vtl
