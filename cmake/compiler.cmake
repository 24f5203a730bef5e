# Settings for everything that this project compiles.

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

# A fused multiply-add rounds differently, and results must not depend on the processor.
add_compile_options(-ffp-contract=off)
# -Wpsabi warns of passing wide vectors by value, which only inline functions do here.
add_compile_options(-Wall -Wextra -Wshadow -Wvla -Wno-missing-field-initializers -Wno-psabi)

find_package(Threads REQUIRED)
