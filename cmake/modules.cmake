# The library's modules, from the bottom up: a module uses only those before it. Their sources and their tests lie
# in folders of these names.
set(VANTIL_MODULES platform base concurrent containers digest image imageproc motion tracking guidedfilter rankfilter
    engine mvecdetect api)

# vantil_module(<name> [USES <module>...] SOURCES <file>...)
#
# One module of the library. Its objects go into the shared library; they are also a static library,
# vantil_<name>, so that a test builds only the modules it needs and can reach their private headers.
function(vantil_module name)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "" "USES;SOURCES")
  list(TRANSFORM ARG_USES PREPEND vantil_)

  add_library(vantil_${name} STATIC ${ARG_SOURCES})
  target_include_directories(vantil_${name} PUBLIC ${PROJECT_SOURCE_DIR}/include ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(vantil_${name} PUBLIC ${ARG_USES} Threads::Threads)
  target_compile_options(vantil_${name} PRIVATE
    -fno-exceptions -fno-rtti -fno-math-errno -fno-semantic-interposition -ffunction-sections -fdata-sections)
  if(VANTIL_FUZZERS)
    target_compile_options(vantil_${name} PRIVATE -fsanitize-coverage=inline-8bit-counters,pc-table)
  endif()

  target_sources(vantil_tervane PRIVATE $<TARGET_OBJECTS:vantil_${name}>)
endfunction()
