// Opens outside links (other origin; http, https, mailto, tel) with the system's handler when
// they target a new window or are clicked with ctrl or shift.
(() => {
  const internals = window.__SUNDEW_INTERNALS__;
  if (!internals) return;
  window.addEventListener("click", (e) => {
    if (e.defaultPrevented || e.button !== 0 || e.metaKey || e.altKey) return;
    const a = e.composedPath().find((el) => el instanceof Node && el.nodeName.toUpperCase() === "A");
    if (!a || !a.href || !(a.target === "_blank" || e.ctrlKey || e.shiftKey)) return;
    let url;
    try {
      url = new URL(a.href);
    } catch {
      return;
    }
    if (url.origin === window.location.origin) return;
    if (!["http:", "https:", "mailto:", "tel:"].includes(url.protocol)) return;
    e.preventDefault();
    internals.invoke("plugin:opener|open_url", { url: url.toString() });
  });
})();
