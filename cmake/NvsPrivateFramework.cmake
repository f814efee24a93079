# A module that keeps its own copy of the in-house framework.
#
# The framework is mostly inline code: every object that uses it carries the
# functions it calls, compiled as that object was compiled, and the linker
# keeps one copy of each for the whole program. Parts of the program built
# with different settings (with and without assertions) would then run each
# other's copies. A module made here cannot: its parts are linked together
# first (ld -r) with the members they need of a framework library of their
# own, and every symbol of the result but the parts' own interface is made
# local, so that the final link neither hands the module's framework code to
# anyone else nor lets anyone else's copy replace it. The program stays one
# statically linked executable.
#
# Included, it defines nvs_add_private_framework_module(). Run as a script it
# makes the module's object:
#   cmake -DCXX=<compiler driver> -DNM=<nm> -DOBJCOPY=<objcopy>
#         -DFRAMEWORK=<framework library> -DNAMESPACE=<namespace>
#         -DOUTPUT=<module.o> -P NvsPrivateFramework.cmake -- <objects>...

# nvs_add_private_framework_module(<name> PARTS <object libraries>...
#                                  FRAMEWORK <static library>
#                                  NAMESPACE <namespace of the parts' classes>)
# A static library <name> holding the module's one object. Link <name>, never
# the parts: a program that links a part's objects itself shares its
# framework code with the rest again. FRAMEWORK must be built the way the
# parts are.
function(nvs_add_private_framework_module name)
  cmake_parse_arguments(ARG "" "FRAMEWORK;NAMESPACE" "PARTS" ${ARGN})
  # GCC gives the static data of inline functions and templates (counters,
  # guard variables, instances) "unique global" binding, which objcopy cannot
  # make local; plain weak symbols it can.
  foreach(target IN LISTS ARG_PARTS ARG_FRAMEWORK)
    target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-fno-gnu-unique>)
  endforeach()
  set(objects)
  foreach(part IN LISTS ARG_PARTS)
    list(APPEND objects $<TARGET_OBJECTS:${part}>)
  endforeach()
  set(output ${CMAKE_CURRENT_BINARY_DIR}/${name}.o)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DCXX=${CMAKE_CXX_COMPILER} -DNM=${CMAKE_NM} -DOBJCOPY=${CMAKE_OBJCOPY}
            -DFRAMEWORK=$<TARGET_FILE:${ARG_FRAMEWORK}> -DNAMESPACE=${ARG_NAMESPACE} -DOUTPUT=${output}
            -P ${CMAKE_CURRENT_FUNCTION_LIST_FILE} -- ${objects}
    DEPENDS ${objects} ${ARG_FRAMEWORK} ${CMAKE_CURRENT_FUNCTION_LIST_FILE}
    COMMAND_EXPAND_LISTS VERBATIM
    COMMENT "Linking ${name} with its own copy of the framework")
  add_library(${name} STATIC ${output})
  set_target_properties(${name} PROPERTIES LINKER_LANGUAGE CXX)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  set(objects)
  set(take FALSE)
  math(EXPR last "${CMAKE_ARGC} - 1")
  foreach(i RANGE ${last})
    if(take)
      list(APPEND objects "${CMAKE_ARGV${i}}")
    elseif(CMAKE_ARGV${i} STREQUAL "--")
      set(take TRUE)
    endif()
  endforeach()
  if(NOT objects)
    message(FATAL_ERROR "no object to link")
  endif()

  # A section group is matched by its name at the final link, whatever the
  # binding of that name: one the module kept could still be dropped for the
  # other side's copy, or the other way round. Its members become ordinary
  # sections of the module.
  execute_process(
    COMMAND ${CXX} -r -nostdlib -Wl,--force-group-allocation -o ${OUTPUT}.linked ${objects} ${FRAMEWORK}
    RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "partial link of ${OUTPUT} failed")
  endif()

  # What stays global is the parts' interface: their strong definitions, and
  # the vtables and type information of their own classes, which users
  # construct, derive from and catch, and which GCC defines weak even beside
  # a class's key function. Every other weak definition (inline functions,
  # template instances, the framework's classes, static data of inline
  # functions) and everything the framework library gave become local.
  execute_process(COMMAND ${NM} -g --defined-only ${objects} OUTPUT_VARIABLE symbols RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${NM} failed on the parts of ${OUTPUT}")
  endif()
  string(LENGTH "${NAMESPACE}" length)
  string(REGEX MATCHALL "[0-9a-fA-F]+ ([BCDGRST] [^\n]+|[VW] _ZT[VIS]N${length}${NAMESPACE}[^\n]+)" definitions
         "${symbols}")
  set(keep "")
  foreach(definition IN LISTS definitions)
    string(REGEX REPLACE "^[0-9a-fA-F]+ . " "" definition "${definition}")
    string(APPEND keep "${definition}\n")
  endforeach()
  file(WRITE ${OUTPUT}.keep "${keep}")
  execute_process(COMMAND ${OBJCOPY} --keep-global-symbols=${OUTPUT}.keep ${OUTPUT}.linked ${OUTPUT}
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${OBJCOPY} failed on ${OUTPUT}")
  endif()
  file(REMOVE ${OUTPUT}.linked)
endif()
