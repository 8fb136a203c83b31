# Extracts the texts users read from src/ into a template: cmake -DSOURCE_DIR=... -DOUTPUT=...
# [-DXGETTEXT=...] [-DVERSION=...] -P po/extract.cmake. The keywords are the functions that
# look a text up, by the position of the text among their arguments (a screen position
# written {x, y} counts as two for xgettext, hence message's 3 and 4).
if(NOT XGETTEXT)
  find_program(XGETTEXT xgettext REQUIRED)
endif()
set(keywords
    tr:1 tr_paragraph:1 tr_plural:1,2 N_:1 screen_text:1
    message:3 message:4 line_message:2 padded_message:2 fit_message:1 confirmed:3 completion:2)
list(TRANSFORM keywords PREPEND --keyword=)
get_filename_component(SOURCE_DIR ${SOURCE_DIR} ABSOLUTE)
file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/src/*.cpp ${SOURCE_DIR}/src/*.hpp)
list(SORT sources)
execute_process(
  COMMAND ${XGETTEXT} --language=C++ --from-code=UTF-8 ${keywords} --add-comments=TRANSLATORS:
          --package-name=framegrab --package-version=${VERSION}
          --msgid-bugs-address=framegrab@users.noreply.github.com --output=${OUTPUT} ${sources}
  WORKING_DIRECTORY ${SOURCE_DIR}
  RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "xgettext failed")
endif()
