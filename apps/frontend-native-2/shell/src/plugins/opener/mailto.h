#pragma once
// What the opener refuses inside its scope: a "mailto:" link that asks the mail program to attach
// files, which would send a local file (the stores, a key) to whoever the link names.
#include <string_view>

namespace sundew {

// Whether a "mailto:" address carries an "attach" or "attachment" field (names compared without
// case, after percent-decoding). Any other address: false.
bool mailto_attaches_files(std::string_view url);

}  // namespace sundew
