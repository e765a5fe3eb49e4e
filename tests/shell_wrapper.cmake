# write_shell_wrapper(FILE WORD...): writes FILE, an executable shell script
# that runs the WORDs (a command and its first arguments) with its own
# arguments after them, each word quoted for the shell whatever it holds (a
# space, a quote, &, |, $).
function(write_shell_wrapper file)
  set(words)
  foreach(word IN LISTS ARGN)
    string(REPLACE "'" "'\\''" word "${word}")
    list(APPEND words "'${word}'")
  endforeach()
  string(JOIN " " command ${words})
  file(WRITE "${file}" "#!/bin/sh\nexec ${command} \"$@\"\n")
  file(CHMOD "${file}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                   WORLD_READ WORLD_EXECUTE)
endfunction()
