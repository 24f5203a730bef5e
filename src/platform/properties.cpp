/*
 * Looks a property up and compares its whole text, case included; off Android the name is first
 * rewritten as a variable's.
 */
#include "platform/properties.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#ifdef __ANDROID__
#include <sys/system_properties.h>
#endif

namespace vtl {

bool propertyEquals(const char* name, const char* value) {
#ifdef __ANDROID__
  char found[PROP_VALUE_MAX] = {};
  __system_property_get(name, found);
  return std::strcmp(found, value) == 0;
#else
  char variable[128] = {};
  // Stops at 127 characters, so the last zero stays as terminator; longer names are cut.
  for (size_t i = 0; name[i] != '\0' && i + 1 < sizeof variable; ++i) {
    variable[i] = name[i] == '.' ? '_' : static_cast<char>(std::toupper(static_cast<unsigned char>(name[i])));
  }
  const char* found = std::getenv(variable);
  return found && std::strcmp(found, value) == 0;
#endif
}

}  // namespace vtl
