# The release's facts, each written once, in debian/ (the Debian source
# package needs them there verbatim) and read from there by every other
# route: the download .debs, the RPM build file, the Windows zips, the page.
#   debian/changelog  the release's version and date, and what changed
#   debian/control    the maintainer, the homepage, each package's description

# The release date: the newest changelog entry's. It dates the manual pages
# and the metainfo, and every archive's time stamps (SOURCE_DATE_EPOCH, so a
# build made twice is the same bytes, wherever and whenever it is made).
file(STRINGS ${PROJECT_SOURCE_DIR}/debian/changelog changelog_head LIMIT_COUNT 1)
file(STRINGS ${PROJECT_SOURCE_DIR}/debian/changelog changelog_trailer REGEX "^ -- " LIMIT_COUNT 1)
if(NOT changelog_head MATCHES "^zirkovan \\(([0-9.]+)-([0-9]+)\\) ")
  message(FATAL_ERROR "debian/changelog: its first line is not 'zirkovan (VERSION-REVISION) ...'")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "debian/changelog is for ${CMAKE_MATCH_1}, the project is ${PROJECT_VERSION}")
endif()
set(ZK_DEBIAN_REVISION ${CMAKE_MATCH_2})
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
if(NOT changelog_trailer MATCHES
   "^ -- (.+ <[^>]+>)  (Mon|Tue|Wed|Thu|Fri|Sat|Sun), ([0-9][0-9]) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ([0-9][0-9]):([0-9][0-9]):([0-9][0-9]) \\+0000$")
  message(FATAL_ERROR "debian/changelog: no ' -- NAME <ADDRESS>  Www, DD Mmm YYYY HH:MM:SS +0000' line")
endif()
set(raw)
foreach(index RANGE 3 8)
  list(APPEND raw "${CMAKE_MATCH_${index}}")
endforeach()
list(FIND months ${CMAKE_MATCH_4} month)
math(EXPR month "${month} + 1")
list(REMOVE_AT raw 1)
# Each number without its leading zero, which math() would read as octal.
set(fields)
foreach(field IN LISTS raw)
  string(REGEX REPLACE "^0([0-9])" "\\1" field "${field}")
  list(APPEND fields "${field}")
endforeach()
list(GET fields 0 day)
list(GET fields 1 year)
list(GET fields 2 hours)
list(GET fields 3 minutes)
list(GET fields 4 seconds)
math(EXPR seconds "${hours} * 3600 + ${minutes} * 60 + ${seconds}")
list(GET raw 0 dd)
if(month LESS 10)
  set(ZK_RELEASE_DATE ${year}-0${month}-${dd})
else()
  set(ZK_RELEASE_DATE ${year}-${month}-${dd})
endif()
# Days since 1970-01-01 of a proleptic Gregorian date (years from 1970 on).
if(month LESS_EQUAL 2)
  math(EXPR y "${year} - 1")
  math(EXPR m "${month} + 9")
else()
  set(y ${year})
  math(EXPR m "${month} - 3")
endif()
math(EXPR days "${y} * 365 + ${y} / 4 - ${y} / 100 + ${y} / 400 + (153 * ${m} + 2) / 5 + ${day} - 1 - 719468")
math(EXPR ZK_SOURCE_DATE_EPOCH "${days} * 86400 + ${seconds}")
# A variable of the build's environment still wins, as it does for every tool.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(ZK_SOURCE_DATE_EPOCH $ENV{SOURCE_DATE_EPOCH})
endif()
# cpack reads this file as it starts, in every build that packages: each
# archive dated the release's day, and no source package of its own.
set(CPACK_ZK_SOURCE_DATE_EPOCH ${ZK_SOURCE_DATE_EPOCH})
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/cpack_options.cmake)

# Each binary package's description: its synopsis, then the long text with
# Debian's one-space indent taken off (a lone "." stays a paragraph break).
file(READ ${PROJECT_SOURCE_DIR}/debian/control control)
string(REGEX MATCH "\nMaintainer: ([^\n]+)" found "${control}")
set(ZK_MAINTAINER "${CMAKE_MATCH_1}")
string(REGEX MATCH "\nHomepage: ([^\n]+)" found "${control}")
set(ZK_HOMEPAGE "${CMAKE_MATCH_1}")
function(zk_debian_description package variable)
  if(NOT control MATCHES "\nPackage: ${package}\n([^\n]+\n)*Description: ([^\n]+)\n(( [^\n]+\n)+)")
    message(FATAL_ERROR "debian/control: no description of ${package}")
  endif()
  set(synopsis "${CMAKE_MATCH_2}")
  string(REGEX REPLACE "(^|\n) " "\\1" long "${CMAKE_MATCH_3}")
  string(STRIP "${long}" long)
  set(${variable} "${synopsis}\n${long}" PARENT_SCOPE)
endfunction()
zk_debian_description(zirkovan ZK_GAME_DESCRIPTION)
zk_debian_description(zirkovan-headless ZK_HEADLESS_DESCRIPTION)
