# A build that cannot shrink without being asked: a part that was asked for
# (each has an option, ON by default) and cannot be built stops the
# configuration, naming what is missing, the Debian package that brings it
# and the option that builds without the part.
#
# spektrel_require_failed(<part> <option> <missing>...) where each <missing>
# reads "<what> (Debian package <name>)".
include_guard(GLOBAL)

function(spektrel_require_failed part option)
  list(JOIN ARGN "; " missing_text)
  set(packages "")
  foreach(missing IN LISTS ARGN)
    if(missing MATCHES "Debian packages? ([^)]+)\\)")
      string(REPLACE "," " " names "${CMAKE_MATCH_1}")
      string(REPLACE " and " " " names "${names}")
      separate_arguments(names UNIX_COMMAND "${names}")
      list(APPEND packages ${names})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES packages)
  list(JOIN packages " " package_text)
  set(install_hint "")
  if(package_text)
    set(install_hint " Install with: apt-get install ${package_text} (tools/install-deps.sh installs every package the build needs).")
  endif()
  message(FATAL_ERROR "${part} cannot be built: missing ${missing_text}.${install_hint} "
                      "To build without it, configure with -D${option}=OFF.")
endfunction()
