# cmake -DPROGRAM=EXE -DNAME=NAME -DSUMMARY=TEXT -DVERSION=V -DOUT=FILE.1 -P help_to_man.cmake
# Writes the manual page of a program from what its --help prints, so the two never drift apart:
# NAME with the summary, then the help text as it stands (preformatted) as the DESCRIPTION.
execute_process(COMMAND ${PROGRAM} --help
                RESULT_VARIABLE status OUTPUT_VARIABLE help ERROR_VARIABLE errors)
if(NOT status EQUAL 0 OR help STREQUAL "")
  message(FATAL_ERROR "${NAME} --help printed no help (exit ${status}): ${errors}")
endif()

# roff: a backslash is written \e and a minus \-, and a line that starts with a dot or an
# apostrophe would be a request, so it gets a zero-width \& in front.
string(REPLACE "\\" "\\e" help "${help}")
string(REPLACE "-" "\\-" help "${help}")
string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" help "${help}")
string(REGEX REPLACE "\n$" "" help "${help}")
string(TOUPPER "${NAME}" title)
string(REPLACE "-" "\\-" roff_name "${NAME}")

file(WRITE ${OUT}
".TH ${title} 1 \"\" \"corvane-tools ${VERSION}\" \"Corvane R/W tools\"
.SH NAME
${roff_name} \\- ${SUMMARY}
.SH DESCRIPTION
.nf
${help}
.fi
")
