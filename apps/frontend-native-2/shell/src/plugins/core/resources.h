#pragma once
// Resource ids shared by the core plug-ins (images handed to and from the page).
#include <cstdint>
#include <memory>
#include <string>

namespace sundew {

// A raw RGBA image.
struct ImageResource {
  std::string rgba;
  uint32_t width = 0, height = 0;
};

// Adds an image; returns its id.
uint64_t add_image(std::shared_ptr<ImageResource> image);
// The image of an id, or nullptr.
std::shared_ptr<ImageResource> find_image(uint64_t rid);
// Releases a resource; false when unknown.
bool close_resource(uint64_t rid);

}  // namespace sundew
