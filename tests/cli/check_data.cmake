# Runs quarvel-data and checks what it prints, writes and refuses. Variables: DATA_TOOL (the
# program), EDI (tests/data/edi) and WORK (a scratch directory).

function(fail)
  message(FATAL_ERROR ${ARGN})
endfunction()

function(run_data)
  execute_process(COMMAND ${DATA_TOOL} ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out
                  ERROR_VARIABLE err)
  set(RC "${rc}" PARENT_SCOPE)
  set(OUT "${out}" PARENT_SCOPE)
  set(ERR "${err}" PARENT_SCOPE)
endfunction()

# Expects exit code `code` and a message matching `pattern` on stderr.
function(expect_refusal code pattern)
  run_data(${ARGN})
  if(NOT RC EQUAL code)
    fail("quarvel-data ${ARGN} exited with ${RC}, not ${code}:\n${ERR}")
  endif()
  if(NOT ERR MATCHES "${pattern}")
    fail("quarvel-data ${ARGN}: stderr does not match '${pattern}':\n${ERR}")
  endif()
endfunction()

# The curves of an impedance file, printed and as CSV (byte for byte the golden file).
set(csv ${WORK}/impedance_curves.csv)
file(REMOVE ${csv})
run_data(${EDI}/impedance.edi --csv ${csv})
if(NOT RC EQUAL 0)
  fail("quarvel-data failed (${RC}):\n${ERR}")
endif()
if(NOT OUT MATCHES "^Site MT01: 4 periods from the impedance tensor\n")
  fail("unexpected heading:\n${OUT}")
endif()
if(NOT OUT MATCHES "\n +0\\.1 +50 +4 +53\\.13 +2\\.2918 +50 +0 +36\\.87 +0\n")
  fail("unexpected first row:\n${OUT}")
endif()
file(READ ${csv} written)
file(READ ${EDI}/impedance_curves.csv golden)
if(NOT written STREQUAL golden)
  fail("the CSV differs from impedance_curves.csv:\n${written}")
endif()

# A strike rotation drops the period that lacks an element and says so.
run_data(${EDI}/impedance.edi --strike 90)
if(NOT RC EQUAL 0 OR NOT ERR MATCHES "warning: .*cannot be rotated")
  fail("quarvel-data --strike 90 (${RC}):\n${ERR}")
endif()

expect_refusal(1 "File not found" ${WORK}/no_such_file.edi)
file(WRITE ${WORK}/bad.edi ">HEAD\n>FREQ //2\n 1 x\n>RHOXY //2\n 10 20\n")
expect_refusal(1 "Invalid input: line 3, >FREQ: \"x\" is not a number \\(file .*bad.edi\\)"
               ${WORK}/bad.edi)
expect_refusal(1 "Cannot write" ${EDI}/impedance.edi --csv ${WORK}/no_such_dir/out.csv)
expect_refusal(2 "no EDI file given")
expect_refusal(2 "unknown option --swap" ${EDI}/impedance.edi --swap)
expect_refusal(2 "--strike needs an angle" ${EDI}/impedance.edi --strike east)
