/*
 * Implements a GInputStream over a GBytes, together with the GAsyncResult its reads report
 * through. An asynchronous read either runs at once in complete_read, whose callback may ask for
 * the next piece, or waits as a DeferredRead in an idle source. Both ways end in copy_out, which
 * moves the shared offset forward. The offset and the nesting count have no lock, so reads of one
 * stream must not overlap on several threads.
 */
#include "webview/bytes_stream.h"

#include <algorithm>
#include <cstring>

namespace sundew {

namespace {

// ---- the result of one read ------------------------------------------------------------

struct ReadResult {
  // The parent instance must stay the first member, because the casts between GObject and this
  // type rely on it.
  GObject parent;
  GObject* source;
  gpointer user_data;
  gssize count;
  GError* error;
};
struct ReadResultClass {
  GObjectClass parent;
};

GType read_result_get_type();
void read_result_iface_init(GAsyncResultIface* iface);
G_DEFINE_TYPE_WITH_CODE(ReadResult, read_result, G_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(G_TYPE_ASYNC_RESULT, read_result_iface_init))

void read_result_finalize(GObject* object) {
  auto* self = reinterpret_cast<ReadResult*>(object);
  g_clear_object(&self->source);
  g_clear_error(&self->error);
  G_OBJECT_CLASS(read_result_parent_class)->finalize(object);
}
void read_result_class_init(ReadResultClass* klass) { G_OBJECT_CLASS(klass)->finalize = read_result_finalize; }
// GObject hands out zero-filled instances, so source and error start as null and finalize can
// clear them even if unset.
void read_result_init(ReadResult*) {}

gpointer read_result_user_data(GAsyncResult* result) { return reinterpret_cast<ReadResult*>(result)->user_data; }
GObject* read_result_source(GAsyncResult* result) {
  GObject* source = reinterpret_cast<ReadResult*>(result)->source;
  // The caller of get_source_object owns what it gets, hence the new reference.
  return source ? G_OBJECT(g_object_ref(source)) : nullptr;
}
gboolean read_result_is_tagged(GAsyncResult*, gpointer) { return FALSE; }
void read_result_iface_init(GAsyncResultIface* iface) {
  iface->get_user_data = read_result_user_data;
  iface->get_source_object = read_result_source;
  iface->is_tagged = read_result_is_tagged;
}

// ---- the stream ------------------------------------------------------------------------

struct BytesStream {
  GInputStream parent;
  GBytes* bytes;
  gsize offset;
  unsigned run;      // pieces handed over in one go before yielding to the main loop
  unsigned nesting;  // read callbacks running now, one inside the other
  unsigned max_nesting;
};
struct BytesStreamClass {
  GInputStreamClass parent;
};

GType bytes_stream_get_type();
G_DEFINE_TYPE(BytesStream, bytes_stream, G_TYPE_INPUT_STREAM)

BytesStream* as_stream(gpointer p) { return reinterpret_cast<BytesStream*>(p); }

// A 20000-byte body read in pieces of 8192 gives 8192, 8192, 3616 and then 0, which means end of
// stream. The offset stays at or below the size, so the subtraction cannot wrap.
gssize copy_out(BytesStream* self, void* buffer, gsize count) {
  gsize size = 0;
  const auto* data = static_cast<const guint8*>(g_bytes_get_data(self->bytes, &size));
  const gsize n = std::min(count, size - self->offset);
  if (n > 0) std::memcpy(buffer, data + self->offset, n);
  self->offset += n;
  return gssize(n);
}

gssize bytes_stream_read(GInputStream* stream, void* buffer, gsize count, GCancellable* cancellable, GError** error) {
  if (g_cancellable_set_error_if_cancelled(cancellable, error)) return -1;
  return copy_out(as_stream(stream), buffer, count);
}

// Reads now and calls back now, nested inside the caller.
void complete_read(BytesStream* self, void* buffer, gsize count, GCancellable* cancellable,
                   GAsyncReadyCallback callback, gpointer user_data) {
  auto* result = static_cast<ReadResult*>(g_object_new(read_result_get_type(), nullptr));
  // This reference keeps the stream alive through the callback, which may drop the caller's own;
  // the count is still lowered afterwards.
  result->source = G_OBJECT(g_object_ref(self));
  result->user_data = user_data;
  result->count = bytes_stream_read(G_INPUT_STREAM(self), buffer, count, cancellable, &result->error);
  self->nesting++;
  self->max_nesting = std::max(self->max_nesting, self->nesting);
  callback(G_OBJECT(self), G_ASYNC_RESULT(result), user_data);
  // Must come before the unref below, which may release the last reference to the stream.
  self->nesting--;
  g_object_unref(result);
}

// Owns a reference to the stream and to the cancellable. The buffer and user_data stay the
// caller's and must remain valid until the callback has run.
struct DeferredRead {
  BytesStream* self;
  void* buffer;
  gsize count;
  GCancellable* cancellable;
  GAsyncReadyCallback callback;
  gpointer user_data;
};

gboolean run_deferred_read(gpointer data) {
  auto* read = static_cast<DeferredRead*>(data);
  complete_read(read->self, read->buffer, read->count, read->cancellable, read->callback, read->user_data);
  return G_SOURCE_REMOVE;
}

void free_deferred_read(gpointer data) {
  auto* read = static_cast<DeferredRead*>(data);
  g_object_unref(read->self);
  g_clear_object(&read->cancellable);
  delete read;
}

void bytes_stream_read_async(GInputStream* stream, void* buffer, gsize count, int io_priority,
                             GCancellable* cancellable, GAsyncReadyCallback callback, gpointer user_data) {
  BytesStream* self = as_stream(stream);
  // With a run of 64, reads 1 to 64 complete nested in one another. Read 65 finds a nesting of 64
  // and is deferred; once the callbacks have returned, it starts a new chain from zero.
  if (self->nesting < self->run) {
    complete_read(self, buffer, count, cancellable, callback, user_data);
    return;
  }
  // Deep enough: the next piece comes from a fresh main-loop iteration, after other work.
  auto* read = new DeferredRead{as_stream(g_object_ref(self)), buffer, count,
                                cancellable ? G_CANCELLABLE(g_object_ref(cancellable)) : nullptr, callback, user_data};
  // GLib calls free_deferred_read when the source goes, whether it has run or was removed before.
  g_idle_add_full(io_priority, run_deferred_read, read, free_deferred_read);
}

gssize bytes_stream_read_finish(GInputStream*, GAsyncResult* result, GError** error) {
  auto* r = reinterpret_cast<ReadResult*>(result);
  if (r->error) {
    // The result keeps its own error for finalize to free, so the caller gets a copy.
    g_propagate_error(error, g_error_copy(r->error));
    return -1;
  }
  return r->count;
}

gboolean bytes_stream_close(GInputStream*, GCancellable*, GError**) { return TRUE; }

void bytes_stream_finalize(GObject* object) {
  g_bytes_unref(as_stream(object)->bytes);
  G_OBJECT_CLASS(bytes_stream_parent_class)->finalize(object);
}

void bytes_stream_class_init(BytesStreamClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = bytes_stream_finalize;
  GInputStreamClass* input = G_INPUT_STREAM_CLASS(klass);
  input->read_fn = bytes_stream_read;
  // The two asynchronous hooks belong together: read_finish casts its result to ReadResult, which
  // complete_read creates.
  input->read_async = bytes_stream_read_async;
  input->read_finish = bytes_stream_read_finish;
  input->close_fn = bytes_stream_close;
}

void bytes_stream_init(BytesStream* self) {
  self->bytes = nullptr;
  self->offset = 0;
  self->run = kBytesStreamRun;
  self->nesting = 0;
  self->max_nesting = 0;
}

}  // namespace

GInputStream* bytes_stream_new(GBytes* bytes, unsigned run) {
  auto* self = static_cast<BytesStream*>(g_object_new(bytes_stream_get_type(), nullptr));
  self->bytes = g_bytes_ref(bytes);
  // A run of 0 is raised to 1, so the first read of a chain completes at once.
  self->run = std::max(1u, run);
  return G_INPUT_STREAM(self);
}

unsigned bytes_stream_max_nesting(GInputStream* stream) { return as_stream(stream)->max_nesting; }

}  // namespace sundew
