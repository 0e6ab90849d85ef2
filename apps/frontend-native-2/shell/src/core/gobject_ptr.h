#pragma once
// Owning pointers for GLib/GObject handles, so no call site frees by hand.
#include <glib-object.h>

#include <memory>

namespace sundew {

struct GObjectUnref {
  void operator()(gpointer p) const {
    if (p) g_object_unref(p);
  }
};
// A strong GObject reference.
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct GFreeDeleter {
  void operator()(gpointer p) const { g_free(p); }
};
// A g_malloc'ed string.
using GCharPtr = std::unique_ptr<char, GFreeDeleter>;

struct GErrorDeleter {
  void operator()(GError* e) const {
    if (e) g_error_free(e);
  }
};
// An owned GError.
using GErrorPtr = std::unique_ptr<GError, GErrorDeleter>;

}  // namespace sundew
