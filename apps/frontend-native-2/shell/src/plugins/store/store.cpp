/*
 * Answers a page's commands on key-value stores backed by JSON files. "load" and "get_store" turn
 * a file name into a numeric id, and the remaining commands send that id back as "rid", which is
 * looked up before the command itself is told apart. Both directions go through one id table under
 * a mutex. Most answers are sent at once, while "save" hands the reply to a worker.
 */
#include <map>
#include <mutex>

#include <nlohmann/json.hpp>

#include "app/app.h"
#include "core/json_store.h"
#include "core/json_util.h"
#include "plugins/plugins.h"

namespace sundew {

namespace {

// Key-value stores for the page: JSON files in the application's data folder, named by a
// plain file name, reached through resource ids.
class StorePlugin final : public Plugin {
 public:
  std::string_view name() const override { return "store"; }

  bool invoke(App& app, CommandCall& call) override {
    const std::string_view cmd = call.command;
    const Json& a = call.args;
    if (cmd == "load" || cmd == "get_store") {
      const std::string path = a.at("path").get<std::string>();
      // The name is checked before the join, because an absolute path on the right of operator/
      // would replace the data folder altogether.
      if (!valid_store_name(path)) return fail(call, "invalid store name: " + path);
      const auto file = app.data_dir() / path;
      if (cmd == "get_store") {
        auto store = find_store(file);
        call.reply(store ? std::to_string(rid_for(store)) : std::string("null"));
        return true;
      }
      auto store = open_store(file);
      if (!store) return fail(call, store.error());
      // Defaults fill a store that has no keys at all and are not merged key by key: with {"a":1}
      // on file and defaults {"a":0,"b":2}, a stays 1 and b is not added.
      if (a.contains("options") && a["options"].is_object() && a["options"].contains("defaults") &&
          a["options"]["defaults"].is_object() && (*store)->keys().empty()) {
        for (const auto& [k, v] : a["options"]["defaults"].items()) (*store)->set(k, v);
      }
      call.reply(std::to_string(rid_for(*store)));
      return true;
    }
    auto store = by_rid(a.at("rid").get<uint64_t>());
    if (!store) return fail(call, "store not found");
    if (cmd == "set") {
      store->set(a.at("key").get<std::string>(), a.contains("value") ? a["value"] : Json());
      return ok(call, "null");
    }
    if (cmd == "get") {
      auto v = store->get(a.at("key").get<std::string>());
      // The pair of value and presence tells a stored null, [null,true], from a missing key,
      // [null,false].
      return ok(call, dump_json(Json::array({v ? *v : Json(), v.has_value()})));
    }
    if (cmd == "has") return ok(call, store->has(a.at("key").get<std::string>()) ? "true" : "false");
    if (cmd == "delete") return ok(call, store->erase(a.at("key").get<std::string>()) ? "true" : "false");
    if (cmd == "clear" || cmd == "reset") {
      store->clear();
      return ok(call, "null");
    }
    if (cmd == "keys") return ok(call, dump_json(Json(store->keys())));
    if (cmd == "values" || cmd == "entries" || cmd == "length") {
      const Json all = store->snapshot();
      if (cmd == "length") return ok(call, std::to_string(all.size()));
      Json out = Json::array();
      for (const auto& [k, v] : all.items()) out.push_back(cmd == "values" ? v : Json::array({k, v}));
      return ok(call, dump_json(out));
    }
    if (cmd == "reload") {
      auto r = store->load();
      return r ? ok(call, "null") : fail(call, r.error());
    }
    // The lambda holds its own shared_ptr, so the store outlives this call until the worker is
    // done.
    if (cmd == "save") {
      // Saving writes and syncs the file: a worker does it.
      app.run_io(call.reply, [store] { return store->save(); });
      return true;
    }
    return false;
  }

 private:
  // Gives a store the id it already has, compared by pointer, or else the next free one. Entries
  // are not removed, so an id stays valid and its store stays alive as long as the plugin does.
  uint64_t rid_for(const std::shared_ptr<JsonFileStore>& store) {
    std::lock_guard lock(mutex_);
    for (const auto& [rid, s] : rids_) {
      if (s == store) return rid;
    }
    rids_[next_] = store;
    return next_++;
  }
  std::shared_ptr<JsonFileStore> by_rid(uint64_t rid) {
    std::lock_guard lock(mutex_);
    const auto it = rids_.find(rid);
    return it == rids_.end() ? nullptr : it->second;
  }
  static bool ok(CommandCall& call, std::string json) {
    call.reply(std::move(json));
    return true;
  }
  static bool fail(CommandCall& call, std::string message) {
    call.reply(Error{std::move(message)});
    return true;
  }

  // Guards rids_ and next_ alone; by_rid returns its own shared_ptr, so the store is used after
  // the lock is gone.
  std::mutex mutex_;
  std::map<uint64_t, std::shared_ptr<JsonFileStore>> rids_;
  uint64_t next_ = 1;
};

}  // namespace

std::unique_ptr<Plugin> make_store_plugin() { return std::make_unique<StorePlugin>(); }

}  // namespace sundew
