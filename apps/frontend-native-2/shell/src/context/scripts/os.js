// The operating-system object, read synchronously by the page. Values are filled in by the shell.
(() => {
  if (window.__SUNDEW_OS__) return;
  Object.defineProperty(window, "__SUNDEW_OS__", {
    value: Object.freeze(__SUNDEW_OS_VALUES__),
    writable: false,
    configurable: false,
  });
})();
