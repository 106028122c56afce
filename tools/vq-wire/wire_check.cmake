# Runs vq-wire with a payload on standard input and compares its line and exit code.
file(WRITE ${WORK} "${HEX}\n")
execute_process(COMMAND ${VQ_WIRE} ${MODE} INPUT_FILE ${WORK} OUTPUT_VARIABLE out
                RESULT_VARIABLE rc OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT out STREQUAL EXPECT OR NOT rc EQUAL EXPECT_RC)
  message(FATAL_ERROR "vq-wire ${MODE}: got \"${out}\" (exit ${rc}), expected \"${EXPECT}\" (exit ${EXPECT_RC})")
endif()
