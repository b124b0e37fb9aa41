execute_process(COMMAND ${CALC} RESULT_VARIABLE rc)
