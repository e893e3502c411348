# Fails if the library's machine code holds a fused multiply-add: the results
# are fixed by rounding every product before the addition, and a compiler
# left to itself contracts a * b + c into one instruction wherever the
# processor has one (GCC does on ARM even in ISO mode). -ffp-contract=off in
# the library's flags forbids it; this check proves the flag took effect.
# Usage: cmake -DOBJDUMP=<target objdump> -DLIBRARY=<library> -P check_no_fused_multiply_add.cmake
if(NOT OBJDUMP)
  message(FATAL_ERROR "no objdump for the target: set CMAKE_OBJDUMP")
endif()
execute_process(COMMAND ${OBJDUMP} -d ${LIBRARY}
  OUTPUT_VARIABLE code RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -d failed on ${LIBRARY}")
endif()
# ARM: fmadd, fmsub, fnmadd, fnmsub (scalar), fmla, fmls (vector);
# x86: vfmadd..., vfmsub..., vfnmadd..., vfnmsub... (FMA3 and FMA4).
string(REGEX MATCHALL "[ \t](f(n)?m(add|sub)|fml[as]|vfn?m(add|sub)[a-z0-9]*)[ \t][^\n]*" fused "${code}")
if(fused)
  list(LENGTH fused count)
  list(GET fused 0 first)
  message(FATAL_ERROR "${LIBRARY} holds ${count} fused multiply-add instruction(s), the first:${first}")
endif()
string(LENGTH "${code}" length)
if(length LESS 10000)
  message(FATAL_ERROR "${OBJDUMP} -d printed no code for ${LIBRARY}")
endif()
message(STATUS "no fused multiply-add in ${LIBRARY}")
