// Opening a folder by the record's rule for links: from the root (or the
// current folder) one name at a time, each opened without following a link,
// and a link followed only when it belongs to the running user or to root,
// so a link another user planted on the way (in a shared folder, say) never
// leads the program's files somewhere else.
#pragma once

#include <string>

namespace pc::host {

// The folder's descriptor (to open, make and rename files in with the *at
// calls), or -1 with the reason in why.
int OpenFolderByOwnLinks(const std::string& path, std::string& why);

// The same, making the missing folders on the way (mode 0700) below the
// part of the path that must already be there (mustExist, a prefix of path).
int MakeFolderByOwnLinks(const std::string& path, const std::string& mustExist, std::string& why);

}  // namespace pc::host
