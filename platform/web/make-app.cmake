# SPDX-License-Identifier: MIT
# cmake -DAPP=build/web -DMANIFEST=manifest.webmanifest -DWORKER=service-worker.js
#       -P make-app.cmake
# The app's folder beside its page: the manifest as it is, and the service
# worker, whose cache is named by a hash of every file it keeps, so that a
# new build is a new worker, which the browser takes in place of the old.
configure_file(${MANIFEST} ${APP}/manifest.webmanifest COPYONLY)
set(content "")
foreach(file index.html manifest.webmanifest icon-192.png icon-512.png)
  file(SHA256 ${APP}/${file} hash)
  string(APPEND content "${file} ${hash}\n")
endforeach()
string(SHA256 version "${content}")
string(SUBSTRING "${version}" 0 16 version)
file(READ ${WORKER} worker)
string(REPLACE "@COMPLEANNO_VERSION@" "${version}" worker "${worker}")
file(WRITE ${APP}/sw.js "${worker}")
