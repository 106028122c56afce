# Plays the first minute of the first mission: its two early timed messages reach the player
# within the second after their time, and the same seed replays the same minute.
if(NOT EXISTS "${VQ_SIM}")
  message(FATAL_ERROR "${VQ_SIM} is not built: build the target vq-sim or vq_all_tests first")
endif()
foreach(run a b)
  execute_process(COMMAND ${VQ_SIM} --mission menschen-1 --seed 1 --minutes 1
                  OUTPUT_VARIABLE out_${run} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "vq-sim failed with ${rc}")
  endif()
endforeach()
if(NOT out_a STREQUAL out_b)
  message(FATAL_ERROR "same seed, different mission run:\n${out_a}\n${out_b}")
endif()
foreach(expected
        "mission menschen-1  Menschen 1 · Erstkontakt  map Trümmerkreuz\n"
        "time +2\\.[0-9][0-9]  Nova Thule meldet: Skarrniden-Signale jenseits des Felskreuzes\\.\n"
        "time +12\\.[0-9][0-9]  Wähle Bergbauschiffe und baue eine Orbitalwerft \\(B\\)\\. Dort bildest du Jäger aus\\.\n"
        "minute +1 ")
  if(NOT out_a MATCHES "${expected}")
    message(FATAL_ERROR "missing \"${expected}\" in:\n${out_a}")
  endif()
endforeach()
