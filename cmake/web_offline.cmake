# Writes the page's service worker from its template: the files to keep for
# playing offline, each with its digest (the worker keeps only this build's
# bytes), and a cache name made of the version and a digest of those files,
# so that every new build replaces the cache of the one before.
#   cmake -DTEMPLATE=... -DOUTPUT=... -DDIR=... -DVERSION=... -DFILES="a;b" -P web_offline.cmake
set(digests "")
set(list "")
foreach(name IN LISTS FILES)
  file(SHA256 ${DIR}/${name} digest)
  string(APPEND digests ${digest})
  if(list)
    string(APPEND list ", ")
  endif()
  string(APPEND list "'${name}': '${digest}'")
endforeach()
string(SHA256 digest "${digests}")
string(SUBSTRING ${digest} 0 12 digest)
set(ZK_CACHE_ID ${VERSION}-${digest})
set(ZK_CACHE_FILES ${list})
configure_file(${TEMPLATE} ${OUTPUT} @ONLY)
