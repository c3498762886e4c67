# What the tests of the source checks share: a temporary tree to plant lines
# in, and the verdict of a case.
include_guard()

# check_tree(<var> <name>): a folder name of its own under TMPDIR (else /tmp).
function(check_tree var name)
  set(tmp "$ENV{TMPDIR}")
  if(NOT tmp)
    set(tmp /tmp)
  endif()
  string(RANDOM LENGTH 12 tag)
  set(${var} "${tmp}/${name}-${tag}" PARENT_SCOPE)
endfunction()

# check_verdict(<expected> <result> <output> <failure> <what>): a case holds
# when `expected` is PASS and the check passed (result 0), or when it failed
# with an output that matches the pattern `failure`. Otherwise it tells the
# check's output and counts one more in the caller's `failures`.
function(check_verdict expected result output failure what)
  set(ok FALSE)
  if(expected STREQUAL "PASS")
    if(result EQUAL 0)
      set(ok TRUE)
    endif()
  elseif(NOT result EQUAL 0 AND output MATCHES "${failure}")
    set(ok TRUE)
  endif()
  if(NOT ok)
    message(NOTICE "FAILED: expected ${expected} for ${what}; the check said:\n${output}")
    math(EXPR count "${failures} + 1")
    set(failures ${count} PARENT_SCOPE)
  endif()
endfunction()
