# zirkovan.spec in the build folder, for the source tarball (dist): the RPM's
# summaries, descriptions and changelog taken from debian/ (release.cmake).

# A summary in RPM's style begins with a capital letter.
function(zk_rpm_text description summary_variable text_variable)
  string(FIND "${description}" "\n" end)
  string(SUBSTRING "${description}" 0 ${end} summary)
  string(SUBSTRING "${summary}" 0 1 first)
  string(TOUPPER "${first}" first)
  string(SUBSTRING "${summary}" 1 -1 rest)
  math(EXPR start "${end} + 1")
  string(SUBSTRING "${description}" ${start} -1 text)
  # Debian's paragraph break is an empty line in an RPM build file.
  string(REGEX REPLACE "(^|\n)\\.(\n|$)" "\\1\\2" text "${text}")
  set(${summary_variable} "${first}${rest}" PARENT_SCOPE)
  set(${text_variable} "${text}" PARENT_SCOPE)
endfunction()
zk_rpm_text("${ZK_GAME_DESCRIPTION}" ZK_RPM_GAME_SUMMARY ZK_RPM_GAME_DESCRIPTION)
zk_rpm_text("${ZK_HEADLESS_DESCRIPTION}" ZK_RPM_HEADLESS_SUMMARY ZK_RPM_HEADLESS_DESCRIPTION)

# Each entry of debian/changelog as an RPM changelog entry, newest first:
#   * Www Mmm DD YYYY NAME <ADDRESS> - VERSION-REVISION
#   - what changed, its continuation lines indented by two
set(ZK_RPM_CHANGELOG "")
set(items "")
file(STRINGS ${PROJECT_SOURCE_DIR}/debian/changelog lines)
foreach(line IN LISTS lines)
  if(line MATCHES "^zirkovan \\(([^)]+)\\) ")
    set(version ${CMAKE_MATCH_1})
    set(items "")
  elseif(line MATCHES "^  \\* (.*)$")
    string(APPEND items "- ${CMAKE_MATCH_1}\n")
  elseif(line MATCHES "^    (.*)$")
    string(APPEND items "  ${CMAKE_MATCH_1}\n")
  elseif(line MATCHES "^ -- (.+ <[^>]+>)  ([A-Z][a-z][a-z]), ([0-9]+) ([A-Z][a-z][a-z]) ([0-9]+) ")
    if(NOT ZK_RPM_CHANGELOG STREQUAL "")
      string(APPEND ZK_RPM_CHANGELOG "\n")
    endif()
    string(APPEND ZK_RPM_CHANGELOG "* ${CMAKE_MATCH_2} ${CMAKE_MATCH_4} ${CMAKE_MATCH_3} ${CMAKE_MATCH_5} "
                                   "${CMAKE_MATCH_1} - ${version}\n${items}")
  endif()
endforeach()
string(STRIP "${ZK_RPM_CHANGELOG}" ZK_RPM_CHANGELOG)
configure_file(${PROJECT_SOURCE_DIR}/data/rpm/zirkovan.spec.in ${PROJECT_BINARY_DIR}/zirkovan.spec @ONLY)
