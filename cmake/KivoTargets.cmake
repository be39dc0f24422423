# Helpers that turn a source folder into a library and a test folder into a
# GoogleTest executable. Sources are globbed so that adding a unit needs no
# edit here.

set(KIVO_TEST_SHARDS 4 CACHE STRING "GoogleTest shards per test program")
# The libraries and the test programs compile their sources a few at a
# time in one object (each batch one compiler run): most of a source's
# compile time is spent on what it shares with its neighbours, the headers
# (GoogleTest, Qt, the layers below) and the code of the templates and
# inline functions they use, which every object generated again for itself.
# A batch holds sources up to this many bytes; a larger source is a batch of
# its own. 0 compiles every source on its own.
set(KIVO_BATCH_BYTES 120000 CACHE STRING "Bytes of sources compiled in one object (0: one object per source)")
set(KIVO_QT_LIBS Qt6::Core Qt6::Gui Qt6::Widgets Qt6::PrintSupport)

# kivo_library(name DIRS folder... [EXCLUDE subfolder...] DEPS ... [QT])
function(kivo_library name)
  cmake_parse_arguments(K "QT" "" "DIRS;EXCLUDE;DEPS" ${ARGN})
  set(srcs)
  # Include lines name their folder from the source root
  # ("shell/uFuncoesUteis.h"), so that a reader sees which layer a unit
  # reaches; scripts/check-layers fails on any that reaches a layer above.
  set(incs ${CMAKE_SOURCE_DIR})
  foreach(d ${K_DIRS})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
         ${CMAKE_SOURCE_DIR}/${d}/*.cpp ${CMAKE_SOURCE_DIR}/${d}/*.h)
    list(APPEND srcs ${found})
  endforeach()
  foreach(x ${K_EXCLUDE})
    list(FILTER srcs EXCLUDE REGEX "^${CMAKE_SOURCE_DIR}/${x}/")
  endforeach()
  list(REMOVE_DUPLICATES incs)
  set(cpps ${srcs})
  list(FILTER cpps INCLUDE REGEX "\\.cpp$")
  if(cpps)
    kivo_batches(${name} "${cpps}" lotes)
    set(hs ${srcs})
    list(FILTER hs EXCLUDE REGEX "\\.cpp$")
    add_library(${name} STATIC ${lotes} ${hs})
    target_include_directories(${name} PUBLIC ${incs})
    target_link_libraries(${name} PUBLIC ${K_DEPS})
    if(K_QT)
      set_target_properties(${name} PROPERTIES AUTOMOC ON)
      target_link_libraries(${name} PUBLIC ${KIVO_QT_LIBS})
    endif()
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${incs})
    target_link_libraries(${name} INTERFACE ${K_DEPS})
  endif()
endfunction()

# kivo_offscreen_screen(var WxH): the Qt platform setting of an offscreen
# screen of that size (a configuration file written into the build folder).
function(kivo_offscreen_screen var tamanho)
  string(REPLACE "x" ";" lados "${tamanho}")
  list(GET lados 0 largura)
  list(GET lados 1 altura)
  set(arquivo "${CMAKE_BINARY_DIR}/tests/tela-${tamanho}.json")
  file(WRITE "${arquivo}" "{ \"screens\": [ { \"name\": \"tela\", \"x\": 0, \"y\": 0, \"width\": ${largura}, \"height\": ${altura}, \"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1 } ] }\n")
  set(${var} "QT_QPA_PLATFORM=offscreen:configfile=${arquivo}" PARENT_SCOPE)
endfunction()

# kivo_test(name DIR dir DEPS libs... [LEAKS] [SCREEN WxH] [ALSO_SCREEN WxH FILTER pattern]
#           [SHARDS n] [COST seconds] [SEPARATE])
# LEAKS keeps LeakSanitizer on; test processes that load the embedded
# Firebird engine or Qt run without it (LeakSanitizer dies at their exit).
# SCREEN runs the screens on an offscreen screen of that size (a checkout
# monitor) instead of the platform's default; ALSO_SCREEN runs the tests
# that match FILTER once more on a screen of another size.
# SHARDS splits a long program into more entries than the default; COST is
# what one of its entries takes on the checked build, so that CTest starts
# the longest entries first.
# ASAN adds AddressSanitizer options for a program whose processes are
# many and short (a smaller quarantine, shorter allocation stacks).
# SEPARATE compiles each source of the program on its own instead of in
# batches (kivo_batches), for a folder whose sources share their
# file-scope names.
# PARTS label=filter ... runs the program as one entry per GoogleTest
# filter (named <name>.<label>) and one more for every test no filter names
# (<name>.resto), instead of shards: the tests of one fixture stay in one
# process and pay for its set-up once.
# COSTS label=seconds ... gives a PARTS entry a COST of its own, so that a
# fresh build folder, without CTest's measured times, starts the longest
# entries first.
# WAITS says that the program's entries spend most of their time waiting
# (on a simulated peer's reply or a time-out), WAITING the labels of the
# PARTS entries that do (kivo_test_slots).
function(kivo_test name)
  cmake_parse_arguments(K "LEAKS;SEPARATE;WAITS" "DIR;SCREEN;ALSO_SCREEN;FILTER;SHARDS;COST;ASAN" "DEPS;PARTS;WAITING;COSTS" ${ARGN})
  if(NOT K_SHARDS)
    set(K_SHARDS ${KIVO_TEST_SHARDS})
  endif()
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_SOURCE_DIR}/${K_DIR}/*.cpp ${CMAKE_SOURCE_DIR}/${K_DIR}/*.h)
  set(cpps ${srcs})
  list(FILTER cpps INCLUDE REGEX "\\.cpp$")
  if(NOT cpps)
    return()
  endif()
  if(K_SEPARATE)
    set(lotes ${cpps})
  else()
    kivo_batches(${name} "${cpps}" lotes)
  endif()
  set(hs ${srcs})
  list(FILTER hs EXCLUDE REGEX "\\.cpp$")
  add_executable(${name} ${lotes} ${hs})
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${K_DEPS} kivo_test_support GTest::gtest GTest::gmock GTest::gtest_main)
  if(K_LEAKS)
    set(asan "ASAN_OPTIONS=detect_leaks=1:abort_on_error=1")
  else()
    set(asan "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1")
  endif()
  if(K_ASAN)
    string(APPEND asan ":${K_ASAN}")
  endif()
  # Each test program runs as a few CTest entries, each one a GoogleTest
  # shard: one process per test would spend most of the run starting
  # sanitized processes.
  set(tela "QT_QPA_PLATFORM=offscreen")
  if(K_SCREEN)
    kivo_offscreen_screen(tela ${K_SCREEN})
  endif()
  set(env "${asan}" "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1" "${tela}"
          "KIVO_SOURCE_DIR=${CMAKE_SOURCE_DIR}" "KIVO_BINARY_DIR=${CMAKE_BINARY_DIR}" ${KIVO_TEST_PATHS})
  if(K_PARTS)
    set(todos "")
    foreach(parte ${K_PARTS})
      string(FIND "${parte}" "=" igual)
      string(SUBSTRING "${parte}" 0 ${igual} rotulo)
      math(EXPR inicio "${igual} + 1")
      string(SUBSTRING "${parte}" ${inicio} -1 filtro)
      list(APPEND todos "${filtro}")
      kivo_test_entry(${name} ${name}.${rotulo} "${filtro}")
    endforeach()
    list(JOIN todos ":" nomeados)
    kivo_test_entry(${name} ${name}.resto "*-${nomeados}")
    return()
  endif()
  math(EXPR last "${K_SHARDS} - 1")
  foreach(i RANGE ${last})
    add_test(NAME ${name}.${i} COMMAND $<TARGET_FILE:${name}> --gtest_brief=1 WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
    set_tests_properties(${name}.${i} PROPERTIES
      ENVIRONMENT "${env};GTEST_TOTAL_SHARDS=${K_SHARDS};GTEST_SHARD_INDEX=${i};GTEST_OUTPUT=xml:${CMAKE_BINARY_DIR}/test-results/${name}.${i}.xml"
      TIMEOUT 1200)
    kivo_test_slots(${name}.${i} ${K_WAITS})
    if(K_COST)
      set_tests_properties(${name}.${i} PROPERTIES COST ${K_COST})
    endif()
  endforeach()
  if(K_ALSO_SCREEN)
    kivo_offscreen_screen(outra ${K_ALSO_SCREEN})
    set(env2 "${env}")
    list(REMOVE_ITEM env2 "${tela}")
    add_test(NAME ${name}.${K_ALSO_SCREEN} COMMAND $<TARGET_FILE:${name}> --gtest_brief=1 --gtest_filter=${K_FILTER}
             WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
    set_tests_properties(${name}.${K_ALSO_SCREEN} PROPERTIES ENVIRONMENT "${env2};${outra}" TIMEOUT 1200)
    kivo_test_slots(${name}.${K_ALSO_SCREEN} ${K_WAITS})
  endif()
endfunction()

# kivo_batches(name cpps var): the sources of a library or a test program as batch
# sources written into the build folder (each including a few of them), in
# the order of their paths. A batch names its sources from the source root,
# as every include line does, so that it is the same file in every clone and
# ccache shares its object; it is rewritten only when its list changes, so
# a new test source recompiles its own batch and those after it, not the
# program. Sources in a batch share one translation unit: names at file
# scope (also in an unnamed namespace) must not clash with a neighbour's. A
# source that reaches the NF-e model says so and shares its batches with the
# other sources that do; one whose names clash with any neighbour's carries
# the comment "This source is compiled on its own" with the reason, and is.
function(kivo_batches name cpps var)
  if(NOT KIVO_BATCH_BYTES OR KIVO_BATCH_BYTES LESS_EQUAL 0)
    set(${var} ${cpps} PARENT_SCOPE)
    return()
  endif()
  list(SORT cpps)
  set(pasta ${CMAKE_BINARY_DIR}/lotes/${name})
  # What each source says of itself, read once:
  # - a source whose file-scope names cannot share a unit with others (a
  #   header whose names clash with every neighbour's) says so in a comment
  #   and is compiled on its own;
  # - two streams of batches: the sources that reach the NF-e model, whose
  #   issue types name their enumerators as the terminal configuration's
  #   stock kinds do (both at file scope), and the others. A source of the
  #   first kind says "is batched with the sources that reach the NF-e model";
  # - a using-directive at file scope reaches every source after it in the
  #   batch: the sources that have one come after those that do not, so that
  #   a source's names are looked up as they are when it is compiled alone.
  set(sozinhos "")
  set(do_nfe "")
  set(primeiros "")
  set(com_using "")
  foreach(f ${cpps})
    file(STRINGS ${f} marcas
         REGEX "is compiled on its own|is batched with the sources that reach the NF-e model|^using namespace ")
    if(marcas MATCHES "is compiled on its own")
      list(APPEND sozinhos ${f})
      continue()
    endif()
    if(marcas MATCHES "is batched with the sources that reach the NF-e model")
      list(APPEND do_nfe ${f})
    endif()
    if(marcas MATCHES "(^|;)using namespace ")
      list(APPEND com_using ${f})
    else()
      list(APPEND primeiros ${f})
    endif()
  endforeach()
  set(grupos "")
  foreach(s geral nfe)
    set(corpo_${s} "")
    set(bytes_${s} 0)
  endforeach()
  foreach(f ${primeiros} ${com_using})
    if(f IN_LIST do_nfe)
      set(s nfe)
    else()
      set(s geral)
    endif()
    file(SIZE ${f} tamanho)
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${f})
    math(EXPR junto "${bytes_${s}} + ${tamanho}")
    # A source that would overflow the batch starts the next one.
    if(bytes_${s} GREATER 0 AND junto GREATER KIVO_BATCH_BYTES)
      list(APPEND grupos "${corpo_${s}}")
      set(corpo_${s} "")
      set(junto ${tamanho})
    endif()
    string(APPEND corpo_${s} "#include \"${rel}\"\n")
    set(bytes_${s} ${junto})
  endforeach()
  foreach(s geral nfe)
    if(NOT corpo_${s} STREQUAL "")
      list(APPEND grupos "${corpo_${s}}")
    endif()
  endforeach()
  set(lotes "")
  set(escritos "")
  set(n 0)
  foreach(corpo IN LISTS grupos)
    set(arquivo ${pasta}/lote${n}.cpp)
    file(CONFIGURE OUTPUT ${arquivo} CONTENT "// Written by the build (kivo_batches).\n${corpo}" @ONLY)
    list(APPEND lotes ${arquivo})
    list(APPEND escritos lote${n}.cpp)
    math(EXPR n "${n} + 1")
  endforeach()
  # Batches left over from a longer list would only confuse a reader.
  file(GLOB velhos ${pasta}/lote*.cpp)
  foreach(v ${velhos})
    get_filename_component(b ${v} NAME)
    if(NOT b IN_LIST escritos)
      file(REMOVE ${v})
    endif()
  endforeach()
  set(${var} ${lotes} ${sozinhos} PARENT_SCOPE)
endfunction()

# One entry of a program split in PARTS: the tests of one filter (the
# caller's env, COST and sanitizer settings).
macro(kivo_test_entry programa entrada filtro)
  add_test(NAME ${entrada} COMMAND $<TARGET_FILE:${programa}> --gtest_brief=1 "--gtest_filter=${filtro}"
           WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
  set_tests_properties(${entrada} PROPERTIES
    ENVIRONMENT "${env};GTEST_OUTPUT=xml:${CMAKE_BINARY_DIR}/test-results/${entrada}.xml" TIMEOUT 1800)
  string(REGEX REPLACE "^${programa}\\." "" rotulo_entrada "${entrada}")
  set(espera ${K_WAITS})
  if(rotulo_entrada IN_LIST K_WAITING)
    set(espera TRUE)
  endif()
  kivo_test_slots(${entrada} ${espera})
  set(custo_entrada ${K_COST})
  foreach(c ${K_COSTS})
    if(c MATCHES "^${rotulo_entrada}=([0-9]+)$")
      set(custo_entrada ${CMAKE_MATCH_1})
    endif()
  endforeach()
  if(custo_entrada)
    set_tests_properties(${entrada} PROPERTIES COST ${custo_entrada})
  endif()
endmacro()

# kivo_export_map(map-file EXPORT name... [HIDE name...])
# Writes a linker version script that exports the names given, less the
# hidden ones, and keeps everything else inside the library: device
# simulators use it for their test variants that lack some functions.
function(kivo_export_map map)
  cmake_parse_arguments(K "" "" "EXPORT;HIDE" ${ARGN})
  set(globais "")
  foreach(f ${K_EXPORT})
    if(NOT f IN_LIST K_HIDE)
      string(APPEND globais "    ${f};\n")
    endif()
  endforeach()
  file(CONFIGURE OUTPUT ${map} CONTENT "{\n  global:\n${globais}  local:\n    *;\n};\n")
endfunction()

# kivo_test_slots(entry waits): the CTest slots an entry takes. scripts/test-all
# runs CTest with two slots per core: an entry takes two, so that as many run
# at once as there are cores, and one that mostly waits takes one, so that it
# runs beside the others instead of keeping a core idle while it waits.
function(kivo_test_slots entrada espera)
  if(espera)
    set_tests_properties(${entrada} PROPERTIES PROCESSORS 1)
  else()
    set_tests_properties(${entrada} PROPERTIES PROCESSORS 2)
  endif()
endfunction()
