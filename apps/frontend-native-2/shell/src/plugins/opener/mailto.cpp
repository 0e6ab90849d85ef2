/*
 * Finds attachment fields in a "mailto:" address by walking the fields after the first "?" and
 * normalizing each name before comparing it.
 */
#include "plugins/opener/mailto.h"

#include <string>

#include "core/text.h"

namespace sundew {

bool mailto_attaches_files(std::string_view url) {
  constexpr std::string_view kScheme = "mailto:";
  if (url.size() < kScheme.size() || ascii_lower(url.substr(0, kScheme.size())) != kScheme) return false;
  const size_t query = url.find('?');
  if (query == std::string_view::npos) return false;
  std::string_view fields = url.substr(query + 1);
  fields = fields.substr(0, fields.find('#'));
  // Mail programs differ in what separates fields; every one of "&", ";" and "?" counts here.
  size_t start = 0;
  // With "<=" an empty last field is still visited; the loop ends once start passes the size.
  while (start <= fields.size()) {
    const size_t end = std::min(fields.find_first_of("&;?", start), fields.size());
    const std::string_view field = fields.substr(start, end - start);
    // The split comes before the decoding, so an encoded separator stays inside its field, while
    // "%41ttach" still compares as "attach".
    std::string name = ascii_lower(percent_decode(field.substr(0, field.find('='))));
    const size_t first = name.find_first_not_of(" \t\r\n");
    const size_t last = name.find_last_not_of(" \t\r\n");
    name = first == std::string::npos ? std::string() : name.substr(first, last - first + 1);
    if (name == "attach" || name == "attachment") return true;
    start = end + 1;
  }
  return false;
}

}  // namespace sundew
