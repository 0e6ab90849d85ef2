/*
 * In-memory replacements for a window and for the lookup that finds windows by label, so that
 * shell logic can be tested without a display. A test sets the public state, passes the fake to
 * the code under test, then reads back the state, `calls` and `events`. Most operations go through
 * `step`, which answers a query, or `act`, which applies a change; both log the name first and
 * then check it against `fail`. The lookup owns its windows and hands out references and pointers
 * to them.
 */
#pragma once
// A window that records what the shell logic asks of it, with one operation made to fail.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/window.h"

namespace sundew::testing {

class FakeWindow final : public Window {
 public:
  explicit FakeWindow(std::string label, std::string uri = "app://localhost/") : uri(std::move(uri)), label_(std::move(label)) {}
  bool visible = true, focused = true, maximized = false, minimized = false, decorated = true;
  ScreenRect bounds{0, 0, 800, 600};
  int scale = 1;
  std::optional<bool> focused_before_press;  // unset: no press, the focus now
  // Compared with the exact operation name: "show" makes `show` return the error "show failed" on
  // every call until this is changed. Left empty, it matches no operation.
  std::string fail;  // the operation that fails
  // Operation names in call order, including those that failed. Reading the label, title or URI
  // and delivering an event leave no entry.
  std::vector<std::string> calls;
  std::vector<std::pair<std::string, std::string>> events;
  std::string uri;

  const std::string& label() const override { return label_; }
  Result<bool> is_visible() override { return step("is_visible", visible); }
  Result<bool> is_focused() override { return step("is_focused", focused); }
  Result<bool> is_focused_before_press() override {
    // Without a recorded press this goes through `is_focused`, so the call is logged, and can be
    // made to fail, under that name instead.
    if (!focused_before_press) return is_focused();
    return step("is_focused_before_press", *focused_before_press);
  }
  Result<void> show() override { return act("show", [&] { visible = true; }); }
  // Hiding also takes the focus away, and `show` does not give it back: code that wants a focused
  // window has to call `set_focus` too.
  Result<void> hide() override { return act("hide", [&] { visible = false, focused = false; }); }
  Result<void> set_focus() override { return act("set_focus", [&] { focused = true; }); }
  Result<void> remove_decorations() override { return act("remove_decorations", [&] { decorated = false; }); }
  Result<void> minimize() override { return act("minimize", [] {}); }
  Result<void> maximize() override { return act("maximize", [&] { maximized = true; }); }
  Result<void> toggle_maximize() override { return act("toggle_maximize", [&] { maximized = !maximized; }); }
  Result<bool> is_maximized() override { return step("is_maximized", maximized); }
  Result<bool> is_minimized() override { return step("is_minimized", minimized); }
  Result<bool> is_fullscreen() override { return step("is_fullscreen", false); }
  Result<bool> is_decorated() override { return step("is_decorated", decorated); }
  Result<bool> is_resizable() override { return step("is_resizable", true); }
  Result<bool> is_always_on_top() override { return step("is_always_on_top", false); }
  Result<bool> is_closable() override { return step("is_closable", true); }
  Result<bool> is_enabled() override { return step("is_enabled", true); }
  Result<void> set_position(LogicalPoint at) override { return act("set_position", [&] { bounds.x = at.x, bounds.y = at.y; }); }
  Result<void> set_size(LogicalSize size) override {
    return act("set_size", [&] { bounds.width = size.width, bounds.height = size.height; });
  }
  // Follows the same log-then-fail order by hand, because `step` can only return a bool. Both
  // rectangles of the result are the same `bounds`.
  Result<WindowGeometry> geometry() override {
    calls.push_back("geometry");
    if (fail == "geometry") return Error{"geometry failed"};
    return WindowGeometry{scale, bounds, bounds};
  }
  Result<void> start_dragging() override { return act("start_dragging", [] {}); }
  Result<void> center() override { return act("center", [] {}); }
  Result<void> toggle_devtools() override { return act("toggle_devtools", [] {}); }
  Result<void> close() override { return act("close", [] {}); }
  std::string title() const override { return "Notes - sundew"; }
  std::string current_uri() const override { return uri; }
  // Copies both views into strings, so events can be read after the caller's buffers are gone.
  void deliver_event(std::string_view event, std::string_view payload) override {
    events.emplace_back(event, payload);
  }

 private:
  Result<bool> step(const std::string& name, bool value) {
    calls.push_back(name);
    if (fail == name) return Error{name + " failed"};
    return value;
  }
  // The change `f` runs only on success, so an operation made to fail leaves the state as it was
  // while its name still appears in `calls`.
  template <class F>
  Result<void> act(const std::string& name, F f) {
    calls.push_back(name);
    if (fail == name) return Error{name + " failed"};
    f();
    return {};
  }
  std::string label_;
};

class FakeLookup final : public WindowLookup {
 public:
  // The reference stays valid when more windows are added, because the vector moves only the
  // owning pointers. Labels are not checked for duplicates; the lookup returns the first one
  // added.
  FakeWindow& add(std::string label) {
    windows_.push_back(std::make_unique<FakeWindow>(std::move(label)));
    return *windows_.back();
  }
  Window* find_window(std::string_view label) override {
    for (auto& w : windows_) {
      if (w->label() == label) return w.get();
    }
    return nullptr;
  }

 private:
  std::vector<std::unique_ptr<FakeWindow>> windows_;
};

}  // namespace sundew::testing
